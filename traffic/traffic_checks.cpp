// The traffic's content checks for `avenida check`: scene data that loads but
// leaves cars stuck, never removed, or braking where they should not.
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/content_checks.h"
#include "traffic/ai_controller.h"
#include "traffic/ai_instantiate.h"
#include "traffic/ai_otimization.h"
#include "traffic/ai_vehicle.h"
#include "traffic/ai_waypoint.h"
#include "traffic/multa.h"
#include "traffic/traffic_lights.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Whether a world point lies inside a solid collider's shape.
bool contains(const av::Collider& c, const av::Vec3& point)
{
    // Each shape is tested in the space that suits its scaling: the box in local space, the sphere
    // and capsule in world space with scaled radii. Points exactly on the surface count as inside.
    const av::Transform& t = c.transform();
    const av::detail::ShapeParams shape = c.shape_params();
    // Absolute values, so that a mirrored object with a negative scale still gets positive radii
    // and lengths below.
    const av::Vec3 scale = glm::abs(t.lossy_scale());
    switch (shape.kind) {
    case av::detail::ShapeKind::Box: {
        // The inverse transform already removes the scale, so the half size stays unscaled. With
        // size 2 and scale 3 on an axis, a point 2.5 from the centre becomes 0.83 locally, which
        // is within 1.
        const av::Vec3 local = t.inverse_transform_point(point) - c.center();
        const av::Vec3 half = shape.size * 0.5f;
        return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
    }
    case av::detail::ShapeKind::Sphere: {
        // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 with
        // scale (1, 2, 1) gives 1.
        const float radius = shape.radius * std::max({scale.x, scale.y, scale.z});
        return av::distance(t.transform_point(c.center()), point) <= radius;
    }
    case av::detail::ShapeKind::Capsule: {
        // The axis indexes vectors below, so a stored direction outside 0 to 2 must be clamped
        // first.
        const int axis = std::clamp(shape.direction, 0, 2);
        // The modulo picks the two axes across the capsule: for axis 1 these are 2 and 0. The
        // larger scale widens the radius.
        const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
        const float radius = shape.radius * across;
        // Half the length of the core segment between the two cap centres. Height 2 and radius 0.5
        // at scale 1 give 0.5; a height below twice the radius gives 0, and the capsule is tested
        // as a sphere.
        const float half = std::max(0.0f, shape.height * scale[axis] * 0.5f - radius);
        av::Vec3 direction{0.0f};
        direction[axis] = 1.0f;
        const av::Vec3 centre = t.transform_point(c.center());
        const av::Vec3 along = t.rotation() * direction;
        // Projects the point onto the axis and clamps it to the segment, which yields the nearest
        // core point; the distance to that point decides.
        const float s = std::clamp(glm::dot(point - centre, along), -half, half);
        return av::distance(centre + along * s, point) <= radius;
    }
    case av::detail::ShapeKind::None: break;
    }
    return false;
}

// Triggers that the sensor rays meet stop every car in front of them.
void warn_if_rays_meet(av::ContentCheck& check, const av::GameObject& o, const char* what)
{
    // With this setting off, ray queries pass through triggers, so the layer does not matter.
    if (!av::physics::settings().queries_hit_triggers)
        return;
    for (auto& component : o.components())
        if (auto* collider = dynamic_cast<const av::Collider*>(component.get()))
            if (collider->is_trigger() && o.layer != av::physics::ignore_raycast_layer) {
                check.warn(o, std::string("the trigger volume of this ") + what +
                                  " is not on the \"Ignore Raycast\" layer: the cars' sensor rays stop at it");
                // One warning per object is enough, even if several of its triggers qualify.
                return;
            }
}

// The checks that a car's own objects need, on a scene's car or a template's copy.
void check_car(av::ContentCheck& check, const av::GameObject& car, const AIVehicle& vehicle)
{
    if (!car.compare_tag("AI"))
        check.warn(car, "an AIVehicle on an object not tagged \"AI\": waypoints do not hand it on and the traffic count misses it");
    av::GameObject* sensor = vehicle.sensorStartPosition.get();
    if (!sensor) {
        check.warn(car, "AIVehicle.sensorStartPosition is empty: the car never senses, steers or is removed");
        // The remaining checks dereference the sensor object, so they cannot run without it.
        return;
    }
    if (!sensor->get_component<av::AudioSource>())
        check.warn(*sensor, "the sensor object of " + quoted(car.path()) +
                                " has no AudioSource: the car has no horn and is never removed");
    const av::Vec3 origin = sensor->transform.position();
    for (av::Collider* c : car.get_components_in_children<av::Collider>(true)) {
        if (c->is_trigger() || dynamic_cast<av::WheelCollider*>(c))
            continue;
        if (contains(*c, origin)) {
            check.warn(*sensor, "the sensor origin lies inside the car's own collider on " +
                                    quoted(c->game_object().path()) + ": place it ahead of the car");
            // The first enclosing collider settles it; further ones would only repeat the warning
            // for the same sensor.
            break;
        }
    }
}

