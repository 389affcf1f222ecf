/*
 * Drives a car by feeding its wheel colliders and the driver's controls into a Bullet raycast
 * vehicle. fixed_update() matches the wheel list, builds the vehicle if needed, copies the
 * colliders' settings, turns the controls into forces, steps the vehicle and writes each wheel's
 * rpm back. update() uses that rpm and the collider's pose to move the wheel's visuals. Bullet
 * knows a wheel only by its index, so m_wheels and the vehicle's wheels must keep the same order;
 * when the set changes, drop_vehicle() runs before take_wheels().
 */
#include "engine/vehicle/vehicle_controller.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_access.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/registry.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace av {

namespace {
btVector3 to_bt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 to_vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// Below this speed (metres per second) the car counts as standing: the brake pedal
// reverses and the throttle drives off.
constexpr float standing_speed = 1.0f;

// Catches NaN and both infinities; a plain std::max against a lower bound would let positive
// infinity through to Bullet.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}

// The Bullet vehicle and the rays its wheels cast. It is stepped by the controller
// rather than added to Bullet's world as an action, so it never runs with a body
// that has left the world since the controller last looked.
struct VehicleController::Vehicle {
    // Wheels find the ground as the wheel colliders do: solid colliders only, never
    // the car's own.
    struct Rays final : btVehicleRaycaster {
        Rigidbody* car = nullptr;

        // Bullet only tests the returned pointer for null, to learn whether the wheel has ground
        // under it; the contact itself travels in result.
        void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
        {
            const Vec3 origin = to_vec(from);
            const Vec3 along = to_vec(to - from);
            const float length = glm::length(along);
            physics::RaycastHit hit;
            if (!PhysicsWorld::current().raycast(origin, along, length, &hit, car, false))
                return nullptr;
            result.m_hitPointInWorld = to_bt(hit.point);
            result.m_hitNormalInWorld = to_bt(hit.normal);
            // Bullet wants the hit as a share of the ray: 0.52 m along a ray of 0.65 m gives 0.8.
            // The length is not zero, because the ray spans the suspension distance plus a radius
            // of at least 0.01.
            result.m_distFraction = hit.distance / length;
            return hit.collider;
        }
    };

