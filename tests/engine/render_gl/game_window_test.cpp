// The windowed game's frame: SDL's events into the keyboard and the interface, the
// world's frame, the picture. Off screen, with events pushed as SDL would.
#include "engine/app/game_window.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle_input.h"
#include "tests/support/virtual_controller.h"
#include "tests/support/world_fixture.h"

#include <SDL.h>

using namespace av;
using namespace av::test;

namespace {

// Reads the keyboard in its frame tick, as the game's components do.
class KeyProbe : public Component {
    AV_COMPONENT(KeyProbe)
public:
    // Set before the probe goes live, so its first update already polls them.
    std::vector<std::string> names;
    // Grows from frame to frame until frame_keys clears it. Within a frame the keys stand in the
    // order of names, not in the order they were pressed.
    std::vector<std::string> went_down;
    void update() override
    {
        for (const std::string& n : names)
            if (keyboard().key_down(n))
                went_down.push_back(n);
    }
};

// A test builds its objects, pushes events to SDL's queue and calls game.frame, which reads them
// and then updates the world. What an event did can therefore be checked only after the next
// frame.
class GameWindowTest : public WorldTest {
protected:
    void SetUp() override
    {
        std::string error;
        if (!game.open(WindowOptions::hidden(640, 360), error))
            GTEST_SKIP() << "no OpenGL 3.3 context: " << error;
        // The queue belongs to the whole process: without this, events left by an earlier test, or
        // by opening the window, would reach the first frame.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // SDL copies the event into its queue, so the address of a parameter will do, and a caller may
    // change its own event and push it again.
    static void push(SDL_Event e) { SDL_PushEvent(&e); }
    // The scancode stays zero, so the key can be told only by its keycode.
    static SDL_Event key(Uint32 type, SDL_Keycode sym)
    {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        return e;
    }
    // The position is in window pixels from the top left. The state stays zero for a press too, so
    // only the type tells press from release.
    static SDL_Event mouse(Uint32 type, Vec2 at)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(at.x);
        e.button.y = static_cast<Sint32>(at.y);
        return e;
    }
    static SDL_Event text(const char* typed)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // Cuts the text to the event's fixed array and always ends it with a zero.
        SDL_strlcpy(e.text.text, typed, sizeof e.text.text);
        return e;
    }
    // A button in the middle of the window.
    Button& button(int* clicks)
    {
        GameObject& canvas = make("Canvas");
        canvas.layer = 5;
        GameObject& o = make("Botao", &canvas);
        // No anchors are given. In a 640 x 360 window the canvas scale is 0.5, so 300 x 100 covers
        // 150 x 50 pixels around (320, 180): x from 245 to 395, y from 155 to 205.
        o.add_component<RectLayout>().size = Vec2(300, 100);
        o.add_component<Image>();
        Button& b = o.add_component<Button>();
        // The listener keeps the caller's pointer, so the counter has to outlive the last frame
        // that can click.
        b.on_click.add_listener(b, "click", [clicks] { ++*clicks; });
        live(canvas);
        return b;
    }

    KeyProbe& probe(std::vector<std::string> names)
    {
        GameObject& o = make("Sonda");
        KeyProbe& p = o.add_component<KeyProbe>();
        p.names = std::move(names);
        live(o);
        return p;
    }
    // The keys that went down in the next frame.
    std::vector<std::string> frame_keys(KeyProbe& p)
    {
        // Cleared first, so the result holds this one frame's keys and none from before.
        p.went_down.clear();
        game.frame(1.0f / 60.0f);
        return p.went_down;
    }

    // The world comes from the base class, so it is built before the window that refers to it and
    // destroyed after.
    GameWindow game{world};
};

