#pragma once

namespace av {

// The clock of the game, as the components see it. All values are seconds of
// scaled time unless the name says otherwise.
struct Time {
    float delta = 0.0f;               // the last frame's duration, scaled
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
