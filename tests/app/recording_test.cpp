// A session played in an off-screen window, recorded as `avenida play --record`
// records it, replays headless: twice the same dump, and the recorded state at its end.
#include "app/game_session.h"
#include "app/session_recorder.h"
#include "app/session_state.h"
#include "engine/app/game_window.h"
#include "engine/platform/preference_store.h"
#include "engine/ui/rect_layout.h"
#include "engine/render/opengl/renderer.h"
#include "tests/support/runner.h"
#include "tests/support/virtual_controller.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace av;
using namespace av::test;

namespace {

// The macro must expand to a string literal, because the path is built by joining adjacent
// literals.
const std::string town = AVENIDA_TEST_APP_DIR "/cidade_demo.json";

// The game in an off-screen window, with SDL's events pushed as a player makes them.
class PlayedWindow {
public:
    explicit PlayedWindow(const SessionOptions& options) : game(options), window(game.world()) {}

    // The events queued before a call are taken up by its first frame. The counter runs on between
    // calls, so every third frame of the whole session lasts 1/30 s however the calls divide it.
    void frames(int n)
    {
        // A frame rate that wanders, as a busy machine's does.
        for (int i = 0; i < n; ++i)
            window.frame(++m_frame % 3 == 0 ? 1.0f / 30.0f : 1.0f / 60.0f);
    }
    void key(Uint32 type, SDL_Keycode sym)
    {
        // Zeroed first, so the event fields not set here, such as the window id and the modifiers,
        // are 0.
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
    }
    // A press and a release at the middle of the object's button, where the player sees it.
    void click(const std::string& path)
    {
        // Measured at each click, so the point is still right after the window has changed size.
        const DrawableSize size = window.window().drawable_size();
        const auto elements = layout_ui(game.world(), static_cast<float>(size.width), static_cast<float>(size.height));
        GameObject* o = nullptr;
        game.world().for_each_object([&](GameObject& x) {
            if (!o && x.path() == path)
                o = &x;
        });
        // Null both when no object has the path and when the object has no place in the layout.
        const UiElement* element = o ? find_element(elements, *o) : nullptr;
        // A failure here returns from click only; the calling test goes on without the click.
        ASSERT_TRUE(element) << path;
        // Both events are queued before the next frame runs, so press and release arrive in the
        // same frame.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<Sint32>(element->rect.center().x);
            e.button.y = static_cast<Sint32>(element->rect.center().y);
            SDL_PushEvent(&e);
        }
    }

    // Declared before the window, whose constructor takes this session's world; in the other order
    // it would use a session not yet built. The window is also destroyed first.
    GameSession game;
    GameWindow window;

private:
    int m_frame = 0;
};

