/*
 * Renders the world into PNG files through a window nobody sees. The size given to `open` is kept
 * and used for each later `write`, and the renderer lives on the window's OpenGL context, so it is
 * made after the window.
 */
#include "app/offscreen_pictures.h"

namespace av {

std::unique_ptr<OffscreenPictures> OffscreenPictures::open(int width, int height, std::string& error)
{
    std::unique_ptr<OffscreenPictures> p(new OffscreenPictures);
    p->m_width = width;
    p->m_height = height;
    p->m_window = Window::open(WindowOptions::hidden(width, height), error);
    if (!p->m_window)
        return nullptr;
    try {
        p->m_renderer = std::make_unique<GlRenderer>();
    } catch (const std::exception& e) {
        // A throwing renderer constructor ends as null plus `error`, like a failed window.
        error = e.what();
        return nullptr;
    }
    return p;
}

OffscreenPictures::~OffscreenPictures()
{
    m_renderer.reset(); // its GL objects go before its context
    m_window.reset();
}

bool OffscreenPictures::write(World& world, const std::filesystem::path& file, std::string& error)
{
    return m_renderer->render_picture(world, m_width, m_height).write_png(file, &error);
}

}
