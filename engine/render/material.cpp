/*
 * Turns a material's JSON file into a Material: load_asset() goes through load_shared_asset(),
 * which gets read_material() as the way to parse the file. A failure comes back as null with a
 * message in error, and the first problem ends the read, so a half-filled material is never handed
 * out.
 */
#include "engine/render/material.h"
#include "engine/core/asset_cache.h"
#include "engine/core/paths.h"
#include "engine/scene/field_codec.h"
#include "engine/scene/scene_manager.h"


namespace av {

std::shared_ptr<Material> Material::load_asset(const std::string& path, std::string& error)
{
    return load_shared_asset<Material>(path, error, [&](const std::filesystem::path& file, std::string& why) {
        return read_material(path, file, why);
    });
}

std::shared_ptr<Material> Material::read_material(const std::string& path, const std::filesystem::path& file,
                                                  std::string& error)
{
    Json document;
    std::vector<LoadError> errors;
    if (!read_json_file(file, document, errors)) {
        error = errors.front().text();
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    material->m_asset_path = path;
    material->name = std::filesystem::path(path).stem().string();
    const std::string where = "content/" + path;
    if (!document.is_object()) {
        error = where + ": expected a material: an object with \"color\" and \"main_texture\"";
        return nullptr;
    }
    // Keys that are absent keep the defaults, white and no texture, so an empty object is a valid
    // material.
    for (auto& [key, value] : document.items()) {
        if (key == "color") {
            // The colour gets a fresh error list, so an entry in it after read_floats() means that
            // this value failed.
            std::vector<LoadError> color_errors;
            LoadContext ctx{where, "/color", &color_errors, {}, {}};
            read_floats(value, &material->color.x, 4, 1, Codec<Vec4>::expected(), ctx);
            if (!color_errors.empty()) {
                error = color_errors.front().text();
                return nullptr;
            }
        } else if (key == "main_texture") {
            // A null here is a valid "no texture"; further down a null pointer means that loading
            // failed.
            if (value.is_null())
                continue;
            std::string why;
            material->main_texture = value.is_string() ? Texture::load_asset(value.get<std::string>(), why) : nullptr;
            if (!material->main_texture) {
                error = where + ": /main_texture: " +
                        (value.is_string() ? why : "expected the path of a texture or null, found " + describe_json(value));
                return nullptr;
            }
        } else if (key != "description") {
            error = where + ": /" + key + ": unknown key of a material (keys: color, main_texture, description)";
            return nullptr;
        }
    }
    return material;
}

}