    // Declared before the vehicle, which keeps a pointer to it: members are destroyed in reverse
    // order, so the raycaster outlives its user.
    Rays rays;
    btRaycastVehicle::btVehicleTuning tuning;
    btRigidBody* chassis = nullptr;
    std::unique_ptr<btRaycastVehicle> vehicle;
    int grounded = 0;
};

// Defined here and not in the header, because the unique_ptr needs the complete Vehicle type to
// destroy it.
VehicleController::VehicleController() = default;
VehicleController::~VehicleController() = default;

Rigidbody* VehicleController::body() const { return game_object().get_component<Rigidbody>(); }

// Keys and analog values stay apart in the result, since fixed_update() eases only the keys.
// Opposite steering keys held together cancel to 0. use_keyboard switches the gamepad as well.
DriverRequest VehicleController::request() const
{
    DriverRequest r;
    if (use_keyboard) {
        const Keyboard& k = keyboard();
        r.keys.throttle = k.key("w") || k.key("up") ? 1.0f : 0.0f;
        r.keys.brake = k.key("s") || k.key("down") ? 1.0f : 0.0f;
        r.keys.steer = (k.key("d") || k.key("right") ? 1.0f : 0.0f) - (k.key("a") || k.key("left") ? 1.0f : 0.0f);
        r.keys.handbrake = k.key("space");
        // A game controller's stick and triggers, as they are: analog already.
        const Gamepad& pad = gamepad();
        r.analog.throttle = clamp01(pad.throttle);
        r.analog.brake = clamp01(pad.brake);
        r.analog.steer = clamp(pad.steer, -1.0f, 1.0f);
    }
    // The first source found is the one used: an assigned input that is disabled adds nothing, and
    // the others are not tried in its place.
    const VehicleInput* screen = input ? input.get() : game_object().get_component<VehicleInput>();
    if (!screen)
        screen = VehicleInput::screen();
    if (screen && screen->is_active_and_enabled()) {
        const DriverRequest s = screen->request();
        r.keys = combine(r.keys, s.keys);
        r.analog = combine(r.analog, s.analog);
    }
    return r;
}

float VehicleController::forward_speed_kmh() const
{
    const Rigidbody* rb = body();
    if (!rb)
        return 0.0f;
    // Only motion along the car's nose counts, so a sideways slide adds nothing; 10 m/s ahead
    // gives 36 km/h.
    return glm::dot(rb->velocity(), transform().forward()) * 3.6f;
}

// A car of wheelbase L whose front wheels stand at δ turns on a circle of radius
// L / tan δ; at speed v the tyres then push it sideways at v² tan δ / L.
float VehicleController::steer_limit() const
{
    const float speed = std::abs(forward_speed_kmh()) / 3.6f;
    // Full lock is allowed while v² tan δ stays within wheelbase times grip. With a wheelbase of
    // 2.5 m and the default values that holds up to about 16 km/h; at 60 km/h the formula below
    // leaves about 2.8 degrees. Without a wheelbase there is no turning circle to work out, so the
    // full angle stands.
    if (m_wheelbase <= 0.0f || speed * speed * std::tan(glm::radians(max_steer_angle)) <= m_wheelbase * cornering_grip)
        return max_steer_angle;
    return glm::degrees(std::atan(m_wheelbase * std::max(0.0f, cornering_grip) / (speed * speed)));
}

bool VehicleController::built() const { return m_vehicle != nullptr; }
int VehicleController::wheel_count() const { return static_cast<int>(m_wheels.size()); }
int VehicleController::grounded_wheels() const { return m_vehicle ? m_vehicle->grounded : 0; }

std::vector<WheelCollider*> VehicleController::live_wheels() const
{
    std::vector<WheelCollider*> wheels = game_object().get_components_in_children<WheelCollider>();
    const Rigidbody* rb = body();
    // A wheel collider attached to another Rigidbody below this object belongs to that body and is
    // left out.
    std::erase_if(wheels, [&](WheelCollider* w) { return !w->is_active_and_enabled() || w->attached_rigidbody() != rb; });
    return wheels;
}

bool VehicleController::same_wheels(const std::vector<WheelCollider*>& wheels) const
{
    // Order counts as well as membership, because position i here is also the wheel's index in
    // Bullet.
    if (wheels.size() != m_wheels.size())
        return false;
    for (std::size_t i = 0; i < wheels.size(); ++i)
        if (m_wheels[i].collider.get() != wheels[i])
            return false;
    return true;
}

// Wheels seen before keep their visuals' resting poses (the visuals themselves have
// moved since) and their spin.
void VehicleController::take_wheels(const std::vector<WheelCollider*>& wheels)
{
    std::vector<Wheel> taken;
    for (WheelCollider* w : wheels) {
        auto old = std::find_if(m_wheels.begin(), m_wheels.end(), [&](const Wheel& o) { return o.collider == w; });
        if (old != m_wheels.end()) {
            taken.push_back(std::move(*old));
            continue;
        }
        Wheel wheel;
        // The offset is taken from the collider's centre in the wheel object's unscaled local
        // units; update() multiplies the scale back in.
        wheel.collider.reset(w);
        for (auto& child : w->game_object().children())
            wheel.visuals.push_back({Ref<GameObject>(child.get()), child->transform.local_position() - w->center(),
                                     child->transform.local_rotation()});
        taken.push_back(std::move(wheel));
    }
    m_wheels = std::move(taken);
}

void VehicleController::classify_axles()
{
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    std::vector<float> along(m_wheels.size());
    for (std::size_t i = 0; i < m_wheels.size(); ++i) {
        const WheelCollider& w = *m_wheels[i].collider;
        // Each mount is measured along the car's forward axis from its origin. Mounts at 1.3 and
        // -1.2 give a wheelbase of 2.5 and a middle of 0.05.
        along[i] = glm::dot(w.transform().transform_point(w.center()) - transform().position(), transform().forward());
        lo = std::min(lo, along[i]);
        hi = std::max(hi, along[i]);
    }
    const float middle = 0.5f * (lo + hi);
    m_wheelbase = m_wheels.empty() ? 0.0f : hi - lo;
    // When all mounts lie within a millimetre of one line there is no front axle: every wheel
    // counts as rear and none steers.
    for (std::size_t i = 0; i < m_wheels.size(); ++i)
        m_wheels[i].front = hi - lo > 1e-3f && along[i] > middle;
}

// Also clears what the last step wrote into the colliders; a stale rpm would keep the visuals
// spinning in update(). m_wheels itself stays, so the visuals' resting poses survive a rebuild.
void VehicleController::drop_vehicle()
{
    m_vehicle.reset();
    for (Wheel& wheel : m_wheels) {
        if (WheelCollider* w = wheel.collider.get()) {
            w->motor_torque = 0.0f;
            w->brake_torque = 0.0f;
            w->rpm = 0.0f;
        }
    }
}

void VehicleController::fixed_update()
{
    // 1. The body and the wheels as they are now.
    Rigidbody* rb = body();
    // The step must end here without a body, as rb is dereferenced below.
    if (!rb)
        fail("no Rigidbody on the car's object");
    if (std::vector<WheelCollider*> wheels = live_wheels(); !same_wheels(wheels)) {
        // The old list is still needed here: after take_wheels() the wheels that left could no
        // longer be reached to clear their torques.
        drop_vehicle();
        take_wheels(wheels);
    }
    btRigidBody* chassis = BulletAccess::body(*rb);
    // A kinematic body (mass 0 in Bullet) is moved by code, not driven.
    if (!chassis || chassis->getInvMass() == 0.0f || m_wheels.empty()) {
        drop_vehicle();
        return;
    }
    // The Bullet vehicle holds a raw pointer to its chassis, so a different btRigidBody behind the
    // same Rigidbody also calls for a new one.
    if (!m_vehicle || m_vehicle->chassis != chassis) {
        m_vehicle = std::make_unique<Vehicle>();
        m_vehicle->rays.car = rb;
        m_vehicle->chassis = chassis;
        m_vehicle->vehicle = std::make_unique<btRaycastVehicle>(m_vehicle->tuning, chassis, &m_vehicle->rays);
        // Axis indices for right, up and forward: x, y and z.
        m_vehicle->vehicle->setCoordinateSystem(0, 1, 2);
        // Only the number and order of the wheels matter here; the mounts, directions and sizes
        // are placeholders that the next part overwrites on every step.
        for (const Wheel& wheel : m_wheels)
            m_vehicle->vehicle->addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.0f,
                                         wheel.collider->radius, m_vehicle->tuning, false);
    }
    btRaycastVehicle& vehicle = *m_vehicle->vehicle;

