#pragma once
// The order the interface's runs of triangles are drawn in. The widgets are painted
// one over another, in the layout's order; drawn in that order, every change of
// program, texture or clip rectangle between them would cost a draw call. A run may
// as well go before earlier ones that it does not overlap, so that runs drawn alike
// join into one call, and the picture is the same.
#include <cstdint>
#include <vector>

namespace av {

// Screen pixels from x0, y0 (inclusive) to x1, y1 (exclusive).
struct UiArea {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool overlaps(const UiArea& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// A run as painted: how it is drawn (runs of the same `state` draw alike in one
// call) and where on the screen it may touch.
struct UiRun {
    std::uint32_t state = 0;
    UiArea area;
};

// The runs' indices in the order to draw them: by layers, each run in the lowest
// layer that keeps it over every earlier run it overlaps (the same layer as one that
// draws alike, which it follows in the painted order, the next one otherwise), and in
// a layer those that draw alike together.
std::vector<std::uint32_t> ui_draw_order(const std::vector<UiRun>& runs);

}
