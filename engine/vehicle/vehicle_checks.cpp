// Content checks for `avenida check`: driving parts that a scene leaves without
// what they work on. At run time each one stops its tick at that step, every time.
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/content_checks.h"
#include "engine/vehicle/follow_camera.h"
#include "engine/vehicle/vehicle_controller.h"
#include "engine/vehicle/velocimetro.h"

namespace {

void driving(av::ContentCheck& check)
{
    check.for_each_object([&](av::GameObject& o) {
        if (o.get_component<av::VehicleController>()) {
            if (!o.get_component<av::Rigidbody>())
                check.warn(o, "has a VehicleController but no Rigidbody: the car never drives");
            if (o.get_components_in_children<av::WheelCollider>(true).empty())
                check.warn(o, "has a VehicleController but no WheelCollider below it: the car has no wheels");
        }
        if (auto* v = o.get_component<av::Velocimetro>()) {
            if (!v->body)
                check.warn(o, "Velocimetro.body is not set: the speed is never shown");
            if (!v->label)
                check.warn(o, "Velocimetro.label is not set: the speed is never shown");
        }
        if (auto* f = o.get_component<av::FollowCamera>(); f && !f->target)
            check.warn(o, "FollowCamera.target is not set: the camera never moves");
    });
}

}

AV_CONTENT_CHECK(vehicle_driving, driving)
