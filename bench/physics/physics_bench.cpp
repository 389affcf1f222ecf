// N kinematic boxes moved by code every frame, each casting three 5 m rays ahead
// of it (the traffic's sensors) and swinging in and out of a trigger volume of its
// own (the traffic's waypoints), one physics step per frame; against the floor of
// the same work done on bare Bullet.
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Used both as the frame's length and as the physics' fixed step, which makes one physics step per
// frame.
constexpr float step = 0.02f;
constexpr float spacing = 8.0f; // between cars of a row and between rows
constexpr float sensor_reach = 5.0f;
constexpr float swing = 3.0f; // each car slides ±3 m along z about its volume
constexpr float tile = 64.0f;  // the ground is square tiles, as a town's roads would be

// Side of the smallest square grid that holds n cars: 10 for 100, 32 for 1000, 71 for 5000.
int side_of(int n) { return static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n)))); }

// Fills the grid row by row along x: of 1000 cars, car 33 is in column 1 of row 1, at (8, 0.5, 8).
av::Vec3 start_of(int i, int n) { return {(i % side_of(n)) * spacing, 0.5f, (i / side_of(n)) * spacing}; }

// The tiles under the cars' grid, one more on each side.
std::vector<av::Vec3> tiles_for(int n)
{
    // For 1000 cars the grid is 32 * 8 = 256 m wide, which is 4 tiles, and 6 with the margin, so
    // 36 tiles in all. Their centres lie at y = -0.5 and they are 1 m thick, so their top is at 0,
    // where the cars' undersides are.
    const int count = static_cast<int>(std::ceil(side_of(n) * spacing / tile)) + 2;
    std::vector<av::Vec3> out;
    for (int x = -1; x < count - 1; ++x)
        for (int z = -1; z < count - 1; ++z)
            out.push_back({(x + 0.5f) * tile, -0.5f, (z + 0.5f) * tile});
    return out;
}

// The 0.7 * i puts neighbours out of step, so that the cars do not all cross their volumes in the
// same frame. A full swing takes about 126 frames. Both benchmarks use this function, so their
// cars move alike.
float offset_at(int i, long frame) { return swing * std::sin(0.05f * static_cast<float>(frame) + 0.7f * i); }

// Stands in for a traffic car: each frame it moves itself, then casts a ray ahead and, while
// nothing is hit, one to either side. So a car casts from one to three rays, and `hits` grows by
// at most one a frame.
class Sensors : public av::Component {
    AV_COMPONENT(Sensors)
public:
    int index = 0;
    long frame = 0;
    av::Vec3 start{0.0f};
    bool rays = true;
    int hits = 0;

    void update() override
    {
        ++frame;
        // Set from the start and not from the present position, so that no error adds up over the
        // frames.
        transform().set_position(start + av::Vec3(0, 0, offset_at(index, frame)));
        if (!rays)
            return;
        // The car's box reaches 1 m ahead of its centre, so the ray starts 0.1 m outside it and
        // does not hit its own car. It ends 6.1 m ahead, while the next row's car begins at 7 m
        // when both have the same offset; a hit straight ahead needs their offsets to differ by
        // 0.9 m or more.
        const av::Vec3 origin = transform().transform_point({0, 0, 1.1f});
        const av::Vec3 f = transform().forward();
        const av::Vec3 u = transform().up();
        bool hit = av::physics::raycast(origin, f, sensor_reach);
        if (!hit)
            hit = av::physics::raycast(origin, av::angle_axis(22.0f, u) * f, sensor_reach);
        if (!hit)
            hit = av::physics::raycast(origin, av::angle_axis(-22.0f, u) * f, sensor_reach);
        hits += hit;
    }
};

// The engine's side of the comparison: ground tiles, and for each car a trigger volume at its
// starting point. The physics is declared after the world it is built on, and so is destroyed
// before it.
struct Town {
    av::World world;
    av::PhysicsWorld physics{world};

