#pragma once
// Pictures of the game rendered off screen with OpenGL (SDL's offscreen driver
// unless SDL_VIDEODRIVER names another): a hidden window of the pictures' size and
// the game's renderer on it. Rendering changes nothing in the world.
#include "engine/app/window.h"
#include "engine/render/opengl/gl_renderer.h"

#include <filesystem>
#include <memory>
#include <string>

namespace av {

class World;

class OffscreenPictures {
public:
    // Null, with the reason in `error`, where no OpenGL 3.3 context can be had.
    static std::unique_ptr<OffscreenPictures> open(int width, int height, std::string& error);
    ~OffscreenPictures();

    // The world as it stands, into a PNG file; false with the reason in `error`.
    bool write(World& world, const std::filesystem::path& file, std::string& error);

private:
    OffscreenPictures() = default;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<GlRenderer> m_renderer;
};

}
