/*
 * Moves the player's car onto the nearest link of the lanes read from the waypoints. One call does
 * it all: find an active car, read the lanes afresh, project the car's ground position onto a
 * link, probe for the ground there, then set pose and velocities. Nothing is kept between calls.
 */
#include "hud/voltar_pista.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/vehicle/vehicle_controller.h"
#include "hud/ruas.h"

using namespace av;

namespace {

VehicleController* player_car()
{
    for (GameObject* o : World::current().find_all_with_tag("Player"))
        if (auto* car = o->get_component<VehicleController>(); car && car->is_active_and_enabled())
            return car;
    return nullptr;
}

}

void VoltarPista::Voltar()
{
    if (time().scale == 0.0f) // the pause: its key does not reach the car either
        return;
    VehicleController* car = player_car();
    if (!car)
        fail("no active Player car with a VehicleController");
    const Ruas ruas = Ruas::ler(*Vias);
    // Must come before the lookup: with no links, `encontro` returns `trecho` -1, which would
    // index outside `trechos()`.
    if (ruas.vazia())
        fail("no waypoint with a following one under Vias");
    GameObject& root = car->game_object();
    const Vec3 here = root.transform.position();
    const Ruas::Encontro e = ruas.encontro({here.x, here.z});
    const auto [from, to] = ruas.trechos()[e.trecho];
    const Vec2 along = ruas.pontos()[to] - ruas.pontos()[from];

    // The ground under that point, whatever stands on it but the car itself.
    Rigidbody* body = root.get_component<Rigidbody>();
    // A Vec2 on the ground holds (x, z), so its `y` goes into the world's z. The car's own height
    // is the fallback when the ray hits nothing.
    Vec3 point{e.ponto.x, here.y, e.ponto.y};
    physics::RaycastHit ground;
    constexpr float above = 50.0f;
    // With the car at height 3 the ray runs from 53 down to -47.
    if (PhysicsWorld::current().raycast(point + world_up * above, -world_up, 2.0f * above, &ground, body, false))
        point.y = ground.point.y;
    root.transform.set_position_and_rotation(point + world_up * Altura, look_rotation({along.x, 0.0f, along.y}));
    if (body) {
        body->set_velocity(Vec3(0.0f));
        body->set_angular_velocity(Vec3(0.0f));
    }
}

AV_REGISTER(VoltarPista, field("Vias", &VoltarPista::Vias), field("Altura", &VoltarPista::Altura),
            operation("Voltar", &VoltarPista::Voltar))