    Town(int n, bool rays)
    {
        world.time().fixed_delta = step;
        for (const av::Vec3& at : tiles_for(n)) {
            av::GameObject& ground = world.create_object("Ground");
            ground.transform.set_position(at);
            ground.add_component<av::BoxCollider>().set_size({tile, 1, tile});
            world.bring_to_life(ground);
        }
        for (int i = 0; i < n; ++i) {
            av::GameObject& waypoint = world.create_object("Waypoint");
            waypoint.transform.set_position(start_of(i, n));
            auto& volume = waypoint.add_component<av::BoxCollider>();
            volume.set_trigger(true);
            // The volume and the car each reach 1 m from their centre along z, so they overlap
            // while the car's offset is under 2 m. With a swing of 3 m the car leaves and enters
            // again on both sides.
            volume.set_size({2, 2, 2});
            // Keeps the volumes out of the sensors' rays; the bare Bullet world does the same with
            // its ray mask.
            waypoint.layer = av::physics::ignore_raycast_layer;
            world.bring_to_life(waypoint);

            av::GameObject& car = world.create_object("Car");
            car.transform.set_position(start_of(i, n));
            car.add_component<av::BoxCollider>().set_size({1.8f, 1.0f, 2.0f});
            car.add_component<av::Rigidbody>().is_kinematic = true;
            auto& s = car.add_component<Sensors>();
            // Filled in before bring_to_life(), so that the first update() already has the car's
            // own index and start.
            s.index = i;
            s.start = start_of(i, n);
            s.rays = rays;
            world.bring_to_life(car);
        }
        // Gets the first frames' setup work out of the measurement. The cars' frame counters stand
        // at 3 afterwards, which is why BM_BareBullet() starts from 3 as well.
        for (int i = 0; i < 3; ++i)
            world.frame(step);
    }
};

