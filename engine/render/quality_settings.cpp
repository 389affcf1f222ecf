/*
 * Keeps one set of graphics settings for the whole process, made on first use. Choosing a level
 * copies its preset into the settings in force, holding back the costly parts on request until
 * apply_pending() copies the whole preset. The shadow setting is kept apart, so it can change
 * without a change of level.
 */
#include "engine/render/quality_settings.h"
#include "engine/scene/registry.h"

#include <algorithm>

namespace av {

namespace {

constexpr std::array<QualityPreset, QualitySettings::level_count> preset_table{{
    {"Low", 0.75f, 512, 1, 25.0f, 0, 250.0f, ShadowSetting::Disable},
    {"Medium", 1.0f, 1024, 4, 60.0f, 2, 500.0f, ShadowSetting::HardOnly},
    {"High", 1.0f, 2048, 4, 120.0f, 4, 1000.0f, ShadowSetting::All},
}};

struct State {
    int level = 2;
    QualityPreset in_force = preset_table[2];
    bool pending = false;
    // set_shadows() changes this field and leaves in_force.shadows at the preset's value.
    ShadowSetting shadows = preset_table[2].shadows;
    unsigned revision = 0;
};

State& state()
{
    static State s;
    return s;
}

}

const std::array<QualityPreset, QualitySettings::level_count>& QualitySettings::presets() { return preset_table; }

int QualitySettings::level() { return state().level; }

void QualitySettings::set_level(int level, bool apply_expensive_changes)
{
    State& s = state();
    s.level = std::clamp(level, 0, level_count - 1);
    const QualityPreset& chosen = preset_table[static_cast<std::size_t>(s.level)];
    const QualityPreset before = s.in_force;
    s.in_force = chosen;
    // From High to Low without them, the resolution scale drops to 0.75 at once while the 4
    // samples and the 2048 shadow map stay. Choosing High again then leaves nothing pending, since
    // the comparison below finds both equal.
    if (!apply_expensive_changes) {
        s.in_force.anti_aliasing = before.anti_aliasing;
        s.in_force.shadow_map_size = before.shadow_map_size;
    }
    s.pending = s.in_force.anti_aliasing != chosen.anti_aliasing || s.in_force.shadow_map_size != chosen.shadow_map_size;
    s.shadows = chosen.shadows;
    ++s.revision;
}

const QualityPreset& QualitySettings::current() { return state().in_force; }

bool QualitySettings::expensive_changes_pending() { return state().pending; }

void QualitySettings::apply_pending()
{
    State& s = state();
    if (!s.pending)
        return;
    s.in_force = preset_table[static_cast<std::size_t>(s.level)];
    s.pending = false;
    ++s.revision;
}

ShadowSetting QualitySettings::shadows() { return state().shadows; }

void QualitySettings::set_shadows(ShadowSetting setting)
{
    State& s = state();
    if (s.shadows != setting) // written every frame by the game; only a change counts
        ++s.revision;
    s.shadows = setting;
}

unsigned QualitySettings::revision() { return state().revision; }

// The revision goes back to 0 too.
void QualitySettings::reset() { state() = State{}; }

}

// The state dump shows the settings beside the game's class-wide values.
namespace {
// The constant exists for its initialiser, which registers both values during static
// initialisation.
[[maybe_unused]] const bool quality_in_dump = [] {
    av::registry::add_class_value({"QualitySettings.level", [] { return av::Json(av::QualitySettings::level()); }});
    av::registry::add_class_value(
        {"QualitySettings.shadows", [] { return av::Json(static_cast<int>(av::QualitySettings::shadows())); }});
    return true;
}();
}
