// The order the interface's runs are drawn in: as few changes of state as the
// overlaps allow, and never a run drawn before an earlier one that it overlaps.
#include "engine/render/opengl/ui_runs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace av;

namespace {

// How many times the state changes along the order, and whether every pair of
// overlapping runs is drawn in the order painted.
struct Drawn {
    int calls = 0;
    bool keeps_overlaps = true;
};

Drawn drawn(const std::vector<UiRun>& runs)
{
    const std::vector<std::uint32_t> order = ui_draw_order(runs);
    Drawn d;
    std::vector<std::size_t> place(runs.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        place[order[k]] = k;
        d.calls += k == 0 || runs[order[k]].state != runs[order[k - 1]].state;
    }
    for (std::size_t i = 0; i < runs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (runs[i].area.overlaps(runs[j].area) && place[j] > place[i])
                d.keeps_overlaps = false;
    std::vector<std::uint32_t> each(order);
    std::sort(each.begin(), each.end());
    for (std::size_t k = 0; k < each.size(); ++k)
        EXPECT_EQ(each[k], k) << "every run drawn once";
    return d;
}

constexpr std::uint32_t plain = 0, glyphs = 1, boxes = 2;

UiArea at(float x, float y, float w = 10.0f, float h = 10.0f) { return {x, y, x + w, y + h}; }

}

TEST(UiDrawOrder, RunsThatDrawAlikeJoinUnlessWhatTheyOverlapComesBetween)
{
    struct Case {
        const char* what;
        std::vector<UiRun> runs;
        int calls;
    };
    const Case cases[] = {
        {"buttons side by side, each with its label: the faces, then the labels",
         {{boxes, at(0, 0)}, {glyphs, at(2, 2, 5, 5)}, {boxes, at(20, 0)}, {glyphs, at(22, 2, 5, 5)}, {boxes, at(40, 0)},
          {glyphs, at(42, 2, 5, 5)}},
         2},
        {"a panel, a button on it, a label on the button, a second panel apart",
         {{plain, at(0, 0, 100, 100)}, {boxes, at(10, 10)}, {glyphs, at(12, 12, 4, 4)}, {plain, at(200, 0)}},
         3},
        {"a fill over a button over a fill: each in its turn",
         {{plain, at(0, 0)}, {boxes, at(2, 2)}, {plain, at(4, 4)}},
         3},
        {"runs that only touch at an edge do not overlap",
         {{boxes, at(0, 0)}, {plain, at(10, 0)}, {boxes, at(20, 0)}},
         2},
        {"one alike with an overlapped run joins it later on",
         {{plain, at(0, 0)}, {glyphs, at(0, 0)}, {plain, at(50, 50)}, {glyphs, at(50, 50)}, {plain, at(0, 0)}},
         3},
    };
    for (const Case& c : cases) {
        const Drawn d = drawn(c.runs);
        EXPECT_EQ(d.calls, c.calls) << c.what;
        EXPECT_TRUE(d.keeps_overlaps) << c.what;
    }
}

// Many runs of a few states scattered over a small screen, so that most overlap.
TEST(UiDrawOrder, NoRunIsDrawnBeforeAnEarlierOneItOverlaps)
{
    std::vector<UiRun> runs;
    unsigned seed = 7;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 300; ++i)
        runs.push_back({next() % 4, at(static_cast<float>(next() % 200), static_cast<float>(next() % 100),
                                       static_cast<float>(1 + next() % 30), static_cast<float>(1 + next() % 30))});
    const Drawn d = drawn(runs);
    EXPECT_TRUE(d.keeps_overlaps);
    EXPECT_LT(d.calls, 300);
}
