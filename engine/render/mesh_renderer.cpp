/*
 * Gives a renderer its own materials by copying on first access, and replaces the shared ones on
 * loading or on request. An instance, once made, hides the shared material in drawing, so both
 * ways of assigning a shared material also drop the instance; otherwise the new material would not
 * show.
 */
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry.h"

namespace av {

Material& MeshRenderer::material() { return material(0); }

Material& MeshRenderer::material(std::size_t slot)
{
    MaterialSlot& s = materials[slot];
    if (!s.instance) {
        // The texture pointer is copied, not the texture, so the instance and the shared material
        // use the same one.
        s.instance = std::make_shared<Material>(s.shared ? *s.shared : Material{});
        s.instance->name = (s.shared ? s.shared->name.str() : std::string("Material")) + " (Instance)";
        // The copy may differ from the file from now on, so it must not carry the file's path.
        s.instance->m_asset_path = "";
    }
    return *s.instance;
}

Material& MeshRenderer::shared_material()
{
    MaterialSlot& s = materials[0];
    if (!s.shared)
        fail_missing(Material::type_name());
    return *s.shared;
}

void MeshRenderer::set_shared_material(std::shared_ptr<Material> m)
{
    if (materials.empty())
        materials.resize(1);
    materials[0] = MaterialSlot{std::move(m), nullptr};
}

void Codec<MaterialSlot>::read(const Json& j, MaterialSlot& v, LoadContext& c)
{
    v.instance.reset();
    Codec<std::shared_ptr<Material>>::read(j, v.shared, c);
}

Json Codec<MaterialSlot>::write(const MaterialSlot& v)
{
    // Colour and texture come from the material in use, while "material" below names the shared
    // one's file, so a changed instance shows its own colour beside that path.
    const Material* m = v.in_use();
    if (!m)
        return nullptr;
    Json texture = nullptr;
    if (const Texture* t = m->main_texture.get())
        texture = {{"width", t->width()},
                   {"height", t->height()},
                   {"format", pixel_format_name(t->format())},
                   {"mipmaps", t->has_mipmaps()}};
    return {{"material", v.shared ? Json(v.shared->asset_path()) : Json(nullptr)},
            {"own_instance", v.instance != nullptr},
            {"color", Codec<Vec4>::write(m->color)},
            {"main_texture", std::move(texture)}};
}

}

using namespace av;
AV_REGISTER(MeshRenderer, field("materials", &MeshRenderer::materials), field("cast_shadows", &MeshRenderer::cast_shadows),
            field("receive_shadows", &MeshRenderer::receive_shadows))
