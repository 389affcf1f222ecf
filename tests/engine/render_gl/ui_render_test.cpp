// Pictures of the interface: texts with their accents, buttons, filled images,
// sliders, input fields and drawings, where the layout puts them.
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"
#include "tests/engine/render_gl/gl_fixture.h"

using namespace av;
using namespace av::test;

namespace {

constexpr int W = 640, H = 360; // canvas units are half pixels here

class UiRender : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        camera({0, 0, 0}, {0, 0, 0}, Vec4(0.05f, 0.07f, 0.12f, 1.0f)); // a dark, plain sky
        canvas = &make("Canvas");
        canvas->layer = 5;
    }

    // Brings the canvas built so far to life, then renders.
    Picture draw()
    {
        if (!canvas->alive())
            live(*canvas);
        return render(W, H);
    }

    // An object on the canvas, laid out by anchors at one point of the window.
    GameObject& placed(const std::string& name, Vec2 anchor, Vec2 size, Vec2 offset = Vec2(0.0f), GameObject* parent = nullptr)
    {
        GameObject& o = make(name, parent ? parent : canvas);
        auto& r = o.add_component<RectLayout>();
        r.anchor_min = r.anchor_max = anchor;
        r.size = size;
        r.offset = offset;
        return o;
    }
    ScreenRect rect_of(const GameObject& o)
    {
        const std::vector<UiElement> laid_out = layout_ui(world, W, H);
        const UiElement* e = find_element(laid_out, o);
        if (!e)
            ADD_FAILURE() << o.path() << " is not laid out";
        return e ? e->rect : ScreenRect{};
    }

    static int count(const Picture& p, const ScreenRect& r, bool (*match)(Vec3))
    {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
                n += match(rgb(p, Vec2(x, y)));
        return n;
    }
    static bool white(Vec3 c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }

    GameObject* canvas = nullptr;
};

TEST_F(UiRender, TextLabelsRegionHoldsItsText)
{
    GameObject& money = placed("Dinheiro", {0, 1}, {400, 60}, {220, -50});
    Text& t = money.add_component<Text>();
    t.text = "R$ 35.000";
    t.font_size = 40;
    money.get_component<RectLayout>()->text_alignment = RectLayout::Alignment::MiddleLeft;
    GameObject& empty = placed("Vazio", {0, 0}, {400, 60}, {220, 50});
    empty.add_component<Text>();
    const Picture p = draw();
    EXPECT_GT(count(p, rect_of(money), white), 150);
    EXPECT_EQ(count(p, rect_of(empty), white), 0);
    // Left-aligned: the text starts at the left of its rectangle, not in its middle.
    ScreenRect left_part = rect_of(money);
    left_part.width *= 0.1f;
    EXPECT_GT(count(p, left_part, white), 10);
}

