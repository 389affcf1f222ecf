#pragma once
// What the frame loop draws with: the OpenGL renderer in the game, or the null
// renderer, which draws nothing and keeps the headless runner free of GL.
#include "engine/core/world.h"
#include "engine/render/quality_settings.h"

namespace av {

class Renderer : public System {
public:
    // Quality changes that the game left pending take effect at the renderer's next
    // frame, drawn or not.
    void end_frame() override { QualitySettings::apply_pending(); }
    // Draws the world as it stands after its frame, into a window of this size.
    virtual void render(World& world, int width, int height) = 0;
};

class NullRenderer final : public Renderer {
public:
    void render(World&, int, int) override {}
};

}
