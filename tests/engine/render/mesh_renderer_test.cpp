/*
 * Checks how renderers share, copy, load and dump their materials. Loading a scene fills each slot
 * with a shared material, one per file; the first material() call gives slot 0 a copy of its own,
 * which in_use() then returns in place of the shared one. The other tests take a renderer with no
 * slots, material files that a scene check must refuse, and the registry's JSON view of the slots.
 */
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry.h"
#include "tests/engine/scene/scene_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class MeshRendererTest : public SceneTest {
protected:
    MeshRendererTest()
    {
        std::filesystem::create_directories(root / "materials");
        write("materials/tinta.json", R"({"color": [0.8, 0.1, 0.1], "main_texture": null})");
        // A names the file twice and B once, so sharing can be checked both within a renderer and
        // between two.
        write("scenes/dois_carros.json", R"({"objects": [
            {"name": "A", "components": [{"type": "MeshRenderer", "materials": ["materials/tinta.json", "materials/tinta.json"]}]},
            {"name": "B", "components": [{"type": "MeshRenderer", "materials": ["materials/tinta.json"]}]}]})");
    }
    // The scene must be loaded and the object must have a MeshRenderer, as neither pointer is
    // checked.
    MeshRenderer& renderer(const char* name) { return *world.find(name)->get_component<MeshRenderer>(); }
};

TEST_F(MeshRendererTest, SceneMaterialsAreSharedAndTheOwnInstanceIsMadeOnFirstAccess)
{
    ASSERT_TRUE(scenes().load_now("dois_carros").empty());
    MeshRenderer& a = renderer("A");
    MeshRenderer& b = renderer("B");
    ASSERT_EQ(a.materials.size(), 2u);
    EXPECT_EQ(a.materials[0].shared, b.materials[0].shared); // one file, one material
    EXPECT_FLOAT_EQ(a.shared_material().color.r, 0.8f);
    // Reading through shared_material() above must not have made a copy.
    EXPECT_EQ(a.materials[0].instance, nullptr);

    auto texture = std::make_shared<Texture>(2, 2, PixelFormat::RGBA8);
    Material& own = a.material();
    own.main_texture = texture;
    own.color = Vec4(0, 1, 0, 1);
    EXPECT_EQ(&a.material(), &own); // the same copy from then on
    EXPECT_EQ(a.materials[0].in_use(), &own);
    // Neither the shared material, nor B, nor A's second slot changed.
    EXPECT_EQ(b.materials[0].in_use()->main_texture, nullptr);
    EXPECT_EQ(a.shared_material().main_texture, nullptr);
    EXPECT_FLOAT_EQ(b.materials[0].in_use()->color.g, 0.1f);
    // Slot 1 names the same file, yet material() gave a copy to slot 0 only.
    EXPECT_EQ(a.materials[1].in_use(), a.materials[1].shared.get());

    // A change to the shared material reaches every renderer still drawing with it.
    b.shared_material().color = Vec4(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(a.materials[1].in_use()->color.b, 1.0f);
    // The copy keeps the blue of 0 set above, although its source now has 1.
    EXPECT_FLOAT_EQ(a.material().color.b, 0.0f);
}

TEST_F(MeshRendererTest, ARendererWithoutMaterialsStillHasAnOwnMaterialOnlyInASlot)
{
    GameObject& o = make("Vazio");
    MeshRenderer& r = o.add_component<MeshRenderer>();
    EXPECT_THROW(r.material(), Failure); // no slot 0
    EXPECT_THROW(r.shared_material(), Failure);
    // This makes a slot 0 that holds no shared material. material() can then create an own one,
    // while shared_material() still has nothing to return.
    r.set_shared_material(nullptr);
    EXPECT_NO_THROW(r.material().color = Vec4(1));
    EXPECT_THROW(r.shared_material(), Failure);
}

TEST_F(MeshRendererTest, BadMaterialFilesAreSceneErrors)
{
    write("materials/ruim.json", R"({"cor": [1, 0, 0]})");
    write("materials/curta.json", R"({"color": [1, 0]})");
    struct Case {
        const char* material;
        const char* message;
    };
    const Case cases[] = {
        {"materials/ruim.json", "unknown key of a material"},
        {"materials/curta.json", "expected an array of 3 or 4 numbers"},
        {"materials/falta.json", "no file"},
        {"../fora.json", "climbs out of content/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        // The path is spliced in as the only material, so the error pointer is the same in each
        // case.
        write("scenes/x.json", std::string(R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "materials": [")") +
                                   c.material + R"("]}]}]})");
        auto errors = scenes().check(root / "scenes/x.json");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].pointer, "/objects/0/components/0/materials/0");
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }
}

TEST_F(MeshRendererTest, TheDumpShowsTheMaterialInUse)
{
    ASSERT_TRUE(scenes().load_now("dois_carros").empty());
    MeshRenderer& a = renderer("A");
    a.material().main_texture = std::make_shared<Texture>(4, 4, PixelFormat::DXT1);
    const Json dumped = registry::find("MeshRenderer")->field("materials")->write(a);
    EXPECT_EQ(dumped[0]["own_instance"], true);
    // The slot has its own copy by now, but the dump still names the file it came from.
    EXPECT_EQ(dumped[0]["material"], "materials/tinta.json");
    EXPECT_EQ(dumped[0]["main_texture"], Json({{"width", 4}, {"height", 4}, {"format", "DXT1"}, {"mipmaps", false}}));
    EXPECT_EQ(dumped[1]["own_instance"], false);
    EXPECT_EQ(dumped[1]["main_texture"], nullptr);
}

}
