// Where the anchored layout puts interface objects for a window size.
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class RectLayoutTest : public WorldTest {
protected:
    RectLayoutTest()
    {
        // Left out of the world until rect first needs it, so a test can build its whole tree
        // beforehand. It has no Canvas component, only its layer.
        canvas = &make("Canvas");
        canvas->layer = 5;
    }
    GameObject& laid(const std::string& name, Vec2 anchor_min, Vec2 anchor_max, Vec2 pivot, Vec2 size, Vec2 offset,
                     GameObject* parent = nullptr)
    {
        // Without a parent the object goes straight under the canvas.
        GameObject& o = make(name, parent ? parent : canvas);
        auto& r = o.add_component<RectLayout>();
        r.anchor_min = anchor_min;
        r.anchor_max = anchor_max;
        r.pivot = pivot;
        r.size = size;
        r.offset = offset;
        return o;
    }
    ScreenRect rect(const GameObject& o, float w = 1280, float h = 720)
    {
        // Only the first call brings the canvas to life; later ones lay the same scene out afresh,
        // so one test can measure it at several window sizes.
        if (!canvas->alive())
            live(*canvas);
        const std::vector<UiElement> laid_out = layout_ui(world, w, h);
        const UiElement* e = find_element(laid_out, o);
        // The function returns a value, so it cannot use ASSERT: it records the failure and gives
        // an empty rectangle, and the test goes on.
        if (!e) {
            ADD_FAILURE() << o.path() << " is not laid out";
            return {};
        }
        return e->rect;
    }
    GameObject* canvas = nullptr;
};

void expect_rect(const ScreenRect& r, float x, float y, float w, float h, const char* what)
{
    EXPECT_NEAR(r.x, x, 0.01f) << what;
    EXPECT_NEAR(r.y, y, 0.01f) << what;
    EXPECT_NEAR(r.width, w, 0.01f) << what;
    EXPECT_NEAR(r.height, h, 0.01f) << what;
}