    // 2. Every wheel from its collider, in the body's own frame (Bullet's axle points
    // left, so that the ground's normal crossed with it runs forward).
    classify_axles();
    const Quat to_body = glm::inverse(transform().rotation());
    const Vec3 origin = transform().position();
    // The check for zero inverse mass above keeps this division finite.
    const float mass = 1.0f / chassis->getInvMass();
    for (std::size_t i = 0; i < m_wheels.size(); ++i) {
        const WheelCollider& w = *m_wheels[i].collider;
        btWheelInfo& info = vehicle.getWheelInfo(static_cast<int>(i));
        const float distance = std::max(0.0f, finite_or(w.suspension_distance, 0.0f));
        info.m_chassisConnectionPointCS = to_bt(to_body * (w.transform().transform_point(w.center()) - origin));
        info.m_wheelDirectionCS = to_bt(to_body * -w.transform().up());
        info.m_wheelAxleCS = to_bt(to_body * -w.transform().right());
        info.m_suspensionRestLength1 = distance;
        // Bullet takes the travel in centimetres: 0.2 m becomes 20.
        info.m_maxSuspensionTravelCm = distance * 100.0f; // compresses up to the mount
        info.m_wheelsRadius = std::max(0.01f, finite_or(w.radius, 0.01f));
        // Bullet's spring and damper act per kilogram of the body.
        info.m_suspensionStiffness = std::max(0.0f, w.suspension_spring.spring) / mass;
        // Bullet multiplies spring and damper forces by the chassis mass, hence the division: a
        // damper of 4500 on a 1500 kg car is passed as 3.
        info.m_wheelsDampingCompression = std::max(0.0f, w.suspension_spring.damper) / mass;
        info.m_wheelsDampingRelaxation = info.m_wheelsDampingCompression;
        // Lifts Bullet's cap on the suspension force, so that stiff springs under a heavy car are
        // not cut short.
        info.m_maxSuspensionForce = std::numeric_limits<float>::max();
        // Bullet has one grip figure per wheel that bounds drive and side force alike; it comes
        // from the forward friction.
        info.m_frictionSlip = std::max(0.0f, w.forward_friction.extremum_value * w.forward_friction.stiffness);
        info.m_rollInfluence = clamp01(roll_influence);
        info.m_bIsFrontWheel = m_wheels[i].front;
    }

