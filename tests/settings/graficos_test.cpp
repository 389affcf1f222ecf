#include "settings/graficos.h"
#include "settings/sombras.h"
#include "engine/render/quality_settings.h"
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
        graficos = &o.add_component<Graficos>();
        live(o);
    }
    ~GraficosTest() override { QualitySettings::reset(); }

    // A click in the next frame, as the player's would be.
    void click(void (Graficos::*op)())
    {
        world.queue_input([this, op] { (graficos->*op)(); });
        tick();
    }
    GameObject& sun()
    {
        GameObject& s = make("Sol");
        s.add_component<Sombras>();
        live(s);
        return s;
    }

    Graficos* graficos = nullptr;
};

TEST_F(GraficosTest, TheButtonsChooseTheLevelsAndTheirShadows)
{
    click(&Graficos::Medium);
    EXPECT_EQ(QualitySettings::level(), 1);
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::HardOnly);
    click(&Graficos::High);
    click(&Graficos::Low);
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
    click(&Graficos::High);
    click(&Graficos::Low);
    EXPECT_EQ(QualitySettings::level(), 0);
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::All);

    // Switched off, it leaves the last setting; the next quality change wins.
    s.set_active(false);
    tick();
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::All);
    click(&Graficos::Low);
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::Disable);
}

}
