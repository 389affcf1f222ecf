#include "engine/render/opengl/gpu_textures.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace av {

namespace {

GLuint new_texture(int width, int height, const void* pixels)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (width > 0)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return id;
}

bool same_owner(const std::weak_ptr<Texture>& a, const std::weak_ptr<const Texture>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

}

GpuTextures::~GpuTextures()
{
    for (auto& [texture, e] : m_entries)
        release(e);
}

void GpuTextures::release(Entry& e)
{
    if (e.deletes)
        glDeleteTextures(1, &e.shown);
    if (e.filling)
        glDeleteTextures(1, &e.filling);
    e = Entry{};
}

GLuint GpuTextures::get(const Texture& t, const std::shared_ptr<Texture>& owner)
{
    Entry& e = m_entries[&t];
    if (e.owner.lock() != owner) // another texture where a gone one was
        release(e);
    e.owner = owner;
    if (e.shown && e.own && e.revision == t.revision())
        return e.shown;
    const Texture::Drawn drawn = t.drawn();
    const bool in_bands = t.format() == PixelFormat::RGBA8 && drawn.pixels.size() > band_bytes;
    if (!in_bands) {
        upload_whole(t, e);
        return e.shown;
    }
    if (e.filling && e.filling_revision != t.revision()) { // changed again while going up: start over
        glDeleteTextures(1, &e.filling);
        e.filling = 0;
    }
    if (!e.shown)
        show_replaced(t, e);
    if (m_band_sent)
        return e.shown;
    if (!e.filling) { // making room for it is a frame's work of its own
        e.filling = new_texture(drawn.width, drawn.height, nullptr);
        e.filling_revision = t.revision();
        e.rows_in = 0;
        m_band_sent = true;
    } else {
        send_band(drawn, e);
    }
    return e.shown;
}

// Texture rows run from the top; texture coordinates start at the bottom.
void GpuTextures::upload_whole(const Texture& t, Entry& e)
{
    const Texture::Drawn drawn = t.drawn();
    const std::span<const std::uint8_t> px = drawn.pixels;
    const int w = drawn.width, h = drawn.height;
    std::vector<std::uint8_t> flipped(px.size());
    GLuint id = e.shown && e.deletes ? e.shown : new_texture(0, 0, nullptr);
    glBindTexture(GL_TEXTURE_2D, id);
    if (t.format() == PixelFormat::RGBA8) {
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
            std::memcpy(&flipped[static_cast<std::size_t>(y) * row], &px[static_cast<std::size_t>(h - 1 - y) * row], row);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    } else {
        // DXT1: the rows of blocks in reverse, and in each block its four rows of pixels.
        const int bw = (w + 3) / 4, bh = (h + 3) / 4;
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                const std::uint8_t* src = &px[(static_cast<std::size_t>(bh - 1 - by) * bw + bx) * 8];
                std::uint8_t* dst = &flipped[(static_cast<std::size_t>(by) * bw + bx) * 8];
                std::memcpy(dst, src, 4);
                for (int r = 0; r < 4; ++r)
                    dst[4 + r] = src[7 - r];
            }
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, w, h, 0,
                               static_cast<GLsizei>(flipped.size()), flipped.data());
    }
    if (e.filling) {
        glDeleteTextures(1, &e.filling);
        e.filling = 0;
    }
    e.kept.reset();
    e.shown = id;
    e.own = e.deletes = true;
    e.revision = t.revision();
}

// The next band of rows, each row turned over as it goes up; with the last one the
// texture is swapped in.
void GpuTextures::send_band(const Texture::Drawn& t, Entry& e)
{
    const int w = t.width, h = t.height;
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    const int rows = std::max(1, static_cast<int>(band_bytes / row));
    const int end = std::min(h, e.rows_in + rows);
    glBindTexture(GL_TEXTURE_2D, e.filling);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int y = e.rows_in; y < end; ++y)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        &t.pixels[static_cast<std::size_t>(h - 1 - y) * row]);
    e.rows_in = end;
    m_band_sent = true;
    if (e.rows_in < h)
        return;
    if (e.deletes)
        glDeleteTextures(1, &e.shown);
    e.kept.reset();
    e.shown = e.filling;
    e.own = e.deletes = true;
    e.revision = e.filling_revision;
    e.filling = 0;
}

// Until a texture has pixels of its own up, its draws show the texture it replaces,
// kept alive meanwhile; when that one is already gone, what it held passes to this one.
void GpuTextures::show_replaced(const Texture& t, Entry& e)
{
    const std::weak_ptr<const Texture> nothing;
    if (!t.replaces.owner_before(nothing) && !nothing.owner_before(t.replaces))
        return;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const auto& r) { return &r.second != &e && same_owner(r.second.owner, t.replaces); });
    if (it == m_entries.end() || !it->second.shown)
        return;
    Entry& replaced = it->second;
    e.shown = replaced.shown;
    e.own = false;
    if (std::shared_ptr<Texture> alive = replaced.owner.lock()) {
        e.kept = std::move(alive);
        e.deletes = false;
        return;
    }
    e.kept = std::move(replaced.kept);
    e.deletes = replaced.deletes;
    replaced.shown = 0;
    replaced.deletes = false;
    release(replaced);
    m_entries.erase(it);
}

// A texture found gone is forgotten at the next call, not at once, so that one that
// replaces it and is first drawn meanwhile still finds it to show.
void GpuTextures::forget_stale()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry& e = it->second;
        if (e.owner.expired() && e.found_gone) {
            release(e);
            it = m_entries.erase(it);
            continue;
        }
        e.found_gone = e.owner.expired();
        ++it;
    }
}

}
