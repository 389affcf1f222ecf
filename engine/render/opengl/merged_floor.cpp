// The renderer's floor: a frame's items merged per material, for benchmarks to set
// the renderer's own work against.
#include "engine/render/opengl/scene_renderer.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <tuple>

namespace av {

namespace {

// As the instanced draws: a software renderer shades a draw's vertices into one
// buffer, and reuses it for draws of a few tens of thousands of vertices.
constexpr std::size_t max_vertices_per_draw = 16384;

}

// Walks the batches twice: first to group their instances by material, then to append each group's
// geometry, already in world space, to the caller's vectors. Each draw records its start in
// `indices`, so several calls can share one pair of vectors.
void SceneRenderer::merge(const Batch* first, const Batch* last, const std::vector<Instance>& instances,
                          std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices,
                          std::vector<MergedDraw>& draws)
{
    // The items of each material in the order the batches draw them.
    using Key = std::tuple<bool, bool, bool, GLuint, float, float, float, float>;
    std::map<Key, std::vector<std::pair<const Mesh*, const Instance*>>> by_material;
    // The map sorts by key, so this keeps the order of first appearance: batches of materials A,
    // B, A come out as A, A, B.
    std::vector<Key> order;
    for (const Batch* b = first; b != last; ++b) {
        const GLuint texture = gpu_texture(*b->sample);
        for (std::size_t i = b->first; i < b->first + b->count; ++i) {
            const Instance& in = instances[i];
            const Key key{b->sample->shaded, b->sample->mesh->flat, b->sample->fogged, texture,
                          in.color[0], in.color[1], in.color[2], in.color[3]};
            auto [it, added] = by_material.try_emplace(key);
            if (added)
                order.push_back(key);
            it->second.emplace_back(b->sample->mesh, &in);
        }
    }
    for (const Key& key : order) {
        // Starts at the limit so that a group's first mesh with vertices opens a draw. Meshes of
        // 10000, 6000 and 1000 vertices then give two draws: 16000 still fits, 17000 does not. A
        // mesh is never split, so one above the limit gets a draw that exceeds it.
        std::size_t draw_vertices = max_vertices_per_draw;
        for (auto [mesh, in] : by_material[key]) {
            if (draw_vertices + mesh->vertices.size() > max_vertices_per_draw) {
                const Instance& i = *in;
                // The count starts at 0 and grows with each mesh appended below.
                draws.push_back({std::get<3>(key), Vec4(i.color[0], i.color[1], i.color[2], i.color[3]),
                                 std::get<0>(key), std::get<1>(key), std::get<2>(key), indices.size(), 0});
                draw_vertices = 0;
            }
            Mat4 model;
            std::memcpy(&model[0][0], in->model, sizeof in->model);
            glm::mat3 normal;
            std::memcpy(&normal[0][0], in->normal, sizeof in->normal);
            // Mesh indices count from the mesh's own first vertex; after 24 vertices, the next
            // mesh's index 5 becomes 29.
            const auto base = static_cast<std::uint32_t>(vertices.size());
            // Taken by value, since the mesh itself must stay in its own space for its other
            // instances.
            for (Vertex v : mesh->vertices) {
                v.position = Vec3(model * Vec4(v.position, 1.0f));
                v.normal = glm::normalize(normal * v.normal);
                vertices.push_back(v);
            }
            for (std::uint32_t index : mesh->indices)
                indices.push_back(base + index);
            draw_vertices += mesh->vertices.size();
            draws.back().count += static_cast<GLsizei>(mesh->indices.size());
        }
    }
}

void SceneRenderer::freeze_merged()
{
    thaw();
    auto merged = std::make_unique<Merged>();
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    const Batch* batches = m_batches.data();
    // The opaque batches come first in m_batches, so m_opaque_batches is where the transparent
    // ones begin.
    merge(batches, batches + m_opaque_batches, m_instances, vertices, indices, merged->opaque);
    merge(batches + m_opaque_batches, batches + m_batches.size(), m_instances, vertices, indices, merged->transparent);
    merge(m_shadow_batches.data(), m_shadow_batches.data() + m_shadow_batches.size(), m_shadow_instances, vertices,
          indices, merged->shadow);
    glGenVertexArrays(1, &merged->vao);
    glGenBuffers(1, &merged->vbo);
    glGenBuffers(1, &merged->ebo);
    // The vertex array must be bound before the buffers: it records the element buffer's binding,
    // and the attribute setup refers to the buffer then bound to GL_ARRAY_BUFFER.
    glBindVertexArray(merged->vao);
    glBindBuffer(GL_ARRAY_BUFFER, merged->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, merged->ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    describe_vertex_attributes();
    glBindVertexArray(0);
    m_merged = std::move(merged);
}

// Does nothing when nothing is frozen, so freeze_merged can call it unconditionally. The GL names
// live in m_merged and are deleted before it is reset.
void SceneRenderer::thaw()
{
    if (!m_merged)
        return;
    glDeleteVertexArrays(1, &m_merged->vao);
    glDeleteBuffers(1, &m_merged->vbo);
    glDeleteBuffers(1, &m_merged->ebo);
    m_merged.reset();
}

// The instance attributes, not read from a buffer here, hold an identity model and
// normal matrix and the material's colour.
void SceneRenderer::draw_merged(const std::vector<MergedDraw>& draws, bool lit)
{
    // Needs a preceding freeze_merged: m_merged is used unchecked.
    glBindVertexArray(m_merged->vao);
    // merge has already applied each instance's matrices, so anything but identity here would
    // transform the vertices twice. Column 1, for example, is (0, 1, 0, 0).
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttrib4f(4 + column, column == 0, column == 1, column == 2, column == 3);
    for (GLuint column = 0; column < 3; ++column)
        glVertexAttrib3f(10 + column, column == 0, column == 1, column == 2);
    glActiveTexture(GL_TEXTURE0);
    for (const MergedDraw& d : draws) {
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glVertexAttrib4f(8, d.color.r, d.color.g, d.color.b, d.color.a);
        const auto draw = [&] {
            // GL takes the start as a byte offset into the element buffer: first index 300 is byte
            // 1200.
            glDrawElements(GL_TRIANGLES, d.count, GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(d.first * sizeof(std::uint32_t)));
        };
        // Unlit draws run under whichever program the caller has bound.
        if (lit)
            draw_lit(d.shaded, d.flat, d.fogged, d.texture, draw);
        else
            draw();
    }
    glBindVertexArray(0);
}

}