// Entries are checked for an AIWaypoint because that component's trigger callback is what gives a
// car its next target: a car sent to a plain object would get no further one from it.
void waypoints(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        auto* w = o.get_component<AIWaypoint>();
        if (!w)
            return;
        if (w->nextWaypoint.empty())
            check.warn(o, "a waypoint with an empty nextWaypoint list: a car that reaches it keeps heading for it");
        for (std::size_t i = 0; i < w->nextWaypoint.size(); ++i) {
            av::GameObject* next = w->nextWaypoint.at(i).get();
            if (!next)
                check.warn(o, "nextWaypoint[" + std::to_string(i) + "] is empty");
            else if (!next->get_component<AIWaypoint>())
                check.warn(o, "nextWaypoint[" + std::to_string(i) + "] " + quoted(next->path()) + " has no AIWaypoint");
        }
        warn_if_rays_meet(check, o, "waypoint");
    });
}

void spawn_points(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        if (!o.get_component<AIInstantiate>())
            return;
        if (!o.get_component<AIInstantiate>()->nextWaypoint)
            check.warn(o, "a spawn point without nextWaypoint: its cars drive straight on");
        // The search starts at the parent, so a controller on the spawn point itself does not
        // satisfy this check.
        if (!o.parent() || !o.parent()->get_component_in_parent<AIController>())
            check.warn(o, "a spawn point with no AIController on its parent or above: it creates nothing");
        warn_if_rays_meet(check, o, "spawn point");
    });
}

// Checks the car templates through the copies that the check context provides, with the same
// check_car that the scene's own cars get.
void spawn_tables(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        auto* controller = o.get_component<AIController>();
        if (!controller)
            return;
        std::vector<const av::GameObject*> seen; // a template in several rows is checked once
        if (controller->vehiclesToInstantiate.empty())
            check.warn(o, "an AIController with an empty vehiclesToInstantiate: no car is created");
        for (std::size_t i = 0; i < controller->vehiclesToInstantiate.size(); ++i) {
            const Vehicles& row = controller->vehiclesToInstantiate.at(i);
            const std::string name = "vehiclesToInstantiate[" + std::to_string(i) + "]";
            if (!row.vehiclePrefab) {
                check.warn(o, name + " has no template: drawing it ends the spawn point's routine");
                continue;
            }
            av::GameObject* copy = check.inspect(*row.vehiclePrefab);
            // Duplicates are recognised by the copy's address, which relies on inspect returning
            // the same object for a repeated template. A template without AIVehicle is therefore
            // reported only for the first row that names it.
            if (!copy || std::find(seen.begin(), seen.end(), copy) != seen.end())
                continue;
            seen.push_back(copy);
            if (auto* vehicle = copy->get_component<AIVehicle>())
                check_car(check, *copy, *vehicle);
            else
                check.warn(o, name + ": template " + quoted(row.vehiclePrefab->name) +
                                  " has no AIVehicle on its root: drawing it ends the spawn point's routine");
        }
    });
}

// Covers cars placed directly in the scene; spawn_tables handles those that exist only as
// templates.
void cars(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        if (auto* vehicle = o.get_component<AIVehicle>())
            check_car(check, o, *vehicle);
    });
}

// All three references matter for each light, because UpdateState dereferences both lamps and the
// box whichever state it sets, and Open calls it on every light in the group.
void lights(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        auto* group = o.get_component<TrafficLights>();
        if (!group)
            return;
        for (std::size_t i = 0; i < group->trafficLights.size(); ++i) {
            const TrafficLight& light = group->trafficLights.at(i);
            const std::string name = "trafficLights[" + std::to_string(i) + "]";
            if (!light.green)
                check.warn(o, name + " has no green lamp: the cycle ends at this light");
            if (!light.red)
                check.warn(o, name + " has no red lamp: the cycle ends at this light");
            // The empty case must come first, since the layer test in the other branch
            // dereferences the collider.
            if (!light.collider)
                check.warn(o, name + " has no stop box: the cycle ends at this light");
            else if (light.collider->game_object().layer == av::physics::ignore_raycast_layer)
                check.warn(light.collider->game_object(),
                           "the stop box of " + quoted(o.path()) + " " + name +
                               " is on the \"Ignore Raycast\" layer: cars drive through the red light");
        }
    });
}

// The two tests are independent: an object that carries both components is reported once for each
// role.
void zones(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        if (o.get_component<AIOtimization>())
            warn_if_rays_meet(check, o, "activation zone");
        if (o.get_component<Multa>())
            warn_if_rays_meet(check, o, "fine zone");
    });
}

}

// Each line ties a check name to one of the functions above. They share no state, so none depends
// on another having run.
AV_CONTENT_CHECK(traffic_waypoints, waypoints)
AV_CONTENT_CHECK(traffic_spawn_points, spawn_points)
AV_CONTENT_CHECK(traffic_spawn_tables, spawn_tables)
AV_CONTENT_CHECK(traffic_cars, cars)
AV_CONTENT_CHECK(traffic_lights, lights)
AV_CONTENT_CHECK(traffic_zones, zones)
