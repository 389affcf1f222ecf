/*
 * Registers the light component and ties six scene-data keys to the members that hold their
 * values.
 */
#include "engine/render/light.h"
#include "engine/scene/registry.h"

using namespace av;
AV_REGISTER(Light, field("light_type", &Light::type), field("color", &Light::color), field("intensity", &Light::intensity),
            field("range", &Light::range), field("spot_angle", &Light::spot_angle), field("shadows", &Light::shadows))
