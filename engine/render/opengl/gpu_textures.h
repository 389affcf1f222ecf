#pragma once
// The textures on the graphics card, by the Texture whose pixels they hold (what it
// gives to be drawn: at most Texture::drawn_side a side). A texture goes up the first
// time it is drawn and again whenever its pixels change. One larger than band_bytes
// goes up over several frames, so that no frame pays for all of it: a frame makes room
// for it in a GL texture of its own, then each frame sends one band of rows. Meanwhile
// its draws show what they showed before: the texture's previous pixels, or the
// texture it replaces on its material (Texture::replaces). It is swapped in once every
// row is in.
#include "engine/render/opengl/gl.h"
#include "engine/render/texture.h"

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace av {

class GpuTextures {
public:
    GpuTextures() = default;
    ~GpuTextures();
    GpuTextures(const GpuTextures&) = delete;
    GpuTextures& operator=(const GpuTextures&) = delete;

    static constexpr std::size_t band_bytes = 8u << 20;

    // The GL texture to draw `texture` with this frame; 0 while nothing of it can be shown.
    GLuint get(const Texture& texture, const std::shared_ptr<Texture>& owner);
    // A new frame: one more band may go up.
    void next_frame() { m_band_sent = false; }
    // Lets go of the GL textures of textures that are gone (since the last call).
    void forget_stale();

private:
    struct Entry {
        std::weak_ptr<Texture> owner;
        GLuint shown = 0;       // what draws bind
        unsigned revision = 0;  // of the texture's pixels in `shown`
        bool own = false;       // `shown` holds this texture's pixels (else the replaced one's)
        bool deletes = false;   // `shown` is this entry's to delete
        std::shared_ptr<Texture> kept; // the replaced texture, alive while its GL texture is shown
        GLuint filling = 0;     // the bands' GL texture
        unsigned filling_revision = 0;
        int rows_in = 0;
        bool found_gone = false; // by the last forget_stale
    };
    void upload_whole(const Texture& t, Entry& e);
    void send_band(const Texture::Drawn& t, Entry& e);
    void show_replaced(const Texture& t, Entry& e);
    static void release(Entry& e);

    std::unordered_map<const Texture*, Entry> m_entries;
    bool m_band_sent = false;
};

}