TEST_F(GameWindowTest, KeysReachTheKeyboardByName)
{
    struct Case {
        SDL_Keycode sym;
        const char* name;
    };
    const Case cases[] = {{SDLK_w, "w"}, {SDLK_SPACE, "space"}, {SDLK_LEFT, "left"}, {SDLK_ESCAPE, "escape"},
                          {SDLK_RETURN, "return"}, {SDLK_LSHIFT, "left shift"}, {SDLK_KP_8, "[8]"}};
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.name);
    KeyProbe& p = probe(names);
    // One key at a time, while the probe watches all the names: an exact match also shows that no
    // other name went down with it. No release is pushed before the held check, so the key must
    // stay down past its frame.
    for (const Case& c : cases) {
        push(key(SDL_KEYDOWN, c.sym));
        EXPECT_EQ(frame_keys(p), std::vector<std::string>{c.name});
        EXPECT_TRUE(world.keyboard().key(c.name)) << c.name << " is held";
        push(key(SDL_KEYUP, c.sym));
        game.frame(1.0f / 60.0f);
        EXPECT_FALSE(world.keyboard().key(c.name)) << c.name;
    }
}

TEST_F(GameWindowTest, AMouseClickAndATouchAtTheButtonReachIt)
{
    int clicks = 0;
    button(&clicks);
    // Press and release arrive in the same frame, so a click must come from the events in turn;
    // looking at the button's state once a frame would miss it.
    push(mouse(SDL_MOUSEBUTTONDOWN, {320, 180}));
    push(mouse(SDL_MOUSEBUTTONUP, {320, 180}));
    game.frame(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);
    // (20, 20) lies outside the button's 245 to 395 by 155 to 205, so the count stays at 1.
    push(mouse(SDL_MOUSEBUTTONDOWN, {20, 20}));
    push(mouse(SDL_MOUSEBUTTONUP, {20, 20}));
    game.frame(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    // SDL gives touches as fractions of the window: 0.5 of 640 x 360 is (320, 180), the button's
    // middle.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    push(finger);
    finger.type = SDL_FINGERUP;
    push(finger);
    game.frame(1.0f / 60.0f);
    EXPECT_EQ(clicks, 2);
}

TEST_F(GameWindowTest, AnOnScreenPedalIsHeldWhileAPointerOrAFingerHoldsIt)
{
    int clicks = 0;
    Button& b = button(&clicks);
    HoldButton& pedal = b.game_object().add_component<HoldButton>();
    // Press and release go in separate frames here, unlike a click: pressed() is read between
    // frames, and both in one would leave nothing to see.
    push(mouse(SDL_MOUSEBUTTONDOWN, {320, 180}));
    game.frame(1.0f / 60.0f);
    EXPECT_TRUE(pedal.pressed());
    push(mouse(SDL_MOUSEBUTTONUP, {320, 180}));
    game.frame(1.0f / 60.0f);
    EXPECT_FALSE(pedal.pressed());
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    push(finger);
    game.frame(1.0f / 60.0f);
    EXPECT_TRUE(pedal.pressed());
    finger.type = SDL_FINGERUP;
    push(finger);
    game.frame(1.0f / 60.0f);
    EXPECT_FALSE(pedal.pressed());
}

// Not on the fixture, which opens its window at 640 x 360. Only visibility and the driver are
// changed in the options, so the size and the resizing come from their defaults.
TEST(GameWindowDefaults, TheGameOpensInAResizableWindowOf1280By720)
{
    World world;
    GameWindow game(world);
    WindowOptions options;
    options.visible = false;
    options.offscreen = true;
    std::string error;
    if (!game.open(options, error))
        GTEST_SKIP() << "no OpenGL 3.3 context: " << error;
    const DrawableSize size = game.window().window_size();
    EXPECT_EQ(size.width, 1280);
    EXPECT_EQ(size.height, 720);
    EXPECT_TRUE(SDL_GetWindowFlags(game.window().handle()) & SDL_WINDOW_RESIZABLE);
}

TEST_F(GameWindowTest, WhileAFieldHasTheKeyboardLettersAreTextNotKeys)
{
    GameObject& canvas = make("Canvas");
    canvas.layer = 5;
    GameObject& o = make("Url", &canvas);
    o.add_component<RectLayout>().size = Vec2(600, 80);
    InputField& field = o.add_component<InputField>();
    live(canvas);
    KeyProbe& p = probe({"e", "escape"});
    // The click gives the field the keyboard, and needs a frame of its own before any letter is
    // typed.
    push(mouse(SDL_MOUSEBUTTONDOWN, {320, 180}));
    push(mouse(SDL_MOUSEBUTTONUP, {320, 180}));
    game.frame(1.0f / 60.0f);
    push(key(SDL_KEYDOWN, SDLK_e));
    // The text differs from the key's letter on purpose: "é" in the field can only have come from
    // the text event, not from the key.
    push(text("é"));
    push(key(SDL_KEYUP, SDLK_e));
    EXPECT_TRUE(frame_keys(p).empty());
    EXPECT_EQ(field.text, "é");
    push(key(SDL_KEYDOWN, SDLK_ESCAPE)); // lets the field go, and only that
    EXPECT_TRUE(frame_keys(p).empty());
    push(key(SDL_KEYUP, SDLK_ESCAPE));
    // With the field let go the same key reaches the probe again. No text event goes with it, so
    // the field must still hold "é".
    push(key(SDL_KEYDOWN, SDLK_e));
    EXPECT_EQ(frame_keys(p), std::vector<std::string>{"e"});
    EXPECT_EQ(field.text, "é");
}

TEST_F(GameWindowTest, ClosingTheWindowEndsTheLoop)
{
    EXPECT_TRUE(game.frame(1.0f / 60.0f));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // The frame that reads the quit event already returns false; closed() then keeps the answer
    // for later.
    EXPECT_FALSE(game.frame(1.0f / 60.0f));
    EXPECT_TRUE(game.closed());
}

TEST_F(GameWindowTest, AControllerPluggedInDrivesItsButtonsAreKeysAndUnpluggingLetsGo)
{
    // A player's controller drives only the window in front; this one has no focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    KeyProbe& p = probe({"space", "q", "e", "escape"});
    VirtualController pad;
    ASSERT_TRUE(pad) << SDL_GetError();
    // The controller is noticed only when a frame reads SDL's events, so one must pass before it
    // counts as connected.
    game.frame(1.0f / 60.0f);
    ASSERT_EQ(game.gamepads().connected(), 1u);
    // The axis runs from -32768 to 32767, so the two ends have different sizes, yet each must give
    // exactly 1 in magnitude.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768 + 2000); // a trigger's range starts at -32768: in its dead zone
    for (auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                   SDL_CONTROLLER_BUTTON_START})
        pad.button(b, true);
    game.frame(1.0f / 60.0f);
    EXPECT_EQ(world.gamepad().steer, -1.0f);
    EXPECT_EQ(world.gamepad().throttle, 1.0f);
    EXPECT_EQ(world.gamepad().brake, 0.0f);
    std::vector<std::string> down = p.went_down;
    // The probe lists keys in its own order (space, q, e, escape), hence the sort. The comparison
    // shows that the four buttons give these four keys, not which gives which.
    std::sort(down.begin(), down.end());
    EXPECT_EQ(down, (std::vector<std::string>{"e", "escape", "q", "space"}));
    EXPECT_TRUE(world.keyboard().key("space"));

    // The buttons are still down when the controller goes, and no release is pushed for them: the
    // keys must be let go because it left.
    pad.unplug();
    game.frame(1.0f / 60.0f);
    EXPECT_EQ(game.gamepads().connected(), 0u);
    EXPECT_EQ(world.gamepad(), Gamepad{});
    for (const char* k : {"space", "q", "e", "escape"})
        EXPECT_FALSE(world.keyboard().key(k)) << k;
}

}
