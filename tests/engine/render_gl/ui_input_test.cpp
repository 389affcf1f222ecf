// The player's pointers and typing on the interface, as they reach the widgets.
#include "engine/app/ui_input.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

// Feeds pointer, key and text events into a UiInput over a world with one canvas, and checks what
// the widgets make of them. A test builds its widgets with the helpers, calls start() to bring the
// canvas to life and run a first tick, and then sends events. What the input itself knows, such as
// held() and typing(), is checked straight after an event. Clicks, slider values and field text
// are expected only once a further tick() has delivered the input.
class UiInputTest : public WorldTest {
protected:
    UiInputTest()
    {
        // Fixes the screen the tests' coordinates refer to; the slider test lays out the interface
        // at the same 1280 by 720, so the two must change together.
        input.set_window_size(1280, 720);
        canvas = &make("Canvas");
        canvas->layer = 5;
    }

    GameObject& widget_at(const std::string& name, Vec2 centre, Vec2 size, GameObject* parent = nullptr)
    {
        GameObject& o = make(name, parent ? parent : canvas);
        auto& r = o.add_component<RectLayout>();
        r.anchor_min = r.anchor_max = Vec2(0.0f, 1.0f); // from the top left, as the screen counts
        r.size = size;
        // Offsets count upwards while screen y counts downwards, hence the sign: a centre of (300,
        // 200) becomes the offset (300, -200) from the top left corner.
        r.offset = Vec2(centre.x, -centre.y);
        return o;
    }
    // The listener keeps the raw pointer to the caller's counter, so the counter must live as long
    // as the button can still be clicked. The image matters too: a button whose image is switched
    // off takes no press.
    Button& button_at(const std::string& name, Vec2 centre, int* clicks)
    {
        GameObject& o = widget_at(name, centre, {200, 60});
        o.add_component<Image>();
        Button& b = o.add_component<Button>();
        b.on_click.add_listener(b, "click", [clicks] { ++*clicks; });
        return b;
    }
    void start()
    {
        live(*canvas);
        tick();
    }
    // Sends press and release without a tick between them, so both wait for the same frame; the
    // caller must tick before it looks at the result.
    void click(Vec2 at, int pointer = 0)
    {
        input.pointer_down(pointer, at);
        input.pointer_up(pointer, at);
    }

    UiInput input{world};
    GameObject* canvas = nullptr;
};

TEST_F(UiInputTest, ClickAtAButtonReachesItsListenersInTheNextFrame)
{
    int clicks = 0, other = 0;
    button_at("Comprar", {300, 200}, &clicks);
    button_at("Vender", {600, 200}, &other);
    start();
    click({300, 200});
    EXPECT_EQ(clicks, 0) << "delivered with the next frame's input";
    tick();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(other, 0);
    // The button is 200 by 60 around (300, 200), so it covers x 200 to 400 and y 170 to 230; the
    // other one starts at x 500, which leaves 405 in the gap.
    click({395, 225}); // inside, near the corner
    click({405, 200}); // just outside, between the two
    tick();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(other, 0);
}

TEST_F(UiInputTest, AClickNeedsPressAndReleaseOnTheSameButton)
{
    int clicks = 0, other = 0;
    button_at("Comprar", {300, 200}, &clicks);
    button_at("Vender", {600, 200}, &other);
    start();
    input.pointer_down(0, {300, 200});
    input.pointer_up(0, {600, 200}); // dragged off onto the other button
    input.pointer_down(0, {50, 600});
    input.pointer_up(0, {300, 200}); // pressed on nothing
    tick();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(other, 0);
}

TEST_F(UiInputTest, TheTopmostWidgetTakesThePress)
{
    int below = 0, above = 0, label_clicks = 0;
    button_at("Baixo", {300, 200}, &below);
    button_at("Cima", {350, 200}, &above); // later, so drawn over the first
    // A label passes the press on to its button; a panel image stops it.
    Button& labelled = button_at("ComRotulo", {300, 400}, &label_clicks);
    // Made directly under the button rather than with widget_at(), which would pin it to the top
    // left; anchors from 0 to 1 with no extra size stretch it over the whole button, so the click
    // at (300, 400) lands on the label first.
    GameObject& label = make("Rotulo", &labelled.game_object());
    auto& fill = label.add_component<RectLayout>();
    fill.anchor_min = Vec2(0.0f);
    fill.anchor_max = Vec2(1.0f);
    fill.size = Vec2(0.0f);
    label.add_component<Text>().text = "OK";
    label.add_component<Image>().color = Vec4(1, 1, 1, 0.2f); // even with a backdrop of its own
    int covered = 0;
    button_at("Coberto", {800, 400}, &covered).key = "k"; // nor does the button's key reach it
    // Covers x 600 to 1000 and y 300 to 500, which hides the whole button at (800, 400), so
    // neither the press nor the key may get through.
    widget_at("Painel", {800, 400}, {400, 200}).add_component<Image>().color = Vec4(0, 0, 0, 0.8f);
    start();
    // Both buttons lie under this point: the lower spans x 200 to 400, the upper 250 to 450.
    click({320, 200});
    click({300, 400});
    click({800, 400});
    world.keyboard().press("k");
    tick();
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(label_clicks, 1);
    EXPECT_EQ(covered, 0);
}

