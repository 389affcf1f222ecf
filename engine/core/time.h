#pragma once

namespace av {

// Waits end when the clock has reached their end. The margin absorbs the rounding of
// frame steps that are not exact in binary (25 frames of 0.02f fall 1e-8 s short of
// 0.5 s), far below anything a player or a scene author can tell apart.
constexpr double time_margin = 1e-5;

// The clock of the game, as the components see it. All values are seconds of
// scaled time unless the name says otherwise.
struct Time {
    float delta = 0.0f;               // the last frame's duration, scaled (inside fixed ticks: fixed_delta)
    float unscaled_delta = 0.0f;
    double since_start = 0.0;         // scaled time since the game started
    float scale = 1.0f;               // 0 pauses
    float fixed_delta = 0.02f;        // the physics step (50 per second)
    float maximum_delta = 1.0f / 3.0f; // a longer frame counts as this long (never below 0.25)
    int max_fixed_steps = 8;          // fixed ticks at most per frame
    unsigned long long frame = 0;     // frames begun since the game started
    bool in_fixed_step = false;
};

}
