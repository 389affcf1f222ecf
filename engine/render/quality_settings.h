#pragma once
// The graphics settings that the game switches and the renderer applies: three
// quality levels with their presets, and the shadow setting. They are global to the
// running game and outlive whatever set them. Main thread only.
#include <array>

namespace av {

enum class ShadowSetting {
    Disable = 0,  // no shadows
    HardOnly = 1, // hard shadows only
    All = 2,      // hard and soft shadows
};

struct QualityPreset {
    const char* name;
    float resolution_scale;  // of the window's size
    int shadow_map_size;     // texels a side
    int soft_shadow_lookups; // comparisons of the shadow map a soft shadow takes: 1 (an edge a texel wide) or 4 (three)
    float shadow_distance;   // metres from the camera
    int anti_aliasing;       // samples a pixel: 0 (off), 2, 4, 8
    float draw_distance;     // the camera's far plane, metres
    ShadowSetting shadows;   // what choosing the level sets the shadow setting to
};

class QualitySettings {
public:
    static constexpr int level_count = 3;
    static const std::array<QualityPreset, level_count>& presets();

    static int level();
    // Chooses a level; values outside 0 to 2 are clamped. It also sets the shadow
    // setting to the level's own. The costly changes (anti-aliasing, the shadow map)
    // take effect at once when apply_expensive_changes is true, else when the
    // renderer next calls apply_pending().
    static void set_level(int level, bool apply_expensive_changes = true);
    // The settings in force: the chosen level's, less any expensive change still pending.
    static const QualityPreset& current();
    static bool expensive_changes_pending();
    static void apply_pending();

    static ShadowSetting shadows();
    static void set_shadows(ShadowSetting setting);

    // Bumped by every change, so that a renderer knows when to apply them.
    static unsigned revision();

    // Back to the starting state: level 2, its shadows, nothing pending (tests).
    static void reset();
};

}
