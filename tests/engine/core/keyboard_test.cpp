#include "tests/support/world_fixture.h"

#include <algorithm>
#include <vector>

namespace av::test {
namespace {

// Writes down, at every fixed tick, whether "w" was held.
class KeyWatcher final : public Component {
    AV_COMPONENT(KeyWatcher)
public:
    std::vector<bool> ticks;
    bool in_frame_tick = false;
    void fixed_update() override { ticks.push_back(keyboard().key("w")); }
    void update() override { in_frame_tick = keyboard().key("w"); }
};

class KeyboardTest : public WorldTest {
protected:
    KeyboardTest()
    {
        GameObject& o = make("Olho");
        watcher = &o.add_component<KeyWatcher>();
        live(o);
        frame_seconds = world.time().fixed_delta;
        tick(); // started: fixed ticks from the next frame on, with nothing carried over
        watcher->ticks.clear();
    }
    KeyWatcher* watcher = nullptr;
};

// A frame of 0.1 s runs five ticks of 0.02 s; a key fed for a time into the frame
// reaches the ticks whose middle comes after it (0.01, 0.03... into the frame).
TEST_F(KeyboardTest, AKeyFedForATimeIntoTheFrameReachesTheTicksFromThatTimeOn)
{
    frame_seconds = 0.1f;
    Keyboard& keys = world.keyboard();
    keys.press("w", 0.035);
    keys.release("w", 0.075);
    EXPECT_FALSE(keys.key("w")); // not yet: the frame has not reached it
    tick();
    EXPECT_EQ(watcher->ticks, (std::vector<bool>{false, false, true, true, false}));
    EXPECT_FALSE(watcher->in_frame_tick); // gone up again within the frame

    // Down and up between two ticks: the frame still saw it go down.
    keys.press("w", 0.041);
    keys.release("w", 0.049);
    tick();
    EXPECT_EQ(watcher->ticks.size(), 10u);
    EXPECT_FALSE(watcher->ticks[7]);

    // At the frame's start, and held across frames.
    watcher->ticks.clear();
    keys.press("w");
    EXPECT_TRUE(keys.key("w"));
    tick();
    keys.release("w", 0.005);
    tick();
    EXPECT_EQ(watcher->ticks, (std::vector<bool>{true, true, true, true, true, false, false, false, false, false}));
}

// The same presses and releases at the same times reach the same ticks whatever the
// frame rate, a press that falls between frames included.
TEST_F(KeyboardTest, TheTicksSeeTheSameKeysAtEveryFrameRate)
{
    // Each rate runs one second from a whole second on, so the ticks fall at the same
    // times for every rate.
    tick(49);
    const double press_at = 0.125, release_at = 0.405; // seconds into the second
    std::vector<bool> at_60;
    for (const int fps : {60, 144, 30, 15}) {
        SCOPED_TRACE(fps);
        frame_seconds = 1.0f / static_cast<float>(fps);
        watcher->ticks.clear();
        for (int frame = 0; frame < fps; ++frame) {
            const double from = frame / static_cast<double>(fps), to = (frame + 1) / static_cast<double>(fps);
            if (press_at >= from && press_at < to)
                world.keyboard().press("w", press_at - from);
            if (release_at >= from && release_at < to)
                world.keyboard().release("w", release_at - from);
            tick();
        }
        ASSERT_EQ(watcher->ticks.size(), 50u);
        if (at_60.empty())
            at_60 = watcher->ticks;
        else
            EXPECT_EQ(watcher->ticks, at_60);
    }
    EXPECT_EQ(std::count(at_60.begin(), at_60.end(), true), 14); // 0.28 s of 0.02 s ticks
}

}
}