TEST(CanvasScale, FitsTheReferenceResolutionBetweenWidthAndHeight)
{
    struct Case {
        Vec2 window;
        float match;
        float scale;
    };
    // A match of 0 follows the width and 1 the height. Between them the two ratios are blended by
    // powers: 2560 x 720 against 1280 x 720 has ratios 2 and 1, and at 0.5 that is the square root
    // of 2, where a plain average would give 1.5.
    const Case cases[] = {
        {{1280, 720}, 0.5f, 1.0f},     {{2560, 1440}, 0.5f, 2.0f}, {{640, 360}, 0.5f, 0.5f},
        {{2560, 720}, 0.0f, 2.0f},     {{2560, 720}, 1.0f, 1.0f},  {{2560, 720}, 0.5f, std::sqrt(2.0f)},
        {{800, 600}, 1.0f, 600.0f / 720.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(canvas_scale(c.window, {1280, 720}, c.match), c.scale, 1e-4f) << c.window.x << "x" << c.window.y;
}

TEST_F(RectLayoutTest, AnchorsPivotSizeAndOffsetPlaceTheRectangle)
{
    // Canvas units are pixels at 1280 x 720; y runs up in the layout, down on screen.
    GameObject& corner = laid("Canto", {0, 1}, {0, 1}, {0, 1}, {400, 60}, {24, -20});
    // The pivot's middle goes to (640, 360 + 100). Half of 64 above that the top is at 492 going
    // up, which is 720 - 492 = 228 from the top of the screen.
    GameObject& centred = laid("Meio", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 64}, {0, 100});
    // Where the anchors are apart, the size is added to the span between them: 0.25 to 0.75 of
    // 1280 is 640, plus 0. The bottom is 30 up and the top 54, so y is 720 - 54 = 666.
    GameObject& bottom_bar = laid("Barra", {0.25f, 0}, {0.75f, 0}, {0.5f, 0}, {0, 24}, {0, 30});
    // A negative size shrinks the span: 1280 - 40 = 1240 and 720 - 40 = 680, with the 20 left on
    // each side by the centred pivot.
    GameObject& stretched = laid("Fundo", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {0, 0});
    // The pivot is on the right edge, which lands at 1280 - 30 = 1250; the left edge is 300 before
    // it, at 950.
    GameObject& right = laid("Direita", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {300, 40}, {-30, 0});
    expect_rect(rect(corner), 24, 20, 400, 60, "top left corner");
    expect_rect(rect(centred), 540, 228, 200, 64, "centred, 100 up");
    expect_rect(rect(bottom_bar), 320, 666, 640, 24, "half the width, 30 over the bottom");
    expect_rect(rect(stretched), 20, 20, 1240, 680, "the window less 20 all round");
    expect_rect(rect(right), 950, 340, 300, 40, "at the right edge");
    // At twice the size everything doubles and keeps its place.
    expect_rect(rect(corner, 2560, 1440), 48, 40, 800, 120, "top left corner, doubled");
    expect_rect(rect(right, 2560, 1440), 1900, 680, 600, 80, "right edge, doubled");
    // A wider window keeps the corners in their corners.
    const ScreenRect wide = rect(right, 2560, 720);
    // The margin of 30 grows with the canvas scale, here the square root of 2, to about 42.4
    // pixels, and is still measured from the window's new right edge.
    EXPECT_NEAR(wide.x + wide.width, 2560.0f - 30.0f * std::sqrt(2.0f), 0.01f);
}

TEST_F(RectLayoutTest, ChildrenAnchorInTheirParent)
{
    GameObject& panel = laid("Painel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 200}, {0, 0});
    // The panel covers x from 440 to 840 and y from 260 to 460 on screen; the upper half of its
    // 200 is 100 high and starts at its top, 260.
    GameObject& top_half = laid("Metade", {0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, &panel);
    GameObject& moved = laid("Movido", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {5, 5}, &panel);
    moved.transform.set_local_position(Vec3(5, 0, 0)); // the position adds to the offset
    // The second rectangle starts from the panel's lower left corner, (440, 460) on screen. Offset
    // and position give 10 right and 5 up, so its bottom is at 455 and its top at 445.
    expect_rect(rect(top_half), 440, 260, 400, 100, "the top half of the panel");
    expect_rect(rect(moved), 450, 445, 10, 10, "10 right and 5 up from its corner");
}

// Scenes that place widgets by position alone: centred on the parent, moved by the
// position, with a size for the kind of widget.
TEST_F(RectLayoutTest, WithoutARectLayoutWidgetsSitAroundTheirPosition)
{
    GameObject& button = make("Jogar", canvas);
    button.transform.set_local_position(Vec3(0, 200, 0));
    button.add_component<Image>();
    button.add_component<Button>();
    GameObject& label = make("Rotulo", &button);
    label.add_component<Text>().text = "Jogar";
    GameObject& title = make("Titulo", canvas);
    title.transform.set_local_position(Vec3(0, 320, 0));
    title.add_component<Text>().text = "Avenida";
    GameObject& slider = make("Altura", canvas);
    slider.add_component<Slider>();
    GameObject& hidden = make("Escondido", canvas);
    hidden.add_component<Button>();
    hidden.set_active(false);
    // Moved 200 up, the middle is at y = 360 - 200 = 160, and half of 64 above it is 128. The
    // label has no size or position of its own and takes the button's rectangle.
    expect_rect(rect(button), 540, 128, 200, 64, "a button");
    expect_rect(rect(label), 540, 128, 200, 64, "its label fills it");
    expect_rect(rect(slider), 480, 344, 320, 32, "a slider");
    // Relies on the rect calls above having brought the canvas to life.
    const std::vector<UiElement> laid_out = layout_ui(world, 1280, 720);
    const UiElement* t = find_element(laid_out, title);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->fits_text);
    // Text on its own is not centred on its position by the layout: the rectangle starts at the
    // point itself, (640, 360 - 320), and is marked as fitting its text.
    EXPECT_NEAR(t->rect.x, 640.0f, 0.01f);
    EXPECT_NEAR(t->rect.y, 40.0f, 0.01f);
    EXPECT_EQ(find_element(laid_out, hidden), nullptr) << "inactive objects are not laid out";
}

TEST_F(RectLayoutTest, CanvasesDrawInSortOrderThenSceneOrder)
{
    GameObject& a = laid("A", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    GameObject& over = make("Sobre");
    // Goes live before the canvas named Sob but must be drawn after it, so scene order alone would
    // fail the test.
    over.add_component<Canvas>().sort_order = 1;
    GameObject& b = make("B", &over);
    b.add_component<Image>();
    GameObject& under = make("Sob");
    GameObject& c = make("C", &under);
    c.add_component<Image>();
    under.layer = 5;
    live(*canvas);
    live(over);
    live(under);
    std::vector<std::string> order;
    for (const UiElement& e : layout_ui(world, 1280, 720))
        order.push_back(e.object->name);
    // Each canvas is followed by its own children before the next begins. Canvas and Sob have no
    // sort order set, so they keep the order in which they went live.
    const std::vector<std::string> expected{"Canvas", "A", "Sob", "C", "Sobre", "B"};
    EXPECT_EQ(order, expected);
    (void)a;
}

}
