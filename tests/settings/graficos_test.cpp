/*
 * Clicks a button bound to the Low, Medium and High operations of Graficos and checks the quality
 * level and shadow setting that result. The fixture keeps one binding for each operation, and
 * click puts the wanted one on the single button before it runs a frame. Sombras, placed on a sun
 * object, competes for the same shadow setting, so the second test checks which of them has the
 * last word in a frame. QualitySettings is global state, which the fixture resets before and after
 * each test.
 */
#include "settings/graficos.h"
#include "settings/sombras.h"
#include "engine/render/quality_settings.h"
#include "engine/ui/widgets.h"
#include "tests/support/world_fixture.h"

using namespace av;
using namespace av::test;

namespace {

class GraficosTest : public WorldTest {
protected:
    GraficosTest()
    {
        QualitySettings::reset();
        GameObject& o = make("Opcoes");
        Graficos& g = o.add_component<Graficos>();
        button = &o.add_component<Button>();
        for (const char* op : {"Low", "Medium", "High"})
            buttons.push_back(ClickBinding{Ref<Component>(g), op, ""});
        live(o);
    }
    ~GraficosTest() override { QualitySettings::reset(); }

    // A click on the button bound to this operation, in the next frame.
    void click(const std::string& operation)
    {
        // The old binding has to go first, or one press would run earlier operations too. A name
        // without a binding leaves the button with nothing to call.
        button->on_click.bindings.clear();
        for (const ClickBinding& b : buttons)
            if (b.operation == operation)
                button->on_click.bindings.push_back(b);
        Button* target = button;
        world.queue_input([target] { target->click(); });
        tick();
    }
    GameObject& sun()
    {
        GameObject& s = make("Sol");
        s.add_component<Sombras>();
        live(s);
        return s;
    }

    Button* button = nullptr;
    std::vector<ClickBinding> buttons;
};

TEST_F(GraficosTest, TheButtonsChooseTheLevelsAndTheirShadows)
{
    click("Medium");
    EXPECT_EQ(QualitySettings::level(), 1);
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::HardOnly);
    click("High");
    click("Low");
    EXPECT_EQ(QualitySettings::level(), 0);
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::Disable);
    EXPECT_FALSE(QualitySettings::expensive_changes_pending()); // applied at once
    EXPECT_EQ(QualitySettings::current().anti_aliasing, QualitySettings::presets()[0].anti_aliasing);
}

TEST_F(GraficosTest, WhileSombrasIsActiveEveryFrameEndsWithAllShadowsAtAnyLevel)
{
    GameObject& s = sun();
    tick(); // its start turns them off and its first frame tick all on, in one frame
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::All);
    click("High");
    click("Low");
    EXPECT_EQ(QualitySettings::level(), 0);
    // Low by itself sets Disable, so All here shows that Sombras acts after the click within the
    // same frame.
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::All);

    // Switched off, it leaves the last setting; the next quality change wins.
    s.set_active(false);
    tick();
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::All);
    click("Low");
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::Disable);
}

}
