/*
 * Checks the static quality settings: a level selects a preset and a shadow mode, costly parts of
 * a change can be held back until apply_pending(), and a revision number rises when something
 * takes effect.
 */
#include "engine/render/quality_settings.h"

#include <gtest/gtest.h>

using namespace av;

namespace {

class QualitySettingsTest : public ::testing::Test {
protected:
    // The state is static and shared by the tests, so it is reset on both sides of each one.
    QualitySettingsTest() { QualitySettings::reset(); }
    ~QualitySettingsTest() override { QualitySettings::reset(); }
};

TEST_F(QualitySettingsTest, EachLevelBringsItsPresetAndItsShadows)
{
    const ShadowSetting expected[] = {ShadowSetting::Disable, ShadowSetting::HardOnly, ShadowSetting::All};
    // Out of order, so the level moves down as well as up.
    for (int level : {2, 0, 1}) {
        QualitySettings::set_level(level);
        EXPECT_EQ(QualitySettings::level(), level);
        EXPECT_EQ(QualitySettings::shadows(), expected[level]);
        EXPECT_EQ(QualitySettings::current().anti_aliasing, QualitySettings::presets()[level].anti_aliasing);
        EXPECT_FALSE(QualitySettings::expensive_changes_pending());
    }
    // The presets grow from level to level.
    const auto& p = QualitySettings::presets();
    for (int i = 1; i < QualitySettings::level_count; ++i) {
        EXPECT_GT(p[i].shadow_map_size, p[i - 1].shadow_map_size);
        EXPECT_GT(p[i].draw_distance, p[i - 1].draw_distance);
        // Neighbouring presets may share the same anti-aliasing, so equality is allowed here.
        EXPECT_GE(p[i].anti_aliasing, p[i - 1].anti_aliasing);
    }
}

TEST_F(QualitySettingsTest, LevelsOutsideTheRangeAreClamped)
{
    QualitySettings::set_level(-3);
    EXPECT_EQ(QualitySettings::level(), 0);
    QualitySettings::set_level(99);
    // 99 ends at the highest level, as -3 does at the lowest.
    EXPECT_EQ(QualitySettings::level(), 2);
}

TEST_F(QualitySettingsTest, ExpensiveChangesWaitWhenNotAppliedAtOnce)
{
    QualitySettings::set_level(0, false); // from level 2
    EXPECT_EQ(QualitySettings::level(), 0);
    EXPECT_TRUE(QualitySettings::expensive_changes_pending());
    // Anti-aliasing waits at the preset of level 2, while the draw distance is already that of
    // level 0.
    EXPECT_EQ(QualitySettings::current().anti_aliasing, QualitySettings::presets()[2].anti_aliasing);
    EXPECT_EQ(QualitySettings::current().draw_distance, QualitySettings::presets()[0].draw_distance);
    const unsigned before = QualitySettings::revision();
    QualitySettings::apply_pending();
    EXPECT_FALSE(QualitySettings::expensive_changes_pending());
    EXPECT_EQ(QualitySettings::current().anti_aliasing, QualitySettings::presets()[0].anti_aliasing);
    EXPECT_GT(QualitySettings::revision(), before);
}

TEST_F(QualitySettingsTest, TheShadowSettingIsHeldAndOnlyChangesCount)
{
    // Sets a known mode first, so the second identical call is a true repeat and must leave the
    // revision alone.
    QualitySettings::set_shadows(ShadowSetting::HardOnly);
    const unsigned r = QualitySettings::revision();
    QualitySettings::set_shadows(ShadowSetting::HardOnly);
    EXPECT_EQ(QualitySettings::revision(), r);
    EXPECT_EQ(QualitySettings::shadows(), ShadowSetting::HardOnly);
    QualitySettings::set_shadows(ShadowSetting::All);
    EXPECT_GT(QualitySettings::revision(), r);
}

}
