#pragma once
// A world for one test, with helpers that drive the clock.
#include "engine/core/log.h"
#include "engine/core/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace av::test {

class WorldTest : public ::testing::Test {
protected:
    WorldTest() { log::clear_captured(); }

    World world;
    float frame_seconds = 1.0f / 60.0f;

    void tick(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            world.frame(frame_seconds);
    }
    // Runs frames until at least `seconds` of game time have passed.
    void advance(float seconds)
    {
        const double end = world.time().since_start + seconds - 1e-9;
        while (world.time().since_start < end)
            world.frame(frame_seconds);
    }
    GameObject& make(const std::string& name, GameObject* parent = nullptr)
    {
        return world.create_object(name, parent);
    }
    // Builds done: wake and enable, as a scene load would.
    void live(GameObject& root) { world.bring_to_life(root); }

    static const std::vector<std::string>& log_lines() { return log::captured(); }
    static bool logged(const std::string& line)
    {
        auto& l = log::captured();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    static std::size_t count_logged(const std::string& line)
    {
        auto& l = log::captured();
        return static_cast<std::size_t>(std::count(l.begin(), l.end(), line));
    }
};

}
