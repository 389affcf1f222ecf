#pragma once
// The headless demo's player. It goes through the game as a new player would, one
// step after the other, each step waiting for what the game shows before it acts:
//   the menu's "Jogar", the loading screen, the town's garage: browse to car 1, take
//   the bonus until its price is there, buy it, start with it; then it drives the
//   car along the town's demo route to the mail job, starts the job, drives on to
//   the destination and delivers.
// It clicks buttons the way the player's clicks reach them and drives the car,
// never by moving it: by default through analog controls of its own (a VehicleInput
// that the car's controller reads), or with nothing but a player's keys
// (app/keys_driver.h). The town names what it relies on: the garage's buttons, the
// "Player" cars, the job buttons and the route "RotaDemo".
#include "app/keys_driver.h"
#include "app/route_driver.h"
#include "engine/core/handle.h"
#include "engine/core/world.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace av {

class Button;
class VehicleController;

class Autopilot final : public System {
public:
    enum class Driver { Analog, Keys };

    explicit Autopilot(World& world, Driver driver = Driver::Analog);
    ~Autopilot() override;

    // The step under way looks at the game as the last frame left it, and clicks or
    // drives for the next frame of `seconds`.
    void before_frame(float seconds);
    bool finished() const { return m_step == m_steps.size(); }
    // What the step under way waits for.
    const std::string& waiting_for() const;

    // A step done: what it waited for, and the name of its picture ("" for none).
    struct Done {
        std::string step;
        std::string picture;
    };
    std::vector<Done> take_done();

    // What the run did, as far as it got.
    struct Results {
        std::optional<float> balance_before; // as the town opened
        std::optional<float> car_price;      // car 1's, once bought
        std::optional<float> job_paid;
        int ai_cars_spawned = 0;
    };
    Results results() const;
    float balance() const;

    // Told of each click, with the button's path, as it is sent (a recording of the run).
    std::function<void(const std::string& path)> on_click;

    // Counts the traffic's cars as they come to life in the town.
    void object_activation_changed(GameObject& object) override;

private:
    struct Step {
        std::string waiting_for;
        std::string picture;
        std::function<bool()> done; // may act; true once what it waits for is there
        std::function<bool()> not_needed = {};
    };

    bool in_town();
    bool loading();
    bool browse_to(int car);
    bool afford(int car);
    bool bought();
    bool take_the_wheel();
    bool drive(const std::string& route);
    bool deliver();

    GameObject* shown(const std::string& name_or_path) const;
    Button* clickable(const std::string& name_or_path) const;
    bool click(const std::string& name_or_path);
    bool image_enabled(const std::string& name) const;
    float car_price(int car);
    void look_ahead(CarView& view) const;

    DriverControls route_controls(float seconds);

    World& m_world;
    Driver m_hands;
    std::vector<Step> m_steps;
    std::size_t m_step = 0;
    std::vector<Done> m_done;
    float m_seconds = 0.0f; // the coming frame's

    Ref<Component> m_garage;
    Ref<VehicleController> m_car;
    Ref<Component> m_controls; // the autopilot's VehicleInput
    std::optional<RouteDriver> m_driver;
    std::optional<KeysDriver> m_keys;
    std::optional<double> m_loading_since;
    std::optional<float> m_balance_before;
    std::optional<float> m_car_price;
    std::optional<float> m_balance_before_delivery;
    std::optional<float> m_job_paid;
    bool m_counting_traffic = false;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_traffic_at_start, m_traffic_seen; // ObjectIds
};

}