    // 3. The controls: a pedal against the direction of travel brakes; from a stop
    // the throttle drives forward and the brake pedal backward.
    const float dt = time().fixed_delta;
    const DriverRequest asked = request();
    // Analog values are combined after the easing, so they act in full on this very step.
    m_keys = ease_keys(m_keys, asked.keys, key_ramps(), dt);
    const DriverControls c = m_controls = combine(m_keys, asked.analog);
    const float speed = glm::dot(to_vec(chassis->getLinearVelocity()), transform().forward());
    const float kmh = speed * 3.6f;
    float engine = 0.0f, brake = 0.0f;
    // The order of the cases decides when both pedals are down: rolling forward the car brakes,
    // from a stop it drives off forward. The brake pedal alone gives braking at 5 m/s but reverse
    // drive at 0.5 m/s.
    if (c.brake > 0.0f && speed > standing_speed)
        brake = c.brake * brake_force;
    else if (c.throttle > 0.0f && speed < -standing_speed)
        brake = c.throttle * brake_force;
    else if (c.throttle > 0.0f)
        engine = kmh < max_speed ? c.throttle * engine_force : 0.0f;
    else if (c.brake > 0.0f)
        engine = -kmh < max_reverse_speed ? -c.brake * reverse_force : 0.0f;
    // This also covers a pressed throttle at top speed, where the engine force is 0.
    if (engine == 0.0f && brake == 0.0f && !c.handbrake)
        brake = rolling_resistance;

    const float limit = steer_limit();
    // At 150 degrees per second a step of 0.02 s turns the wheels by up to 3 degrees. The clamp
    // afterwards applies a limit that shrank with rising speed at once.
    m_steer = clamp(move_towards(m_steer, c.steer * limit, steer_speed * dt), -std::abs(limit), std::abs(limit));

    int driven = 0, rear = 0;
    // For Rear the inner comparison is false, which matches the wheels that are not front; for
    // Front it is true and matches the front ones.
    auto drives = [&](const Wheel& w) { return drive == Drive::All || (drive == Drive::Front) == w.front; };
    for (const Wheel& w : m_wheels) {
        driven += drives(w);
        rear += !w.front;
    }
    for (std::size_t i = 0; i < m_wheels.size(); ++i) {
        const Wheel& wheel = m_wheels[i];
        WheelCollider& w = *wheel.collider;
        const bool held = c.handbrake && !wheel.front; // a wheel held by the handbrake gets no drive
        // The divisors cannot be zero: a wheel that drives was counted in driven, and a held one
        // in rear. A held wheel's share is not passed on: with four driven wheels and 5000 N, the
        // front pair still gets 1250 N each.
        const float force = drives(wheel) && !held ? engine / static_cast<float>(driven) : 0.0f;
        float braking = std::max(0.0f, brake) / static_cast<float>(m_wheels.size());
        if (held)
            braking += std::max(0.0f, handbrake_force) / static_cast<float>(rear);
        const float radius = vehicle.getWheelInfo(static_cast<int>(i)).m_wheelsRadius;
        // The colliders hold torques while Bullet takes forces at the tread: 2500 N on a radius of
        // 0.35 m is 875 Nm.
        w.motor_torque = force * radius;
        w.brake_torque = braking * radius;
        w.steer_angle = wheel.front ? m_steer : 0.0f;
        vehicle.applyEngineForce(force, static_cast<int>(i));
        vehicle.setBrake(braking * dt, static_cast<int>(i)); // Bullet brakes by impulse per step
        vehicle.setSteeringValue(glm::radians(w.steer_angle), static_cast<int>(i));
    }