TEST_F(UiRender, PortugueseAccentsAreDrawn)
{
    EXPECT_NE(renderer().ui().font_file().find("DejaVuSans"), std::string::npos)
        << "fonts-dejavu-core is not installed (scripts/install-deps.sh)";
    for (char32_t c : std::u32string(U"áâãàçéêíóôõúüÁÂÃÀÇÉÊÍÓÔÕÚÜ€…–“”"))
        EXPECT_TRUE(renderer().ui().has_glyph(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    // "Ação" and "Acao" differ in the cedilla's and the tilde's pixels.
    GameObject& label = placed("Rotulo", {0.5f, 0.5f}, {600, 160});
    Text& t = label.add_component<Text>();
    t.font_size = 120;
    t.text = "Acao";
    const Picture plain = draw();
    t.text = "Ação";
    const Picture accented = draw();
    EXPECT_GT(differing_pixels(plain, accented, 40), 40);
}

TEST_F(UiRender, ButtonShowsItsImageColourAndItsLabel)
{
    GameObject& b = placed("Jogar", {0.5f, 0.5f}, {300, 90});
    b.add_component<Image>().color = Vec4(0.1f, 0.6f, 0.2f, 1.0f);
    b.add_component<Button>();
    GameObject& label = make("Rotulo", &b);
    label.add_component<Text>().text = "Jogar";
    label.get_component<Text>()->font_size = 40;
    const Picture p = draw();
    const ScreenRect r = rect_of(b);
    const Vec3 face = rgb(p, {r.x + r.width * 0.1f, r.y + r.height * 0.75f});
    EXPECT_GT(face.g, face.r + 0.25f);
    EXPECT_GT(face.g, face.b + 0.25f);
    const Vec3 corner = rgb(p, {r.x + 1.0f, r.y + 1.0f});
    EXPECT_LT(corner.g, corner.r + 0.1f) << "its corners are rounded";
    ScreenRect middle{r.x + r.width * 0.25f, r.y, r.width * 0.5f, r.height};
    EXPECT_GT(count(p, middle, white), 60) << "the label, over the button";
}

// The face is drawn as two halves that meet in the middle: a see-through one over a
// plain light background shows any gap or overlap between them as a line of another
// colour. Its height puts the middle inside a row of pixels.
TEST_F(UiRender, SeeThroughButtonFaceIsEvenInEachHalfTheUpperLighterWithNoLineBetween)
{
    placed("Fundo", {0.5f, 0.5f}, {2.0f * W, 2.0f * H}).add_component<Image>().color = Vec4(0.9f, 0.85f, 0.8f, 1.0f);
    GameObject& b = placed("Jogar", {0.5f, 0.5f}, {300, 91});
    b.add_component<Image>().color = Vec4(0.2f, 0.3f, 0.8f, 0.6f);
    b.add_component<Button>();
    const Picture p = draw();
    const ScreenRect r = rect_of(b);
    const float x = r.x + r.width * 0.1f;
    const Vec3 upper = rgb(p, {x, r.y + 4.0f}), lower = rgb(p, {x, r.y + r.height - 4.0f});
    EXPECT_GT(upper.r, lower.r + 0.02f) << "the upper half is lighter";
    for (float y = r.y + 4.0f; y < r.y + r.height - 4.0f; y += 1.0f) {
        const Vec3 c = rgb(p, {x, y});
        const Vec3 near = y < r.y + r.height * 0.5f ? upper : lower;
        const bool even = glm::all(glm::lessThan(glm::abs(c - near), Vec3(1.5f / 255.0f)));
        const bool between = glm::all(glm::lessThanEqual(glm::min(upper, lower) - Vec3(1.5f / 255.0f), c)) &&
                             glm::all(glm::lessThanEqual(c, glm::max(upper, lower) + Vec3(1.5f / 255.0f)));
        EXPECT_TRUE(even || (std::abs(y - (r.y + r.height * 0.5f)) < 1.0f && between)) << "row " << y - r.y;
    }
}

TEST_F(UiRender, FilledImagesShowTheirFillAmount)
{
    struct Case {
        Image::Type type;
        Image::FillMethod method;
        int origin;
        float amount;
        Vec2 filled_at;  // fractions of the rectangle, from its top left
        Vec2 empty_at;
    };
    const Case cases[] = {
        {Image::Type::Filled, Image::FillMethod::Horizontal, 0, 0.25f, {0.1f, 0.5f}, {0.5f, 0.5f}},
        {Image::Type::Filled, Image::FillMethod::Horizontal, 1, 0.25f, {0.9f, 0.5f}, {0.5f, 0.5f}},
        {Image::Type::Filled, Image::FillMethod::Vertical, 0, 0.5f, {0.5f, 0.8f}, {0.5f, 0.2f}},
        {Image::Type::Filled, Image::FillMethod::Radial360, 0, 0.25f, {0.7f, 0.2f}, {0.3f, 0.7f}},
    };
    GameObject& bar = placed("Barra", {0.5f, 0.5f}, {600, 200});
    Image& image = bar.add_component<Image>();
    image.color = Vec4(1.0f, 0.8f, 0.1f, 1.0f);
    auto yellow = [](Vec3 c) { return c.r > 0.8f && c.g > 0.6f && c.b < 0.3f; };
    for (const Case& c : cases) {
        image.type = c.type;
        image.fill_method = c.method;
        image.fill_origin = c.origin;
        image.set_fill_amount(c.amount);
        const Picture p = draw();
        const ScreenRect r = rect_of(bar);
        auto at = [&](Vec2 f) { return Vec2(r.x + r.width * f.x, r.y + r.height * f.y); };
        EXPECT_TRUE(yellow(rgb(p, at(c.filled_at)))) << "method " << static_cast<int>(c.method) << " origin " << c.origin;
        EXPECT_FALSE(yellow(rgb(p, at(c.empty_at)))) << "method " << static_cast<int>(c.method) << " origin " << c.origin;
    }
    image.type = Image::Type::Simple; // a simple image ignores its fill amount
    const Picture p = draw();
    EXPECT_TRUE(yellow(rgb(p, rect_of(bar).center())));
}

TEST_F(UiRender, SliderHandleSitsAtItsValue)
{
    GameObject& o = placed("Altura", {0.5f, 0.5f}, {600, 60});
    Slider& s = o.add_component<Slider>();
    s.set_min_value(10.0f);
    s.set_max_value(20.0f);
    s.set_value(18.0f);
    const Picture p = draw();
    const ScreenRect r = rect_of(o);
    const float y = r.y + r.height * 0.5f;
    EXPECT_TRUE(white(rgb(p, {slider_handle_x(r, 0.8f), y})));
    EXPECT_FALSE(white(rgb(p, {slider_handle_x(r, 0.2f), y})));
    EXPECT_NEAR(slider_fraction_at(r, slider_handle_x(r, 0.8f)), 0.8f, 1e-4f);
}

TEST_F(UiRender, InputFieldShowsItsTextAndACaretWhileItHasTheKeyboard)
{
    GameObject& o = placed("Url", {0.5f, 0.5f}, {700, 80});
    InputField& field = o.add_component<InputField>();
    field.text = "https://exemplo.com/pele.png";
    o.add_component<Text>().font_size = 40; // the field's text style
    o.get_component<Text>()->color = Vec4(0.1f, 0.1f, 0.12f, 1.0f);
    const Picture idle = draw();
    const ScreenRect r = rect_of(o);
    auto dark = [](Vec3 c) { return c.r < 0.3f && c.g < 0.3f && c.b < 0.3f; };
    EXPECT_GT(count(idle, r, dark), 100) << "dark text on the light field";
    UiInteraction focused;
    focused.focused = &field;
    renderer().set_interaction(focused, 0.0f);
    const Picture typing = draw();
    renderer().set_interaction({}, 0.0f);
    // The caret is the only change, a thin upright line inside the field.
    int changed = 0, left = W, right = 0;
    for (int y = static_cast<int>(r.y) + 4; y < static_cast<int>(r.y + r.height) - 4; ++y)
        for (int x = static_cast<int>(r.x) + 6; x < static_cast<int>(r.x + r.width) - 6; ++x)
            if (std::abs(brightness(idle, Vec2(x, y)) - brightness(typing, Vec2(x, y))) > 0.3f) {
                ++changed;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(changed, 10);
    EXPECT_LE(right - left, 4);
}


// A drawing's points run across its own rectangle, y up: a shape given in either
// turning fills its place, a line crosses it, and nothing reaches past its edge.
TEST_F(UiRender, DrawingFillsItsShapesAndLinesInsideItsRectangle)
{
    GameObject& o = placed("Mapa", {0.5f, 0.5f}, {400, 400});
    Drawing& d = o.add_component<Drawing>();
    using Kind = Drawing::Path::Kind;
    const Vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
    // The lower left quarter, counter-clockwise; the upper right quarter, clockwise.
    d.paths.push_back({Kind::Shape, red, 0.0f, {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}}});
    d.paths.push_back({Kind::Shape, red, 0.0f, {{0.5f, 0.5f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.5f}}});
    // A thick line along the middle, far past both sides.
    d.paths.push_back({Kind::Segments, green, 20.0f, {{-2.0f, 0.5f}, {3.0f, 0.5f}}});
    const Picture p = draw();
    const ScreenRect r = rect_of(o);
    auto at = [&](float u, float v) { return rgb(p, Vec2(r.x + u * r.width, r.y + (1.0f - v) * r.height)); };
    auto red_at = [](Vec3 c) { return c.r > c.g + 0.5f && c.r > c.b + 0.5f; };
    auto green_at = [](Vec3 c) { return c.g > c.r + 0.5f && c.g > c.b + 0.5f; };
    EXPECT_TRUE(red_at(at(0.25f, 0.25f))) << "lower left";
    EXPECT_TRUE(red_at(at(0.75f, 0.75f))) << "upper right";
    EXPECT_FALSE(red_at(at(0.75f, 0.25f))) << "lower right stays clear";
    EXPECT_FALSE(red_at(at(0.25f, 0.75f))) << "upper left stays clear";
    EXPECT_TRUE(green_at(at(0.1f, 0.5f))) << "the line";
    EXPECT_TRUE(green_at(at(0.9f, 0.5f))) << "the line";
    EXPECT_FALSE(green_at(rgb(p, Vec2(r.x - 8.0f, r.y + r.height * 0.5f)))) << "the line is cut at the rectangle's edge";
}

// Separate lines that meet are drawn each where it runs, whether one goes on straight
// from another, turns off it or crosses it.
TEST_F(UiRender, DrawingLinesThatMeetRunWhereEachRuns)
{
    GameObject& o = placed("Mapa", {0.5f, 0.5f}, {600, 600});
    using Kind = Drawing::Path::Kind;
    const std::vector<Vec2> ends = {{0.1f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.1f}, {0.9f, 0.1f},  // on straight
                                    {0.5f, 0.1f}, {0.5f, 0.5f},                              // off upwards
                                    {0.9f, 0.9f}, {0.5f, 0.5f},                              // on diagonally
                                    {0.5f, 0.5f}, {0.5f, 0.9f}, {0.5f, 0.9f}, {0.2f, 0.9f}}; // up, then left
    o.add_component<Drawing>().paths.push_back({Kind::Segments, Vec4(0, 1, 0, 1), 8.0f, ends});
    const Picture p = draw();
    const ScreenRect r = rect_of(o);
    auto green_at = [&](float u, float v) {
        const Vec3 c = rgb(p, Vec2(r.x + u * r.width, r.y + (1.0f - v) * r.height));
        return c.g > c.r + 0.5f && c.g > c.b + 0.5f;
    };
    for (const Vec2 on : {Vec2(0.3f, 0.1f), Vec2(0.7f, 0.1f), Vec2(0.5f, 0.3f), Vec2(0.7f, 0.7f), Vec2(0.5f, 0.7f),
                          Vec2(0.35f, 0.9f)})
        EXPECT_TRUE(green_at(on.x, on.y)) << "on a line at " << on.x << ", " << on.y;
    for (const Vec2 off : {Vec2(0.3f, 0.3f), Vec2(0.7f, 0.3f), Vec2(0.7f, 0.5f), Vec2(0.35f, 0.7f), Vec2(0.1f, 0.9f)})
        EXPECT_FALSE(green_at(off.x, off.y)) << "off the lines at " << off.x << ", " << off.y;
}

// A frame like the last one draws what that one drew without making it again; any
// change of what the widgets show comes out in the frame it is made.
TEST_F(UiRender, AFrameLikeTheLastShowsTheSameAndAChangeShowsAtOnce)
{
    GameObject& b = placed("Jogar", {0.5f, 0.5f}, {300, 90});
    Image& face = b.add_component<Image>();
    face.color = Vec4(0.1f, 0.6f, 0.2f, 1.0f);
    b.add_component<Button>();
    GameObject& mapa = placed("Mapa", {0.2f, 0.2f}, {100, 100});
    Drawing& d = mapa.add_component<Drawing>();
    d.paths.push_back({Drawing::Path::Kind::Segments, Vec4(1, 0, 0, 1), 10.0f, {{0.0f, 0.5f}, {1.0f, 0.5f}}});
    const Picture first = draw();
    EXPECT_EQ(render(W, H).rgba, first.rgba) << "the same frame again";

    const ScreenRect r = rect_of(b), m = rect_of(mapa);
    const Vec2 on_face{r.x + r.width * 0.1f, r.y + r.height * 0.75f};
    face.color = Vec4(0.7f, 0.1f, 0.1f, 1.0f);
    Picture p = render(W, H);
    EXPECT_GT(rgb(p, on_face).r, rgb(p, on_face).g + 0.25f) << "the button's new colour";

    const Vec2 line_end{m.x + m.width * 0.5f, m.y + m.height * 0.1f};
    EXPECT_LT(rgb(p, line_end).r, 0.5f);
    d.paths[0].points = {{0.5f, 0.0f}, {0.5f, 1.0f}}; // the same path, turned upright
    p = render(W, H);
    EXPECT_GT(rgb(p, line_end).r, 0.5f) << "the drawing's moved line";
}

// A box's picture is painted once and kept: the same button shows the same pixels when
// its picture is found among those kept, after another colour in between, and after
// so many other boxes that the texture they are kept on was emptied and made larger.
TEST_F(UiRender, AButtonLooksTheSameFromItsKeptPictureAsWhenFirstPainted)
{
    GameObject& b = placed("Jogar", {0.5f, 0.5f}, {301, 91}, {0.25f, 0.5f});
    Image& face = b.add_component<Image>();
    face.color = Vec4(0.1f, 0.6f, 0.2f, 0.9f);
    b.add_component<Button>();
    const Picture first = draw();
    face.color = Vec4(0.7f, 0.1f, 0.1f, 1.0f);
    EXPECT_NE(render(W, H).rgba, first.rgba);
    face.color = Vec4(0.1f, 0.6f, 0.2f, 0.9f);
    EXPECT_EQ(render(W, H).rgba, first.rgba) << "from its kept picture";

    // Some 200 buttons of sizes all different, more than the texture holds.
    std::vector<GameObject*> others;
    for (int i = 0; i < 200; ++i) {
        GameObject& o = placed("Outro" + std::to_string(i), {0.5f, 0.5f}, {400.0f + i, 300.0f + i});
        o.add_component<Image>().color = Vec4(0.2f, 0.2f, 0.8f, 1.0f);
        o.add_component<Button>();
        live(o);
        others.push_back(&o);
        if (i % 20 == 19) {
            render(W, H);
            for (GameObject* other : others)
                other->set_active(false);
            others.clear();
        }
    }
    EXPECT_EQ(render(W, H).rgba, first.rgba) << "painted again on an emptied texture";
}

}
