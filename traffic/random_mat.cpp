/*
 * Draws a random opaque colour and writes it into one entry of the renderer's material list.
 */
#include "traffic/random_mat.h"
#include "engine/core/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry.h"

void RandomMat::start()
{
    const float red = av::random::range_float(0.0f, 1.0f);
    const float green = av::random::range_float(0.0f, 1.0f);
    const float blue = av::random::range_float(0.0f, 1.0f);
    av::MeshRenderer& renderer = av::Ref<av::MeshRenderer>(game_object().get_component<av::MeshRenderer>()).checked();
    // The result is unused: the call is made so that entry i has its own instance, which the
    // colour write needs.
    for (std::size_t i = 0; i < renderer.materials.size(); ++i)
        renderer.material(i);
    // An index outside the list colours nothing.
    renderer.materials[IndexPrincipal].instance->color = av::Vec4(red, green, blue, 1.0f);
}

AV_REGISTER(RandomMat, av::field("IndexPrincipal", &RandomMat::IndexPrincipal))