    // 4. Rays, suspension, drive and grip push the body.
    vehicle.updateVehicle(dt);
    m_vehicle->grounded = 0;
    for (std::size_t i = 0; i < m_wheels.size(); ++i) {
        btWheelInfo& info = vehicle.getWheelInfo(static_cast<int>(i));
        WheelCollider& w = *m_wheels[i].collider;
        m_vehicle->grounded += info.m_raycastInfo.m_isInContact;
        if (c.handbrake && !m_wheels[i].front)
            info.m_deltaRotation = 0.0f; // locked
        // Radians per step become turns per minute: 0.2 rad in 0.02 s is 10 rad/s, about 95 rpm.
        // The locking above comes first, so a held wheel reads 0.
        w.rpm = info.m_deltaRotation / dt * 60.0f / (2.0f * glm::pi<float>());
    }
}

void VehicleController::update()
{
    // Repeated here because wheels can come or go between fixed steps, and the loop below
    // dereferences every collider.
    if (std::vector<WheelCollider*> wheels = live_wheels(); !same_wheels(wheels)) {
        drop_vehicle();
        take_wheels(wheels);
    }
    const float dt = time().delta;
    for (Wheel& wheel : m_wheels) {
        const WheelCollider& w = *wheel.collider;
        Vec3 centre;
        Quat turned;
        w.get_world_pose(centre, turned);
        // One rpm is 6 degrees per second, so 100 rpm over a frame of 1/60 s adds 10 degrees. The
        // remainder keeps the angle small and so precise.
        wheel.spin = std::fmod(wheel.spin + w.rpm * 6.0f * dt, 360.0f);
        // The roll is applied first, about the wheel's own axle, and the collider's pose then
        // turns the result.
        const Quat rolled = turned * angle_axis(wheel.spin, world_right);
        const Vec3 scale = w.transform().lossy_scale();
        for (const Visual& v : wheel.visuals)
            if (GameObject* o = v.object.get(); o && o->parent() == &w.game_object())
                o->transform.set_position_and_rotation(centre + rolled * (v.local_position * scale),
                                                       rolled * v.local_rotation);
    }
}

// The next fixed_update() finds no vehicle and builds a new one from the wheels kept in m_wheels.
void VehicleController::on_disable() { drop_vehicle(); }

void VehicleController::on_destroy() { drop_vehicle(); }

}

using namespace av;
AV_REGISTER(VehicleController, field("drive", &VehicleController::drive),
            field("engine_force", &VehicleController::engine_force),
            field("reverse_force", &VehicleController::reverse_force),
            field("brake_force", &VehicleController::brake_force),
            field("handbrake_force", &VehicleController::handbrake_force),
            field("rolling_resistance", &VehicleController::rolling_resistance),
            field("max_speed", &VehicleController::max_speed),
            field("max_reverse_speed", &VehicleController::max_reverse_speed),
            field("max_steer_angle", &VehicleController::max_steer_angle),
            field("cornering_grip", &VehicleController::cornering_grip),
            field("steer_speed", &VehicleController::steer_speed),
            field("steer_ramp", &VehicleController::steer_ramp), field("centre_ramp", &VehicleController::centre_ramp),
            field("pedal_ramp", &VehicleController::pedal_ramp),
            field("roll_influence", &VehicleController::roll_influence),
            field("use_keyboard", &VehicleController::use_keyboard), field("input", &VehicleController::input))
