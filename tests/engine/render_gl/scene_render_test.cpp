// Pictures of small 3D scenes: what is drawn, in which colour, lit and shadowed how,
// at each quality level.
#include "tests/engine/render_gl/gl_fixture.h"

#include <stb_image_write.h>

using namespace av;
using namespace av::test;

namespace {

const Vec4 red{0.85f, 0.08f, 0.08f, 1.0f};
const Vec4 grey{0.6f, 0.6f, 0.6f, 1.0f};

using SceneRender = GlTest;

TEST_F(SceneRender, RedBoxIsRedInFrontOfTheSky)
{
    camera_looking({0, 1, -6}, {0, 1, 0});
    sun({50, 30, 0});
    shape("Caixa", Mesh::Shape::Box, {0, 1, 0}, {2, 2, 2}, red);
    const Picture p = render();
    const Vec3 centre = rgb(p, {160, 90});
    EXPECT_GT(centre.r, 0.35f);
    EXPECT_LT(centre.g, centre.r * 0.35f);
    EXPECT_LT(centre.b, centre.r * 0.35f);
    // Above the box: the sky, blue over red.
    const Vec3 sky = rgb(p, {160, 5});
    EXPECT_GT(sky.b, sky.r + 0.1f);
    EXPECT_GT(sky.b, 0.6f);
}

// Only active objects with an enabled renderer and a mesh draw.
TEST_F(SceneRender, HiddenObjectsDrawNothing)
{
    struct Case {
        const char* what;
        void (*hide)(GameObject&);
    };
    const Case cases[] = {
        {"inactive object", [](GameObject& o) { o.set_active(false); }},
        {"inactive parent", [](GameObject& o) { o.parent()->set_active(false); }},
        {"disabled renderer", [](GameObject& o) { o.get_component<MeshRenderer>()->set_enabled(false); }},
        {"disabled mesh filter", [](GameObject& o) { o.get_component<MeshFilter>()->set_enabled(false); }},
    };
    camera_looking({0, 1, -6}, {0, 1, 0});
    GameObject& holder = make("Suporte");
    GameObject& box = shape("Caixa", Mesh::Shape::Box, {0, 1, 0}, {2, 2, 2}, red, &holder);
    live(holder);
    ASSERT_GT(rgb(render(), {160, 90}).r, 0.35f);
    for (const Case& c : cases) {
        c.hide(box);
        const Vec3 centre = rgb(render(), {160, 90});
        EXPECT_LT(centre.r, centre.b) << c.what;
        holder.set_active(true);
        box.set_active(true);
        box.get_component<MeshRenderer>()->set_enabled(true);
        box.get_component<MeshFilter>()->set_enabled(true);
    }
}

// What is made or destroyed after the renderer has listed the world shows, or is gone,
// in the next picture.
TEST_F(SceneRender, ObjectsMadeOrDestroyedLaterShowAtOnce)
{
    camera_looking({0, 1, -6}, {0, 1, 0});
    const Vec3 empty = rgb(render(), {160, 90});
    EXPECT_LT(empty.r, empty.b);
    GameObject& box = shape("Caixa", Mesh::Shape::Box, {0, 1, 0}, {2, 2, 2}, red);
    EXPECT_GT(rgb(render(), {160, 90}).r, 0.35f) << "made";
    world.destroy(box);
    world.frame(1.0 / 60.0);
    const Vec3 gone = rgb(render(), {160, 90});
    EXPECT_LT(gone.r, gone.b) << "destroyed";
}

// The town's distance switches turn whole blocks off and on as the car drives, and
// the renderer takes their objects out and in one by one. Whatever it keeps between
// switches (a block off, a box destroyed and another made, a box moving off, a
// renderer switched alone, many more switches than there are objects) it draws what
// a renderer that lists the world anew draws.
TEST_F(SceneRender, ObjectsSwitchedOffAndOnAgainAndAgainDrawAsListedAnew)
{
    camera_looking({0, 1, -6}, {0, 1, 0});
    sun({50, 30, 0});
    shape("Chao", Mesh::Shape::Plane, {0, 0, 0}, {20, 1, 20}, grey);
    GameObject& block = make("Quarteirao");
    std::vector<GameObject*> boxes;
    auto box_at = [&](int i) {
        return &shape("Caixa", Mesh::Shape::Box, {-3.9f + 0.2f * static_cast<float>(i), 1.0f, 0.0f}, {0.15f, 2, 0.15f},
                      i % 3 ? red : grey, &block);
    };
    for (int i = 0; i < 40; ++i)
        boxes.push_back(box_at(i));
    live(block);
    for (int round = 0; round < 70; ++round) {
        block.set_active(round % 2 == 0);
        const int i = round % 40;
        world.destroy(*boxes[static_cast<std::size_t>(i)]);
        world.frame(1.0 / 60.0); // its memory goes, and may serve the next box
        boxes[static_cast<std::size_t>(i)] = box_at(i);
        live(*boxes[static_cast<std::size_t>(i)]);
        Transform& lifted = boxes[static_cast<std::size_t>((i + 7) % 40)]->transform;
        lifted.set_local_position(lifted.local_position() + Vec3(0, 0.05f, 0));
        MeshRenderer& alone = *boxes[static_cast<std::size_t>((i + 13) % 40)]->get_component<MeshRenderer>();
        alone.set_enabled(!alone.enabled());
        const Picture kept = render();
        if (round % 10 == 0 || round >= 65) {
            GlRenderer anew;
            EXPECT_EQ(differing_pixels(kept, anew.render_picture(world, 320, 180), 0), 0) << "round " << round;
        }
    }
}

// The renderer describes what stands still once; whatever changes afterwards shows in
// the very next picture, and again when it changes back.
TEST_F(SceneRender, ChangesToWhatStoodStillShowAtOnce)
{
    struct Case {
        const char* what;
        void (*change)(GameObject& box, GameObject& elsewhere);
    };
    const Case cases[] = {
        {"moved", [](GameObject& b, GameObject&) { b.transform.translate({20.0f, 0, 0}, Space::World); }},
        {"its parent moved", [](GameObject& b, GameObject&) { b.parent()->transform.translate({20.0f, 0, 0}, Space::World); }},
        {"its parent turned", [](GameObject& b, GameObject&) { b.parent()->transform.set_local_rotation(euler(0, 0, 180)); }},
        {"shrunk", [](GameObject& b, GameObject&) { b.transform.set_local_scale(Vec3(0.01f)); }},
        {"hung elsewhere", [](GameObject& b, GameObject& e) { b.set_parent(&e, false); }},
        {"another mesh", [](GameObject& b, GameObject&) { b.get_component<MeshFilter>()->mesh = Mesh::Shape::Plane; }},
        {"moved as the world is listed again", [](GameObject& b, GameObject& e) {
             b.transform.translate({20.0f, 0, 0}, Space::World);
             MeshRenderer& r = *e.get_component<MeshRenderer>();
             r.set_enabled(!r.enabled());
         }},
    };
    camera_looking({0, 1, -6}, {0, 1, 0});
    GameObject& elsewhere = shape("Longe", Mesh::Shape::Box, {0, 0, -40}, {1, 1, 1}, grey); // behind the camera
    for (const Case& c : cases) {
        GameObject& holder = make("Suporte");
        GameObject& box = shape("Caixa", Mesh::Shape::Box, {0, 1, 0}, {2, 2, 2}, red, &holder);
        live(holder);
        render();
        ASSERT_GT(rgb(render(), {160, 90}).r, 0.35f) << "before: " << c.what; // stood still for a frame
        c.change(box, elsewhere);
        const Vec3 centre = rgb(render(), {160, 90});
        EXPECT_LT(centre.r, centre.b) << c.what;
        box.set_parent(&holder, false);
        holder.transform.set_local_position(Vec3(0.0f));
        holder.transform.set_local_rotation(identity_rotation);
        box.transform.set_local_position(Vec3(0, 1, 0));
        box.transform.set_local_scale(Vec3(2.0f));
        box.get_component<MeshFilter>()->mesh = Mesh::Shape::Box;
        EXPECT_GT(rgb(render(), {160, 90}).r, 0.35f) << "back where it was: " << c.what;
        holder.set_active(false);
    }
}

// The benchmarks' floor, the same triangles merged per material, draws the picture the
// renderer drew: shadows near and far, the plainer distant meshes, see-through things.
TEST_F(SceneRender, MergedFloorDrawsTheSamePicture)
{
    QualitySettings::set_level(1);
    camera_looking({0, 4, -10}, {0, 0.5f, 4});
    sun({50, 30, 0}, Light::Shadows::Hard);
    shape("Chão", Mesh::Shape::Plane, {0, 0, 20}, {40, 1, 80}, grey);
    for (int i = 0; i < 6; ++i) {
        const float z = -2.0f + 14.0f * static_cast<float>(i);
        shape("Caixa", Mesh::Shape::Box, {-3, 1, z}, {2, 2, 2}, red);
        shape("Bola", Mesh::Shape::Sphere, {3, 1, z}, {2, 2, 2}, Vec4(0.1f, 0.3f, 0.9f, 1.0f));
    }
    shape("Vidro", Mesh::Shape::Box, {0, 1.5f, 2}, {1.5f, 3, 0.2f}, Vec4(0.2f, 0.9f, 0.3f, 0.5f));
    const Picture drawn = render();
    renderer().scene().freeze_merged();
    const Picture floor = render();
    renderer().scene().thaw();
    EXPECT_LE(differing_pixels(drawn, floor), drawn.width * drawn.height / 1000);
    EXPECT_EQ(differing_pixels(drawn, render()), 0) << "thawed, it draws as before";
}

// Where a mesh is small enough on screen for its plainer version, the two look alike:
// seen from the front, the side and above, at just over that size, they differ at
// most in about a pixel along the outline.
TEST_F(SceneRender, PlainerVersionsLookLikeTheirMeshesWhereTheyTakeOver)
{
    const int w = 320, h = 180;
    const float pixels_per_unit = static_cast<float>(h) * 0.5f / std::tan(glm::radians(30.0f));
    GameObject& cam = camera_looking({0, 0, -10}, {0, 0, 0});
    GameObject& o = shape("Forma", Mesh::Shape::Box, {0, 0, 0}, {1, 1, 1}, red);
    MeshFilter& filter = *o.get_component<MeshFilter>();
    for (const Mesh::Shape s : {Mesh::Shape::Sphere, Mesh::Shape::Cylinder, Mesh::Shape::Wheel, Mesh::Shape::CarBody}) {
        std::shared_ptr<const Mesh> mesh; // none: the shape itself
        for (const Mesh* m = &Mesh::builtin(s); m->distant; mesh = m->distant, m = mesh.get()) {
            const float radius = glm::length((m->bounds_max - m->bounds_min) * Mesh::builtin(s).detail_axes) * 0.5f;
            const float distance = radius * pixels_per_unit / (m->distant_below * 1.05f);
            for (const Vec3 from : {Vec3(0.3f, 0.4f, 1.0f), Vec3(-1.0f, 0.3f, 0.2f), Vec3(0.2f, 1.0f, 0.3f)}) {
                const Vec3 eye = glm::normalize(from) * distance;
                cam.transform.set_local_position(eye);
                cam.transform.set_local_rotation(look_rotation(-eye, std::abs(from.y) > 0.9f ? world_forward : world_up));
                filter.mesh = s;
                filter.custom = mesh;
                const Picture full = render(w, h);
                filter.custom = m->distant;
                const Picture plainer = render(w, h);
                const float outline = 2.0f * 3.14159f * m->distant_below * 1.05f;
                EXPECT_LE(differing_pixels(full, plainer), outline)
                    << static_cast<int>(s) << " at " << m->distant_below << " pixels, from " << from.x << ", " << from.y << ", " << from.z;
            }
        }
    }
}

// A renderer's own material instance colours that renderer only; the shared one, all.
TEST_F(SceneRender, OwnMaterialColoursOneRendererAndTheSharedOneColoursAll)
{
    camera_looking({0, 1, -8}, {0, 1, 0});
    auto paint = material(red);
    GameObject& left = shape("Esquerda", Mesh::Shape::Box, {-1.5f, 1, 0}, {2, 2, 2}, red);
    GameObject& right = shape("Direita", Mesh::Shape::Box, {1.5f, 1, 0}, {2, 2, 2}, red);
    left.get_component<MeshRenderer>()->set_shared_material(paint);
    right.get_component<MeshRenderer>()->set_shared_material(paint);
    left.get_component<MeshRenderer>()->material().color = Vec4(0.1f, 0.8f, 0.1f, 1.0f);
    Picture p = render();
    const Vec2 l = on_screen({-1.5f, 1, -1}, 320, 180), r = on_screen({1.5f, 1, -1}, 320, 180);
    EXPECT_GT(rgb(p, l).g, rgb(p, l).r) << "the own copy is green";
    EXPECT_GT(rgb(p, r).r, rgb(p, r).g) << "the other renderer keeps the shared red";
    paint->color = Vec4(0.1f, 0.1f, 0.9f, 1.0f);
    p = render();
    EXPECT_GT(rgb(p, r).b, rgb(p, r).r) << "a change of the shared material shows at once";
    EXPECT_GT(rgb(p, l).g, rgb(p, l).b) << "the own copy does not follow it";
}

// The ground plane faces up: seen from above it is there, from below it is not.
TEST_F(SceneRender, PlanesFaceUpAndShowOneSide)
{
    shape("Chao", Mesh::Shape::Plane, {0, 0, 0}, {20, 1, 20}, grey);
    GameObject& cam = camera_looking({0, 5, -5}, {0, 0, 0});
    Vec3 c = rgb(render(), {160, 90});
    EXPECT_LT(std::abs(c.r - c.b), 0.08f) << "grey ground under the camera";
    cam.transform.set_local_position({0, -5, -5});
    cam.transform.set_local_rotation(look_rotation(Vec3(0, 5, 5)));
    c = rgb(render(), {160, 90});
    EXPECT_GT(c.b, c.r + 0.05f) << "from below, the sky shows through";
}

// Texture rows run from the top of the image: the image's top is drawn at the top.
TEST_F(SceneRender, TexturesAreDrawnTheRightWayUp)
{
    std::vector<std::uint8_t> pixels(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* px = &pixels[static_cast<std::size_t>(y * 4 + x) * 4];
            px[0] = y < 2 ? 255 : 0; // top rows red, bottom rows blue
            px[2] = y < 2 ? 0 : 255;
            px[3] = 255;
        }
    std::string png;
    stbi_write_png_to_func([](void* out, void* data, int size) { static_cast<std::string*>(out)->append(static_cast<char*>(data), static_cast<std::size_t>(size)); },
                           &png, 4, 4, 4, pixels.data(), 16);
    auto texture = std::make_shared<Texture>(1, 1, PixelFormat::RGBA8);
    ASSERT_TRUE(texture->load_image({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}));
    camera_looking({0, 0, -3}, {0, 0, 0});
    GameObject& quad = shape("Placa", Mesh::Shape::Quad, {0, 0, 0}, {2, 2, 1}, Vec4(1.0f));
    quad.get_component<MeshRenderer>()->material().main_texture = texture;
    const Picture p = render();
    const Vec3 top = rgb(p, on_screen({0, 0.6f, 0}, 320, 180));
    const Vec3 bottom = rgb(p, on_screen({0, -0.6f, 0}, 320, 180));
    EXPECT_GT(top.r, top.b);
    EXPECT_GT(bottom.b, bottom.r);
}

// A slab above the ground throws its shadow straight below it when the level's
// setting and the sun both allow it.
TEST_F(SceneRender, ShadowsFollowTheShadowSettingAndTheSun)
{
    struct Case {
        Light::Shadows sun;
        ShadowSetting setting;
        bool shadowed;
    };
    const Case cases[] = {
        {Light::Shadows::Soft, ShadowSetting::All, true},      {Light::Shadows::Soft, ShadowSetting::HardOnly, true},
        {Light::Shadows::Soft, ShadowSetting::Disable, false}, {Light::Shadows::Hard, ShadowSetting::All, true},
        {Light::Shadows::None, ShadowSetting::All, false},
    };
    camera_looking({0, 10, -10}, {0, 0, 0});
    shape("Chao", Mesh::Shape::Plane, {0, 0, 0}, {60, 1, 60}, grey);
    shape("Laje", Mesh::Shape::Box, {0, 3, 0}, {2.5f, 0.2f, 2.5f}, grey);
    GameObject& light = sun({80, 20, 0});
    // Where the slab's shadow falls, and a lit spot of the same ground.
    const Vec3 travel = light.transform.forward();
    const Vec3 under = Vec3(0, 3, 0) + travel * (3.0f / -travel.y);
    const Vec2 dark_at = on_screen({under.x, 0, under.z}, 320, 180);
    const Vec2 lit_at = on_screen({5, 0, 1}, 320, 180);
    for (const Case& c : cases) {
        light.get_component<Light>()->shadows = c.sun;
        QualitySettings::set_shadows(c.setting);
        const Picture p = render();
        const float dark = brightness(p, dark_at), lit = brightness(p, lit_at);
        const auto why = ::testing::Message() << "sun " << static_cast<int>(c.sun) << ", setting "
                                              << static_cast<int>(c.setting) << ": " << dark << " against " << lit;
        if (c.shadowed)
            EXPECT_LT(dark, lit * 0.7f) << why;
        else
            EXPECT_NEAR(dark, lit, lit * 0.06f) << why;
    }
}

// A car's floor is a hand's width over the road: the ground in its shadow, right up to
// its edge, is dark all over, with no light leaking under it in stripes.
TEST_F(SceneRender, ShadowsOfALowBodyAreWholeRightUpToIt)
{
    camera_looking({-6, 2.5f, 0}, {-1, 0, 0});
    shape("Chao", Mesh::Shape::Plane, {0, 0, 0}, {60, 1, 60}, grey);
    shape("Carro", Mesh::Shape::Box, {0, 0.85f, 0}, {1.8f, 1.3f, 4.2f}, red);
    sun({45, -90, 0}); // shining towards -x, the camera's side
    const int w = 640, h = 360;
    for (ShadowSetting setting : {ShadowSetting::HardOnly, ShadowSetting::All}) {
        QualitySettings::set_shadows(setting);
        const Picture p = render(w, h);
        const float lit = brightness(p, on_screen({-4, 0, 3.5f}, w, h));
        for (float d = 0.05f; d < 1.0f; d += 0.05f)
            for (float z : {-1.2f, 0.0f, 1.2f})
                EXPECT_LT(brightness(p, on_screen({-0.9f - d, 0, z}, w, h)), lit * 0.75f)
                    << "setting " << static_cast<int>(setting) << ", " << d << " m from the body, z " << z;
    }
}

// Soft shadows blend their edge over a few texels (the low level's over one); hard
// ones step.
TEST_F(SceneRender, SoftShadowsHaveAWiderEdgeThanHardOnes)
{
    camera_looking({0, 6, -6}, {0, 0, 0});
    shape("Chao", Mesh::Shape::Plane, {0, 0, 0}, {60, 1, 60}, grey);
    shape("Laje", Mesh::Shape::Box, {0, 2, 0}, {3, 0.2f, 3}, grey);
    sun({90, 0, 0}, Light::Shadows::Soft);
    // Counts the pixels between shadow and light along a row across the edge.
    auto edge_width = [&](ShadowSetting setting) {
        QualitySettings::set_shadows(setting);
        const Picture p = render(640, 360);
        const int y = static_cast<int>(on_screen({0, 0, -0.5f}, 640, 360).y);
        const int x0 = static_cast<int>(on_screen({0.5f, 0, -0.5f}, 640, 360).x);
        const int x1 = static_cast<int>(on_screen({2.5f, 0, -0.5f}, 640, 360).x);
        float lo = 1.0f, hi = 0.0f;
        for (int x = x0; x <= x1; ++x) {
            lo = std::min(lo, brightness(p, Vec2(x, y)));
            hi = std::max(hi, brightness(p, Vec2(x, y)));
        }
        int between = 0;
        for (int x = x0; x <= x1; ++x) {
            const float v = (brightness(p, Vec2(x, y)) - lo) / std::max(hi - lo, 1e-3f);
            between += v > 0.15f && v < 0.85f;
        }
        EXPECT_GT(hi - lo, 0.15f) << "the row crosses the shadow's edge";
        return between;
    };
    for (int level = 0; level < QualitySettings::level_count; ++level) {
        QualitySettings::set_level(level);
        EXPECT_GT(edge_width(ShadowSetting::All), edge_width(ShadowSetting::HardOnly)) << "level " << level;
    }
}

// Shapes of flat faces are drawn in two halves where shadows reach them, the faces
// turned to the sun and the others: every face shows, lit as without shadows where
// nothing comes between it and the sun.
TEST_F(SceneRender, FacesTurnedToAndFromTheSunAllShowInTheShadowsReach)
{
    camera_looking({-3, 3, -5}, {0, 0.5f, 0});
    sun({40, -60, 0}); // from the right, over the camera: the tops and the +x and -z sides lit, the -x sides not
    shape("Cilindro", Mesh::Shape::Cylinder, {0, 0.75f, 0}, {2, 1.5f, 2}, red);
    shape("Caixa", Mesh::Shape::Box, {3, 0.5f, -2}, {1, 1, 1}, grey);
    const int w = 320, h = 180;
    QualitySettings::set_shadows(ShadowSetting::Disable);
    const Picture plain = render(w, h);
    QualitySettings::set_shadows(ShadowSetting::All);
    const Picture shadowed = render(w, h);
    const Vec3 points[] = {{0, 1.5f, 0}, {-0.7f, 0.75f, -0.7f}, {0.7f, 0.75f, -0.7f}, {-1.0f, 0.75f, 0},
                           {3, 1, -2}, {3, 0.5f, -2.5f}, {2.5f, 0.5f, -2}};
    const Vec3 sky = rgb(plain, {2, 2});
    for (const Vec3& point : points) {
        const Vec2 at = on_screen(point, w, h);
        EXPECT_NEAR(brightness(shadowed, at), brightness(plain, at), 0.02f) << point.x << ", " << point.y << ", " << point.z;
        EXPECT_GT(glm::length(rgb(shadowed, at) - sky), 0.2f) << "a face, not the sky, at " << point.x << ", " << point.z;
    }
}

// A small town of boxes: each quality level gives a picture of its own.
TEST_F(SceneRender, EachQualityLevelLooksDifferent)
{
    camera_looking({0, 30, -30}, {0, 0, 35});
    sun({50, 30, 0});
    shape("Chao", Mesh::Shape::Plane, {0, 0, 0}, {400, 1, 400}, grey);
    for (int i = 0; i < 12; ++i)
        shape("Predio" + std::to_string(i), Mesh::Shape::Box, {(i % 4) * 8.0f - 12.0f, 3, (i / 4) * 14.0f}, {4, 6, 4},
              Vec4(0.75f, 0.7f, 0.6f, 1.0f));
    // Farther out: shadows reach these at the high level only.
    for (int i = 0; i < 4; ++i)
        shape("Fundo" + std::to_string(i), Mesh::Shape::Box, {i * 14.0f - 21.0f, 4, 75}, {5, 8, 5},
              Vec4(0.75f, 0.7f, 0.6f, 1.0f));
    shape("Longe", Mesh::Shape::Box, {0, 25, 400}, {120, 50, 10}, red);
    Picture pictures[3];
    for (int level = 0; level < 3; ++level) {
        QualitySettings::set_level(level);
        pictures[level] = render();
    }
    const int pixels = 320 * 180;
    EXPECT_GT(differing_pixels(pictures[0], pictures[1]), pixels / 50);
    EXPECT_GT(differing_pixels(pictures[1], pictures[2]), pixels / 50);
    // The far building stands beyond the low level's draw distance only.
    const Vec2 far_at = on_screen({0, 25, 395}, 320, 180);
    EXPECT_GT(rgb(pictures[2], far_at).r, rgb(pictures[2], far_at).b);
    EXPECT_LT(rgb(pictures[0], far_at).r, rgb(pictures[0], far_at).b);
}

// Without a camera or a sun the scene still shows, from a default view.
TEST_F(SceneRender, SceneWithoutCameraOrSunStillShows)
{
    shape("Caixa", Mesh::Shape::Box, {0, 1, 0}, {3, 3, 3}, red);
    const Picture p = render();
    int reddish = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            const Vec3 c = rgb(p, Vec2(x, y));
            reddish += c.r > 2.0f * c.b;
        }
    EXPECT_GT(reddish, 320 * 180 / 50);
}

}
