/*
 * Checks how sliders, images, buttons and text fields keep their values and answer input. Each
 * test adds one widget to an object the fixture has already passed to live(), then changes it
 * through its public members and reads back the result. Only the key test runs frames, since a
 * button's key takes effect as the world ticks.
 */
#include "engine/ui/widgets.h"
#include "tests/support/world_fixture.h"

#include <cmath>

using namespace av;
using namespace av::test;

namespace {

class WidgetsTest : public WorldTest {
protected:
    GameObject& object = make("HUD");
    WidgetsTest() { live(object); }
};

TEST_F(WidgetsTest, ASliderValueStaysInItsRangeAlsoWhenTheRangeMoves)
{
    auto& slider = object.add_component<Slider>();
    std::vector<float> heard;
    slider.add_listener(slider, "ouvir", [&](float v) { heard.push_back(v); });
    slider.set_max_value(0.5f);
    slider.set_min_value(-0.5f);
    slider.set_value(2.0f);
    EXPECT_EQ(slider.value(), 0.5f);
    slider.set_max_value(0.2f);
    EXPECT_EQ(slider.value(), 0.2f);
    slider.set_min_value(-1.0f);
    slider.set_value(-3.0f);
    EXPECT_EQ(slider.value(), -1.0f);
    slider.set_min_value(0.3f); // a range turned around still holds the value between its ends
    EXPECT_EQ(slider.value(), 0.2f);
    // The minimum is 0.3 and the maximum 0.2 by now, so a result of 0.3 tells the minimum apart
    // from the lower end.
    slider.set_value(std::nanf(""));
    EXPECT_EQ(slider.value(), 0.3f) << "not a number reads as the minimum";
    // Setting the maximum to 0.5 and the minimum to -0.5 and -1 left the value alone, so those
    // calls add no entry.
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 0.2f, -1.0f, 0.2f, 0.3f})) << "listeners hear changes only";
}

TEST_F(WidgetsTest, AnImageFillAmountStaysWithinZeroAndOne)
{
    auto& image = object.add_component<Image>();
    for (auto [given, kept] : std::vector<std::pair<float, float>>{{0.25f, 0.25f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}}) {
        image.set_fill_amount(given);
        EXPECT_EQ(image.fill_amount(), kept) << given;
    }
}

TEST_F(WidgetsTest, AButtonCallsItsListenersInOrderOnlyWhileItCanBeClicked)
{
    auto& button = object.add_component<Button>();
    std::vector<int> order;
    button.on_click.add_listener(button, "um", [&] { order.push_back(1); });
    button.on_click.add_listener(button, "dois", [&] { order.push_back(2); });
    EXPECT_TRUE(button.click());
    button.interactable = false;
    EXPECT_FALSE(button.click());
    button.interactable = true;
    // Interactable again, so being disabled is the one cause left for this refusal.
    button.set_enabled(false);
    EXPECT_FALSE(button.click());
    // One pass of both listeners: a refused click that still called them would have appended more
    // numbers.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(WidgetsTest, AButtonsKeyClicksItOnceAsItGoesDownWhileTheButtonCanBeClicked)
{
    auto& button = object.add_component<Button>();
    button.key = "escape";
    int clicks = 0;
    button.on_click.add_listener(button, "voltar", [&] { ++clicks; });
    tick();
    world.keyboard().press("escape");
    tick(5);
    EXPECT_EQ(clicks, 1) << "held down, the key clicked when it went down only";
    world.keyboard().release("escape");
    // The first letter of "escape", so a match on part of the name would count here.
    world.keyboard().press("e");
    tick();
    EXPECT_EQ(clicks, 1) << "another key";
    world.keyboard().release("e");

    button.interactable = false;
    world.keyboard().press("escape");
    tick();
    world.keyboard().release("escape");
    button.interactable = true;
    object.set_active(false);
    world.keyboard().press("escape");
    tick();
    world.keyboard().release("escape");
    EXPECT_EQ(clicks, 1) << "neither a button that is not interactable nor an inactive one";

    // The key goes down while the button is off, and a click brings the button on at
    // the start of that frame: the key was pressed before the button was there.
    world.keyboard().press("escape");
    world.queue_input([&] { object.set_active(true); });
    tick();
    // Shows that the queued call ran in that tick, so the unchanged count is not owed to a button
    // still off.
    EXPECT_TRUE(object.active_in_hierarchy());
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, AnInputFieldCutsAtItsLimitWithoutSplittingACharacter)
{
    auto& field = object.add_component<InputField>();
    field.character_limit = 4;
    // In UTF-8 the a takes one byte, ç and ã two each: "aç" fills 3 of the 4, and ã would need 5.
    field.type("ação!");
    EXPECT_EQ(field.text, "aç") << "the limit counts bytes and never splits a character";
}

}
