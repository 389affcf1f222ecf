#pragma once
// A material: a main colour and a main texture. Scene data names shared materials
// by file (content/materials/NAME.json); a renderer that changes its own material
// works on a copy (see MeshRenderer).
#include "engine/core/interned_string.h"
#include "engine/math/math.h"
#include "engine/render/texture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace av {

class Material {
public:
    static const char* type_name() { return "Material"; }

    InternedString name; // a car's own copy repeats its material's name
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<Texture> main_texture;

    // {"color": [r, g, b, a], "main_texture": "textures/x.png" or null}, loaded once and
    // shared by every renderer that names the same file.
    static std::shared_ptr<Material> load_asset(const std::string& path, std::string& error);
    const std::string& asset_path() const { return m_asset_path.str(); }

private:
    static std::shared_ptr<Material> read_material(const std::string& path, const std::filesystem::path& file,
                                                   std::string& error);
    friend class MeshRenderer;
    InternedString m_asset_path;
};

}