TEST_F(UiInputTest, InactiveDisabledAndNonInteractableButtonsAreNotClicked)
{
    int inactive = 0, disabled = 0, locked = 0;
    button_at("Inativo", {200, 200}, &inactive).game_object().set_active(false);
    button_at("Desligado", {500, 200}, &disabled).set_enabled(false);
    button_at("Travado", {800, 200}, &locked).interactable = false;
    start();
    click({200, 200});
    click({500, 200});
    click({800, 200});
    tick();
    // Counters only go up, so a sum of zero means that each of the three is zero.
    EXPECT_EQ(inactive + disabled + locked, 0);
}

// A garage shows the buy or the start button of one spot by switching their images: the
// greyed one must neither take the press nor keep it from the one that applies.
TEST_F(UiInputTest, AButtonWhoseImageIsOffLetsThePressThroughToTheOneBelow)
{
    int buy = 0, start_clicks = 0;
    button_at("Comprar", {300, 200}, &buy);
    Button& begin = button_at("Comecar", {300, 200}, &start_clicks); // drawn over the buy button
    begin.game_object().get_component<Image>()->set_enabled(false);
    start();
    click({300, 200});
    tick();
    EXPECT_EQ(start_clicks, 0);
    EXPECT_EQ(buy, 1);
}

TEST_F(UiInputTest, AButtonDestroyedWhilePressedIsSimplyNotClicked)
{
    int clicks = 0;
    Button& b = button_at("Comprar", {300, 200}, &clicks);
    start();
    input.pointer_down(0, {300, 200});
    // The button goes between press and release, so the pointer still has a press under way when
    // its target no longer exists; the release a tick later must cope with that.
    world.destroy(b.game_object());
    tick();
    input.pointer_up(0, {300, 200});
    tick();
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiInputTest, DraggingASliderSetsItsValueAlongTheTrack)
{
    GameObject& o = widget_at("Altura", {640, 360}, {400, 40});
    Slider& s = o.add_component<Slider>();
    s.set_max_value(0.5f);
    s.set_min_value(0.1f);
    std::vector<float> seen;
    s.add_listener(s, "value", [&](float v) { seen.push_back(v); });
    start();
    const ScreenRect r = find_element(layout_ui(world, 1280, 720), o)->rect;
    // A quarter of the way along a range of 0.1 to 0.5 is 0.1 + 0.25 * 0.4 = 0.2. The x comes from
    // the laid out rectangle, so the test does not depend on where the track begins.
    input.pointer_down(0, {slider_handle_x(r, 0.25f), 360});
    tick();
    EXPECT_NEAR(s.value(), 0.2f, 1e-5f);
    input.pointer_move(0, {2000, 380}); // past the end, and off the slider
    tick();
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    input.pointer_up(0, {2000, 380});
    input.pointer_move(0, {r.x, 360}); // moves after the release change nothing
    tick();
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    // One call for 0.2 and one for 0.5. The listener was added after the range was set, so the
    // setup does not count, and the move after the release adds none.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(UiInputTest, TypingGoesIntoTheFieldThatHasTheKeyboard)
{
    GameObject& o = widget_at("Url", {640, 100}, {500, 50});
    InputField& field = o.add_component<InputField>();
    field.text = "http://";
    start();
    EXPECT_FALSE(input.key("a")) << "no field has the keyboard yet: keys are the game's";
    click({640, 100});
    // The press gives the field the keyboard at once, before any tick, so text sent straight after
    // it already has a place to go.
    EXPECT_TRUE(input.typing());
    input.text("pele");
    input.text("ção");
    tick();
    EXPECT_EQ(field.text, "http://peleção");
    EXPECT_TRUE(input.key("backspace"));
    EXPECT_TRUE(input.key("backspace"));
    // key() only tells whether the field claims the key; the letter itself would come through
    // text(), which is why no "e" shows up in the text below.
    EXPECT_TRUE(input.key("e")) << "letters belong to the field";
    EXPECT_FALSE(input.key("f11")) << "function keys stay the game's";
    tick();
    // The two backspaces take "o" and then "ã", which is two bytes in UTF-8; removing single bytes
    // would leave a broken character at the end.
    EXPECT_EQ(field.text, "http://peleç") << "a character at a time, however many bytes";
    click({100, 600}); // elsewhere
    EXPECT_FALSE(input.typing());
    // Sent while no field has the keyboard, so it must be dropped; the last check of the text
    // would show a stray "x".
    input.text("x");
    click({640, 100});
    EXPECT_TRUE(input.key("return"));
    EXPECT_FALSE(input.typing());
    tick();
    EXPECT_EQ(field.text, "http://peleç");
    EXPECT_EQ(input.interaction().focused, nullptr);
}

TEST_F(UiInputTest, EachPointerHoldsItsOwnButton)
{
    int gas = 0, brake = 0;
    Button& accelerator = button_at("Acelerador", {1100, 600}, &gas);
    Button& brake_pedal = button_at("Freio", {200, 600}, &brake);
    start();
    input.pointer_down(1, {1100, 600});
    input.pointer_down(2, {200, 600});
    EXPECT_TRUE(input.held(accelerator));
    EXPECT_TRUE(input.held(brake_pedal));
    EXPECT_EQ(input.interaction().pressed.size(), 2u);
    input.pointer_up(2, {200, 600});
    EXPECT_TRUE(input.held(accelerator));
    EXPECT_FALSE(input.held(brake_pedal));
    tick();
    EXPECT_EQ(brake, 1);
    // The first pointer is still down on the accelerator, and a click counts only on release.
    EXPECT_EQ(gas, 0);
    input.release_all();
    EXPECT_FALSE(input.held(accelerator));
}

// One rule for every way of pressing: the pointer, the button's key and a click from
// code (the headless runner's) reach a button under the same conditions.
TEST_F(UiInputTest, PointerKeyAndClickReachAButtonUnderTheSameConditions)
{
    // Each case spoils a button in one way, or not at all, and says whether a press should still
    // reach it.
    struct Case {
        const char* name;
        void (*spoil)(Button&);
        bool reaches;
    };
    const Case cases[] = {
        {"Pronto", [](Button&) {}, true},
        {"Inativo", [](Button& b) { b.game_object().set_active(false); }, false},
        {"Desligado", [](Button& b) { b.set_enabled(false); }, false},
        {"Travado", [](Button& b) { b.interactable = false; }, false},
        {"Cinza", [](Button& b) { b.game_object().get_component<Image>()->set_enabled(false); }, false},
    };
    const char* ways[] = {"pointer", "key", "click"};
    // One row per case and one column per way of pressing; the 5 and 3 here and in the loops must
    // follow the lengths of the two tables above.
    int clicks[5][3] = {};
    Button* buttons[5][3] = {};
    // Steps of 250 and 200 keep the 200 by 60 buttons apart, and the last centre, (1150, 550),
    // still fits in the window, so no button covers another.
    const auto centre = [](int c, int w) { return Vec2(150.0f + 250.0f * c, 150.0f + 200.0f * w); };
    for (int c = 0; c < 5; ++c)
        for (int w = 0; w < 3; ++w) {
            buttons[c][w] = &button_at(std::string(cases[c].name) + ways[w], centre(c, w), &clicks[c][w]);
            // Gives each button a letter of its own, from "a" for the first to "o" (4 * 3 + 2 = 14
            // further on) for the last, so a key press can reach one button only.
            buttons[c][w]->key = std::string(1, static_cast<char>('a' + c * 3 + w));
        }
    start();
    // Spoiled after start(), so the buttons were live first, and the tick that follows runs before
    // any press is sent.
    for (int c = 0; c < 5; ++c)
        for (int w = 0; w < 3; ++w)
            cases[c].spoil(*buttons[c][w]);
    tick();
    for (int c = 0; c < 5; ++c) {
        click(centre(c, 0));
        world.keyboard().press(buttons[c][1]->key);
        // The queued call runs later, during the tick, so it holds a Ref and asks again for the
        // button instead of keeping a bare pointer.
        Ref<Button> code(*buttons[c][2]);
        world.queue_input([code] {
            if (Button* b = code.get())
                b->click();
        });
    }
    tick();
    for (int c = 0; c < 5; ++c)
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(clicks[c][w], cases[c].reaches ? 1 : 0) << cases[c].name << " by " << ways[w];
}

}