TEST(Recording, AWindowsSessionOfClicksKeysAResizeAndAControllerReplaysHeadlessToItsState)
{
    TempDir dir;
    const auto file = dir.path / "sessao.jsonl", saved = dir.path / "f9.jsonl";
    SessionOptions options;
    options.prefs = dir.path / "janela.db";
    options.log_file = dir.path / "janela.log";
    options.seed = 11;
    options.seeded = true;
    PreferenceStore(*options.prefs).set_float("Dinheiro", 50000.0f); // the player's savings, which the replay starts from
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); // the off-screen window never has the focus
    // Kept outside the block, so the two states can be compared after the session and its window
    // are gone.
    Json played_start, played_end;
    {
        PlayedWindow p(options);
        std::string error;
        if (!p.window.open(WindowOptions::hidden(640, 360), error))
            GTEST_SKIP() << "no OpenGL 3.3 context: " << error;
        // The seed repeats options.seed, since a replay takes its seed from the recording. The
        // preferences are read before the town loads, so they hold the 50000 saved above.
        SessionRecorder recorder({town, 11, {640, 360}, false, p.game.preferences().entries()});
        ASSERT_TRUE(p.game.scenes().load_now(town).empty());
        ASSERT_TRUE(recorder.write_to(file, error)) << error;
        // The callback saves the recording so far to a second file. F9 sets it off below, and that
        // file gets a replay of its own at the end.
        recorder.attach_to(p.window, p.game.world(), [&] {
            std::string failed;
            EXPECT_TRUE(recorder.save(saved, p.game.world(), failed)) << failed;
        });
        p.frames(3);
        p.click("Garagem/Começar");
        p.frames(30);
        played_start = session_state(p.game.world());
        // No release follows until after the tap of "a", so the car drives for 91 frames with this
        // key down.
        p.key(SDL_KEYDOWN, SDLK_w);
        p.frames(90);
        p.key(SDL_KEYDOWN, SDLK_a); // a tap between two frames
        p.key(SDL_KEYUP, SDLK_a);
        p.frames(1);
        p.key(SDL_KEYUP, SDLK_w);
        p.key(SDL_KEYDOWN, SDLK_F9); // the session so far, saved as a recording of its own
        p.frames(1);
        p.key(SDL_KEYUP, SDLK_F9);
        SDL_SetWindowSize(p.window.window().handle(), 800, 450);
        p.frames(5);
        VirtualController pad;
        ASSERT_TRUE(pad) << SDL_GetError();
        // One frame between plugging the controller in and moving its axes, so its arrival is
        // handled before its input.
        p.frames(1);
        // Both axes keep their values until the unplugging: about 0.61 of the full 32767 for the
        // stick and 0.92 for the trigger.
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 20000);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
        p.frames(60);
        pad.button(SDL_CONTROLLER_BUTTON_A, true);
        p.frames(20);
        // Pulled out with the button and both axes still engaged; 30 more frames record what
        // follows from that.
        pad.unplug();
        p.frames(30);
        // No frame may run between this and the next line, or the state in the recording and
        // played_end would belong to different moments.
        recorder.finish(p.game.world());
        played_end = session_state(p.game.world());
    }
    EXPECT_EQ(played_start["balance"], 50000);
    ASSERT_TRUE(played_end["car"].is_object()) << played_end.dump();
    // Index 2 is z. The absolute value accepts a drive in either direction along it.
    EXPECT_GT(std::abs(played_end["car"]["position"][2].get<float>() - played_start["car"]["position"][2].get<float>()), 3.0f)
        << "the car was driven";
    const std::string recording = read_file(file);
    // No space key is pushed in this test, so its line has to come from the controller's A button.
    // The last entry is one of the 1/30 s frames.
    for (const char* line : {"\"resize\":[800,450]", "\"gamepad\":\"steer\"", "\"key_down\":\"space\"", "\"pointer_down\":",
                             "\"dt\":0.03333333"})
        EXPECT_NE(recording.find(line), std::string::npos) << line << "\n" << recording;

    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
        const auto dump = dir.path / ("d" + std::to_string(i) + ".json");
        // The "-" stands where a scene would: the replay takes the scene from the recording. Exit
        // code 0 also means that the recorded states were met, as a divergence gives another code.
        const RunResult r = run_avenida("run - --script " + file.string() + " --log " + (dir.path / "replay.log").string() +
                                        " --dump " + dump.string());
        ASSERT_EQ(r.exit_code, 0) << r.output;
        dumps[i] = read_file(dump);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    const RunResult f9 = run_avenida("run - --script " + saved.string() + " --log " + (dir.path / "replay.log").string() +
                                     " --dump " + (dir.path / "f9.json").string());
    EXPECT_EQ(f9.exit_code, 0) << f9.output;
    // 3 + 30 + 90 + 1 + 1 = 125, so a change to any count of frames before F9 changes this number.
    EXPECT_EQ(Dump::last_of(dir.path / "f9.json").state["frame"], 125) << "to the frame F9 went down in";
    // The 125 frames up to F9, then 5 + 1 + 60 + 20 + 30.
    EXPECT_EQ(Dump::last_of(dir.path / "d0.json").state["frame"], 241) << "to the recording's last frame";
    EXPECT_NE(recording.rfind("{\"frame\":241,\"state\":"), std::string::npos) << "its state at the end, which the replay met";
}

}
