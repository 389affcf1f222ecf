#pragma once
// A world with physics, one fixed step per frame, and a listener that writes every
// event it hears into one shared list: "<listener's object>: <event> <other>".
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/world_fixture.h"

#include <string>
#include <vector>

namespace av::test {

struct Heard {
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> l;
        return l;
    }
    static std::vector<std::string> take()
    {
        std::vector<std::string> out = std::move(lines());
        lines().clear();
        return out;
    }
};

class Listener : public Component {
    AV_COMPONENT(Listener)
public:
    void on_trigger_enter(Collider& other) override { say("enter " + label(other)); }
    void on_trigger_exit(Collider& other) override { say("leave " + label(other)); }
    void on_collision_enter(const Collision& c) override
    {
        say("collision " + c.other_object->name + " via " + label(*c.other_collider));
    }

private:
    // The other collider's object, and its kind where the object carries several.
    static std::string label(const Collider& c)
    {
        std::string l = c.game_object().name;
        int colliders = 0;
        for (auto& comp : c.game_object().components())
            colliders += dynamic_cast<Collider*>(comp.get()) != nullptr;
        if (colliders > 1)
            l += std::string(".") + c.class_name();
        return l;
    }
    void say(const std::string& what) { Heard::lines().push_back(game_object().name + ": " + what); }
};

class PhysicsTest : public WorldTest {
protected:
    PhysicsTest()
    {
        frame_seconds = world.time().fixed_delta; // one physics step per tick
        physics::settings() = {};
        Heard::lines().clear();
    }

    PhysicsWorld physics{world};

    // A box collider on a new object, alive at once unless a parent is still being built.
    BoxCollider& box(const std::string& name, Vec3 position, Vec3 size = Vec3(1.0f), bool trigger = false,
                     GameObject* parent = nullptr)
    {
        GameObject& o = make(name, parent);
        if (parent)
            o.transform.set_local_position(position);
        else
            o.transform.set_position(position);
        auto& c = o.add_component<BoxCollider>();
        c.set_size(size);
        c.set_trigger(trigger);
        o.add_component<Listener>();
        if (!parent)
            live(o);
        return c;
    }
    // A kinematic (or free) body with a box collider.
    Rigidbody& body(const std::string& name, Vec3 position, bool kinematic = true, Vec3 size = Vec3(1.0f))
    {
        GameObject& o = make(name);
        o.transform.set_position(position);
        o.add_component<BoxCollider>().set_size(size);
        auto& rb = o.add_component<Rigidbody>();
        rb.is_kinematic = kinematic;
        o.add_component<Listener>();
        live(o);
        return rb;
    }
    static std::vector<std::string> heard() { return Heard::take(); }
    using Lines = std::vector<std::string>;
};

}