void BM_EngineFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Town town(n, state.range(1) != 0);
    std::size_t pairs = 0;
    for (auto _ : state) {
        town.world.frame(step);
        pairs += town.physics.stats().trigger_pairs;
    }
    // The inverted rate is the time divided by cars times frames: 1000 cars at 2 ms a frame show
    // as 2 microseconds per car.
    state.counters["per_car"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["trigger_pairs"] = static_cast<double>(pairs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EngineFrame)
    ->ArgNames({"cars", "rays"})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({5000, 1})
    ->Args({5000, 0})
    ->Unit(benchmark::kMicrosecond);

// The floor: the same boxes, volumes and rays in a bare Bullet world: up to three
// rayTest calls per box, each box moved with setWorldTransform and its bounds
// updated; with `detect` on, also the collision detection that the volumes need.
struct BareTown {
    // The order matters: the world takes pointers to the three members before it, which must be
    // built before it and destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    // Bullet's boxes take half extents, so these are the sizes that Town sets: tiles of 64 x 1 x
    // 64, cars of 1.8 x 1 x 2 and volumes of 2 x 2 x 2.
    btBoxShape ground_shape{btVector3(tile / 2, 0.5f, tile / 2)};
    btBoxShape car_shape{btVector3(0.9f, 0.5f, 1.0f)};
    btBoxShape volume_shape{btVector3(1, 1, 1)};
    std::vector<std::unique_ptr<btCollisionObject>> ground, cars, volumes;
    std::vector<btVector3> starts;

    explicit BareTown(int n)
    {
        // Bullet then refreshes the bounds of active objects only during detection, so the
        // sleeping ground and volumes, which do not move, cost nothing there.
        world.setForceUpdateAllAabbs(false);
        for (const av::Vec3& at : tiles_for(n)) {
            auto g = std::make_unique<btCollisionObject>();
            g->setCollisionShape(&ground_shape);
            g->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
            g->setActivationState(ISLAND_SLEEPING);
            // The numbers are the object's group and the groups it meets, and a pair needs both
            // sides to agree. Ground is 4, cars are 2, volumes 16; only cars and volumes name each
            // other, so no car is tested against the ground or another car. The 1 in the masks of
            // ground and cars lets rays reach them, as 1 is a ray callback's default group.
            world.addCollisionObject(g.get(), 4, 1 | 8);
            ground.push_back(std::move(g));
        }
        for (int i = 0; i < n; ++i) {
            const av::Vec3 s = start_of(i, n);
            starts.emplace_back(s.x, s.y, s.z);
            auto v = std::make_unique<btCollisionObject>();
            v->setCollisionShape(&volume_shape);
            v->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            v->setWorldTransform(btTransform(btQuaternion::getIdentity(), starts.back()));
            v->setActivationState(ISLAND_SLEEPING);
            world.addCollisionObject(v.get(), 16, 2);
            volumes.push_back(std::move(v));
            auto c = std::make_unique<btCollisionObject>();
            c->setCollisionShape(&car_shape);
            c->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            // Keeps the cars active. Bullet skips a pair in which both objects are inactive, and
            // the volumes are asleep.
            c->setActivationState(DISABLE_DEACTIVATION);
            c->setWorldTransform(btTransform(btQuaternion::getIdentity(), starts.back()));
            world.addCollisionObject(c.get(), 2, 1 | 16);
            cars.push_back(std::move(c));
        }
    }
    // The world holds plain pointers to the objects, and the vectors that own them are destroyed
    // before it, so they are taken out first.
    ~BareTown()
    {
        for (auto& c : cars)
            world.removeCollisionObject(c.get());
        for (auto& v : volumes)
            world.removeCollisionObject(v.get());
        for (auto& g : ground)
            world.removeCollisionObject(g.get());
    }
};

void BM_BareBullet(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool rays = state.range(1) != 0;
    const bool detect = state.range(2) != 0;
    BareTown town(n);
    long frame = 3;
    int hits = 0;
    const btVector3 up(0, 1, 0);
    const btVector3 f(0, 0, 1);
    const btVector3 fl = f.rotate(up, 22.0f * SIMD_RADS_PER_DEG);
    const btVector3 fr = f.rotate(up, -22.0f * SIMD_RADS_PER_DEG);
    for (auto _ : state) {
        ++frame;
        // As the engine does it: each car's rays from where it is now, against the
        // poses of the last step; then every move into Bullet, then the step's detection.
        if (rays) {
            for (int i = 0; i < n; ++i) {
                // The cars are not turned, so the 1.1 m ahead of the centre can simply be added
                // along z, to the same point that Sensors::update() uses.
                const btVector3 origin = town.starts[i] + btVector3(0, 0, offset_at(i, frame) + 1.1f);
                bool hit = false;
                for (const btVector3* d : {&f, &fl, &fr}) {
                    const btVector3 to = origin + *d * sensor_reach;
                    btCollisionWorld::ClosestRayResultCallback cb(origin, to);
                    cb.m_collisionFilterMask = 1 | 2 | 4; // not the volumes
                    town.world.rayTest(origin, to, cb);
                    // The assignment is meant: it keeps the result for the count and ends the
                    // car's rays at the first hit, as in Sensors::update().
                    if ((hit = cb.hasHit()))
                        break;
                }
                hits += hit;
            }
        }
        for (int i = 0; i < n; ++i) {
            btCollisionObject& c = *town.cars[i];
            c.setWorldTransform(btTransform(btQuaternion::getIdentity(), town.starts[i] + btVector3(0, 0, offset_at(i, frame))));
            // setWorldTransform() leaves the broadphase's bounds as they were; without this the
            // next frame's rays would look for the car where it used to be, above all when
            // `detect` is off.
            town.world.updateSingleAabb(&c);
        }
        if (detect)
            town.world.performDiscreteCollisionDetection();
    }
    // Uses the count, so that the compiler cannot drop the work that leads to it.
    benchmark::DoNotOptimize(hits);
    state.counters["per_car"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The same car counts with `detect` off and on show what the detection adds. The last line,
// detection without rays, is the counterpart of the engine's run with 5000 cars and no rays.
BENCHMARK(BM_BareBullet)
    ->ArgNames({"cars", "rays", "detect"})
    ->Args({100, 1, 0})
    ->Args({1000, 1, 0})
    ->Args({5000, 1, 0})
    ->Args({100, 1, 1})
    ->Args({1000, 1, 1})
    ->Args({5000, 1, 1})
    ->Args({5000, 0, 1})
    ->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
