/*
 * Holds plain settings whose defaults describe a white directional light without shadows. Enabling
 * or disabling the component reports a change through scene_membership::changed(), while writing a
 * field reports nothing by itself. The two enum_names overloads pair enumerators with their text;
 * their unnamed argument only selects the overload by its type.
 */
#pragma once
// A light source as scene data: what the renderer lights the scene with.
#include "engine/core/object.h"
#include "engine/render/scene_membership.h"

#include <array>
#include <utility>

namespace av {

class Light : public Component {
    AV_COMPONENT(Light)
public:
    void on_enable() override { scene_membership::changed(); }
    void on_disable() override { scene_membership::changed(); }
    enum class Type { Directional, Point, Spot };
    enum class Shadows { None, Hard, Soft };

    Type type = Type::Directional;
    Vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;      // point and spot lights
    float spot_angle = 30.0f; // degrees, spot lights
    Shadows shadows = Shadows::None;
};

constexpr std::array<std::pair<Light::Type, const char*>, 3> enum_names(Light::Type)
{
    return {{{Light::Type::Directional, "Directional"}, {Light::Type::Point, "Point"}, {Light::Type::Spot, "Spot"}}};
}
constexpr std::array<std::pair<Light::Shadows, const char*>, 3> enum_names(Light::Shadows)
{
    return {{{Light::Shadows::None, "None"}, {Light::Shadows::Hard, "Hard"}, {Light::Shadows::Soft, "Soft"}}};
}

}
