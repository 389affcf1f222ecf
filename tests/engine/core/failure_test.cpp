/*
 * Checks that a component's failure stays contained: an update that fails stops at the failing
 * line, is logged with its class, hook and object path, and runs again from the top on the next
 * tick. The fixture puts one Steps on Canvas/Painel, and its counters show how far an update got.
 * Two tests provoke the failure with missing or short references, the third with a throwing click
 * listener.
 */
#include "engine/ui/widgets.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

// Three steps a frame; the second uses a reference the scene may leave empty.
class Steps : public Component {
    AV_COMPONENT(Steps)
public:
    Ref<Text> label;
    Array<Ref<GameObject>> lamps;
    int first = 0, third = 0;
    void update() override
    {
        ++first;
        label->text = "ok";
        lamps[1]->set_active(true);
        ++third;
    }
};

class FailureTest : public WorldTest {
protected:
    GameObject& object = make("Canvas");
    GameObject& child = make("Painel", &object);
    Steps& steps = child.add_component<Steps>();
    // Members are built in declaration order, child needing object and steps needing child, so the
    // tree is complete before it goes live.
    FailureTest() { live(object); }
};

TEST_F(FailureTest, EarlierStepsStayDoneTheFailureIsLoggedAndTheNextTickRetries)
{
    tick(2);
    EXPECT_EQ(steps.first, 2);
    EXPECT_EQ(steps.third, 0);
    EXPECT_EQ(count_logged("Steps.update failed: missing Text reference (Canvas/Painel)"), 2u);

    steps.label.reset(&child.add_component<Text>());
    tick();
    EXPECT_EQ(child.get_component<Text>()->text, "ok");
    // With the label set, update now gets as far as lamps[1] and stops there, still short of the
    // third counter.
    EXPECT_TRUE(logged("Steps.update failed: index 1 is outside an array of 0 (Canvas/Painel)"));

    GameObject& lamp = make("lamp");
    live(lamp);
    lamp.set_active(false);
    steps.lamps = {Ref<GameObject>(lamp), Ref<GameObject>(lamp)};
    tick();
    EXPECT_EQ(steps.third, 1);
    EXPECT_TRUE(lamp.active_self());
}

TEST_F(FailureTest, AReferenceToADestroyedObjectReadsAsMissing)
{
    GameObject& lamp = make("lamp");
    live(lamp);
    steps.label.reset(&child.add_component<Text>());
    steps.lamps = {Ref<GameObject>(lamp), Ref<GameObject>(lamp)};
    world.destroy(lamp);
    // A destroy waits for the end of a frame, so the second tick is the one sure to find the lamp
    // gone.
    tick(2);
    EXPECT_FALSE(steps.lamps[0]);
    EXPECT_TRUE(logged("Steps.update failed: missing GameObject reference (Canvas/Painel)"));
}

TEST_F(FailureTest, AFailingClickListenerDoesNotStopTheOthers)
{
    GameObject& b = make("Botao");
    auto& button = b.add_component<Button>();
    live(b);
    int reached = 0;
    // The listener is registered under steps, so the failure is logged with that component's class
    // and path, not the button's.
    button.on_click.add_listener(steps, "Primeiro", [] { fail("broken"); });
    button.on_click.add_listener(steps, "Segundo", [&] { ++reached; });
    EXPECT_TRUE(button.click());
    EXPECT_EQ(reached, 1);
    EXPECT_TRUE(logged("Steps.Primeiro failed: broken (Canvas/Painel)"));
    b.set_active(false);
    EXPECT_FALSE(button.click()) << "an inactive button takes no clicks";
    EXPECT_EQ(reached, 1);
}

}
