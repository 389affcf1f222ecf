#pragma once
// Draws its object with a list of materials. The materials that the scene names are
// shared with every other renderer that names them; material() and materials() hand
// out this renderer's own copies, made on first access, so that a change reaches this
// renderer alone. shared_material() reaches the shared one.
#include "engine/core/object.h"
#include "engine/core/small_array.h"
#include "engine/render/scene_membership.h"
#include "engine/render/material.h"
#include "engine/scene/field_codec.h"

#include <memory>

namespace av {

// One material slot: the shared material, and this renderer's own copy once made.
struct MaterialSlot {
    std::shared_ptr<Material> shared;
    std::shared_ptr<Material> instance;
    // What the renderer draws with.
    const Material* in_use() const { return instance ? instance.get() : shared.get(); }
};

class MeshRenderer : public Component {
    AV_COMPONENT(MeshRenderer)
public:
    void on_enable() override { scene_membership::changed(*this, true); }
    void on_disable() override { scene_membership::changed(*this, false); }
    // The flags first, in the room the component's own fields leave before the next
    // pointer: a renderer is 64 bytes, not 72 (a car has a dozen).
    bool cast_shadows = true;
    bool receive_shadows = true;
    SmallArray<MaterialSlot> materials; // one in place: most renderers name a single material

    // This renderer's own copy of the first material (a missing slot fails).
    Material& material();
    Material& material(std::size_t slot);
    // The first material as the scene gave it: a change reaches every renderer that shares it.
    Material& shared_material();
    void set_shared_material(std::shared_ptr<Material> m);
};

template <> struct Codec<MaterialSlot> {
    static std::string expected() { return Codec<std::shared_ptr<Material>>::expected(); }
    static void read(const Json& j, MaterialSlot& v, LoadContext& c);
    static Json write(const MaterialSlot& v);
};

}
