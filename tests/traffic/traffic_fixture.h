#pragma once
// A world with physics and the scene manager (spawn points copy templates through
// it), and builders for the traffic's objects as the town's templates make them.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/world_fixture.h"
#include "traffic/ai_vehicle.h"
#include "traffic/ai_waypoint.h"

#include <cstdint>
#include <string>
#include <vector>

namespace av::test {

// Points the content folder elsewhere for one test (the catalogue of templates is
// read when the scene manager is made) and back afterwards.
class ContentRoot {
public:
    explicit ContentRoot(const std::filesystem::path& root) : m_saved(content_root())
    {
        if (!root.empty())
            set_content_root(root);
    }
    ~ContentRoot() { set_content_root(m_saved); }

private:
    std::filesystem::path m_saved;
};

class TrafficTest : public WorldTest {
protected:
    ContentRoot content;
    SceneManager scenes{world};
    PhysicsWorld physics{world};

    explicit TrafficTest(const std::filesystem::path& content_folder = {}) : content(content_folder)
    {
        frame_seconds = world.time().fixed_delta; // one physics step a frame
        physics::settings() = {};
        random::seed(1);
    }

    static std::shared_ptr<AudioClip> clip(float seconds)
    {
        return AudioClip::from_samples(std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 8000.0f), 100), 1,
                                       8000, "clip");
    }

    // A car facing +z: a 2 x 1.5 x 4 box on a kinematic body, its engine sound
    // playing, and at its front the sensor with the horn. Not alive until live().
    AIVehicle& car(const std::string& name, Vec3 position, int max_velocity = 40, bool horn = true)
    {
        GameObject& o = make(name);
        o.tag = "AI";
        o.transform.set_position(position);
        o.add_component<BoxCollider>().set_size({2.0f, 1.5f, 4.0f});
        o.add_component<Rigidbody>().is_kinematic = true;
        auto& engine = o.add_component<AudioSource>();
        engine.clip = clip(1.0f);
        engine.loop = true;
        engine.play_on_awake = true;
        GameObject& sensor = make("Sensor", &o);
        sensor.transform.set_local_position({0.0f, 0.0f, 2.2f});
        if (horn)
            sensor.add_component<AudioSource>().clip = clip(1.0f);
        auto& v = o.add_component<AIVehicle>();
        v.maxVelocity = max_velocity;
        v.sensorStartPosition.reset(&sensor);
        return v;
    }

    GameObject& waypoint(const std::string& name, Vec3 position)
    {
        GameObject& o = make(name);
        o.layer = physics::ignore_raycast_layer;
        o.transform.set_position(position);
        auto& c = o.add_component<BoxCollider>();
        c.set_size(Vec3(3.0f));
        c.set_trigger(true);
        o.add_component<AIWaypoint>();
        return o;
    }

    // A solid static box: a wall, or a red light's stop box.
    GameObject& wall(const std::string& name, Vec3 position, Vec3 size = {4.0f, 2.0f, 0.2f})
    {
        GameObject& o = make(name);
        o.transform.set_position(position);
        o.add_component<BoxCollider>().set_size(size);
        live(o);
        return o;
    }
};

}
