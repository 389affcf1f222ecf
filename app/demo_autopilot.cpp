/*
 * Works through a fixed list of steps, finishing at most one per call of before_frame. A step is a
 * function that looks at the world, may queue a click or set the car's controls, and returns true
 * once its condition holds; until then it runs again on the next call. Objects are looked up by
 * name and the town's components by class name, so one that is not there yet keeps its step
 * waiting. Results pass between steps through members: take_the_wheel sets the car that drive
 * needs, and deliver notes the balance that the last step compares with.
 */
#include "app/demo_autopilot.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle_controller.h"

#include <cmath>
#include <sstream>

namespace av {

namespace {

// The demo reads the game's own components through their descriptions, as the state
// dump does: it stands on the names the town gives, not on the game's code.
float class_value(const char* name)
{
    for (const ClassValueInfo& v : registry::class_values())
        if (v.name == name) {
            // A value that is no number reads as NAN, just like an unknown name. NAN fails the <,
            // > and >= tests of the callers, so they take it as not ready.
            const Json j = v.write();
            return j.is_number() ? j.get<float>() : NAN;
        }
    return NAN;
}

Component* component_named(const GameObject& o, std::string_view class_name)
{
    for (auto& c : o.components())
        if (c->class_name() == class_name)
            return c.get();
    return nullptr;
}

// An unknown class or field gives a null Json rather than an error, so callers test the type
// before they read a value.
Json field_of(const Component& c, const char* field)
{
    const ComponentInfo* info = registry::find(c.class_name());
    const FieldInfo* f = info ? info->field(field) : nullptr;
    return f ? f->write(c) : Json();
}

}

Autopilot::Autopilot(World& world, Driver driver) : m_world(world), m_hands(driver)
{
    // Registering is what brings object_activation_changed its calls. The destructor undoes it
    // through m_world, so the world must outlive the autopilot.
    m_world.add_system(*this);
    const std::string job = "HUD/Trabalhos/IniciarCorreios";
    const std::string delivery = "HUD/Trabalhos/PointCorreios/Entregar";
    // The order matters, since a step counts on what the earlier ones left behind. The first two
    // steps carry a second function, not_needed, which skips them when the town is already open.
    // The last step reads m_balance_before_delivery unchecked, because it cannot start before
    // deliver has set it.
    m_steps = {
        // A demo that starts in the town itself has no menu to go through.
        {"the menu's button Jogar", "menu", [this] { return click("Jogar"); }, [this] { return in_town(); }},
        {"the loading screen (carregando_cidade) under way", "carregando", [this] { return loading(); },
         [this] { return in_town(); }},
        {"the town with its garage (Garagem)", "garagem", [this] { return in_town(); }},
        {"car 1 on show for sale (Proximo)", "", [this] { return browse_to(1); }},
        {"a balance of car 1's price (Bonus)", "", [this] { return afford(1); }},
        {"the button Comprar", "", [this] { return click("Comprar"); }},
        {"car 1 bought: the start button's image (Começar)", "comprado", [this] { return bought(); }},
        {"the button Começar", "", [this] { return click("Começar"); }},
        {"the active Player car with a VehicleController", "dirigindo", [this] { return take_the_wheel(); }},
        {"the car at the end of RotaDemo/Ida", "", [this] { return drive("Ida"); }},
        {job + " to show", "correios", [this, job] { return shown(job) != nullptr; }},
        {"the button " + job, "", [this, job] { return click(job); }},
        {"the car at the end of RotaDemo/Entrega", "", [this] { return drive("Entrega"); }},
        {delivery + " to show", "destino", [this, delivery] { return shown(delivery) != nullptr; }},
        {"the button " + delivery, "", [this] { return deliver(); }},
        {"the job's payment", "pago", [this] { return balance() != *m_balance_before_delivery; }},
    };
}

Autopilot::~Autopilot() { m_world.remove_system(*this); }

void Autopilot::before_frame(float seconds)
{
    m_seconds = seconds;
    // After the last step the player's keys are let go, as a key held by the drive would otherwise
    // stay down.
    if (finished()) {
        if (m_keys)
            m_keys->let_go();
        return;
    }
    const Step& step = m_steps[m_step];
    // not_needed is asked first, so a skipped step never acts. Both uses call in_town, whose first
    // success also records the opening balance and traffic.
    if (step.not_needed && step.not_needed())
        m_done.push_back({"not needed: " + step.waiting_for, ""});
    else if (step.done())
        m_done.push_back({step.waiting_for, step.picture});
    else
        return;
    ++m_step;
    // The payment is the change in balance since just before the delivery click: 500 before and
    // 650 now gives 150.
    if (m_step == m_steps.size() && m_balance_before_delivery)
        m_job_paid = balance() - *m_balance_before_delivery;
}

const std::string& Autopilot::waiting_for() const
{
    // Static, because the function returns a reference that must stay valid after the call.
    static const std::string nothing = "nothing (all steps done)";
    return finished() ? nothing : m_steps[m_step].waiting_for;
}

// Hands the list over and leaves an empty one, so a finished step is reported once.
std::vector<Autopilot::Done> Autopilot::take_done() { return std::exchange(m_done, {}); }

Autopilot::Results Autopilot::results() const
{
    Results r;
    r.balance_before = m_balance_before;
    r.car_price = m_car_price;
    r.job_paid = m_job_paid;
    // m_traffic_seen began as a copy of the cars at the start, so those are left out here: 3 at
    // the start and 5 seen gives 2 spawned.
    for (const auto& id : m_traffic_seen)
        r.ai_cars_spawned += m_traffic_at_start.contains(id) ? 0 : 1;
    return r;
}

float Autopilot::balance() const { return class_value("DataGame.Result"); }

void Autopilot::object_activation_changed(GameObject& o)
{
    // The call also comes for objects that are switched off, hence the test for active. The set
    // holds an id once, so a car switched off and on again adds nothing.
    if (m_counting_traffic && o.active_in_hierarchy() && component_named(o, "AIVehicle"))
        m_traffic_seen.insert({o.id().slot, o.id().generation});
}

// --- the steps ---

bool Autopilot::in_town()
{
    if (!m_world.find("Garagem") || !m_world.find("DATA"))
        return false;
    // Several steps call in_town; only the first success takes the snapshot, so later calls cannot
    // overwrite the opening balance.
    if (!m_balance_before) {
        m_balance_before = balance();
        // The traffic already in the town as it opens was not spawned during the run.
        m_world.for_each_object([this](GameObject& o) {
            if (component_named(o, "AIVehicle"))
                m_traffic_at_start.insert({o.id().slot, o.id().generation});
        });
        // Counting starts from the cars already there, and only after both sets are filled.
        m_traffic_seen = m_traffic_at_start;
        m_counting_traffic = true;
    }
    return true;
}

// Half a second into the loading screen, as far as the load has come by then.
bool Autopilot::loading()
{
    if (m_world.active_scene().name != "carregando_cidade")
        return false;
    if (!m_loading_since)
        m_loading_since = m_world.time().since_start;
    // The small tolerance is for summed frame times: thirty steps of 1/60 s can come out just
    // under 0.5, and the thirtieth should still count.
    return m_world.time().since_start - *m_loading_since >= 0.5 - 1e-6;
}

bool Autopilot::browse_to(int car)
{
    // The index is read before this call's click, which is only queued, so the result of a click
    // shows on a later call. A NAN index matches no branch: nothing is clicked and the step waits.
    const float index = class_value("DataGame.SelectionIndexCar");
    if (index < static_cast<float>(car))
        click("Proximo");
    else if (index > static_cast<float>(car))
        click("Anterior");
    // On show and for sale: the garage shows the start button for the car before
    // one frame longer.
    return index == static_cast<float>(car) && !image_enabled("Começar");
}

bool Autopilot::afford(int car)
{
    const float price = car_price(car);
    // Without this test an unknown price would fail the comparison below, and Bonus would be
    // clicked on each call.
    if (std::isnan(price))
        return false;
    if (balance() >= price)
        return true;
    // One click per call, then the balance is read afresh on the next, so the clicks stop once it
    // covers the price.
    click("Bonus");
    return false;
}

bool Autopilot::bought()
{
    if (!image_enabled("Começar"))
        return false;
    // Noted only after the purchase, so that the results name a price only for a car that was
    // bought. It comes from the garage's price list, not from the change in balance.
    m_car_price = car_price(1);
    return true;
}

bool Autopilot::take_the_wheel()
{
    // Takes the first Player object whose controller is active and enabled, and passes over the
    // others.
    for (GameObject* o : m_world.find_all_with_tag("Player"))
        if (auto* controller = o->get_component<VehicleController>(); controller && controller->is_active_and_enabled()) {
            m_car.reset(controller);
            // With keys the controller keeps its own input and the world's keyboard is worked
            // instead, so m_controls stays empty; drive uses this to tell the two ways apart.
            if (m_hands == Driver::Keys) {
                m_keys.emplace(m_world.keyboard(), controller->key_ramps());
                return true;
            }
            GameObject& hands = m_world.create_object("Autopiloto");
            VehicleInput& input = hands.add_component<VehicleInput>();
            // Done after the component is added, so the object comes to life complete.
            m_world.bring_to_life(hands);
            m_controls.reset(&input);
            controller->input.reset(&input); // in place of the on-screen pedals
            return true;
        }
    return false;
}

bool Autopilot::drive(const std::string& route)
{
    VehicleController* car = m_car.get();
    auto* input = dynamic_cast<VehicleInput*>(m_controls.get());
    // Needs take_the_wheel to have succeeded. If the car or its input is gone, the step waits
    // instead of using a dead object.
    if (!car || (!input && !m_keys))
        return false;
    // The route driver is made on a leg's first call and dropped on arrival, so the next leg
    // starts from where the car then stands. The children of the route object are its points, in
    // their order in the scene.
    if (!m_driver) {
        GameObject* points = shown("RotaDemo/" + route);
        if (!points)
            return false;
        std::vector<Vec3> way;
        for (auto& p : points->children())
            way.push_back(p->transform.position());
        m_driver.emplace(car->transform().position(), std::move(way));
    }
    if (m_keys) {
        // Here KeysDriver decides when to ask for new controls, and they are worked out for its
        // own interval decide_every instead of one frame.
        m_keys->before_frame(m_world.time().since_start, m_seconds,
                             [this] { return route_controls(static_cast<float>(KeysDriver::decide_every)); });
    } else {
        const DriverControls c = route_controls(m_seconds);
        input->throttle = c.throttle;
        input->brake = c.brake;
        input->steer = c.steer;
        input->handbrake = c.handbrake;
    }
    if (!m_driver->arrived())
        return false;
    m_driver.reset();
    return true;
}

// What the route driver wants for the next `seconds`, from the car as it is now.
DriverControls Autopilot::route_controls(float seconds)
{
    // m_car and m_driver are used unchecked, because drive, the only caller, has made sure of
    // both.
    const VehicleController& car = *m_car;
    const Transform& pose = car.transform();
    CarView view;
    view.position = pose.position();
    view.forward = pose.forward();
    view.speed_kmh = car.forward_speed_kmh();
    view.steer_limit = car.steer_limit();
    // Writes a distance only when it finds something; the fresh view of each call keeps an old
    // sighting from lingering.
    look_ahead(view);
    return m_driver->drive(view, seconds);
}

bool Autopilot::deliver()
{
    // Read before the click and kept only if the click was sent, so a payment that follows at once
    // is still measured in full.
    const float before = balance();
    if (!click("HUD/Trabalhos/PointCorreios/Entregar"))
        return false;
    m_balance_before_delivery = before;
    return true;
}

// --- what the player sees ---

GameObject* Autopilot::shown(const std::string& name_or_path) const
{
    std::istringstream names(name_or_path);
    std::string name;
    std::getline(names, name, '/');
    GameObject* o = m_world.find(name);
    while (o && std::getline(names, name, '/')) {
        GameObject* parent = o;
        o = nullptr;
        // Inactive children are passed over, so a hidden object is not taken for a shown one of
        // the same name. The loop runs on after a match: of several active namesakes the last is
        // taken.
        for (auto& child : parent->children())
            if (child->name == name && child->active_in_hierarchy())
                o = child.get();
    }
    return o;
}

Button* Autopilot::clickable(const std::string& name_or_path) const
{
    GameObject* o = shown(name_or_path);
    Button* b = o ? o->get_component<Button>() : nullptr;
    return b && b->is_active_and_enabled() && b->interactable ? b : nullptr;
}

bool Autopilot::click(const std::string& name_or_path)
{
    Button* b = clickable(name_or_path);
    if (!b)
        return false;
    if (on_click)
        on_click(b->game_object().path());
    // The click runs later, when the button may have been destroyed, so the queue holds a Ref and
    // tests it. True from this method means the click was sent, not that it has had its effect.
    m_world.queue_input([button = Ref<Button>(b)] {
        if (Button* live = button.get())
            live->click();
    });
    return true;
}

bool Autopilot::image_enabled(const std::string& name) const
{
    const GameObject* o = shown(name);
    const Image* image = o ? o->get_component<Image>() : nullptr;
    return image && image->enabled();
}

float Autopilot::car_price(int car)
{
    // The search through all objects is done once and repeated only when the Ref is empty. The
    // inner test of m_garage keeps the first match.
    if (!m_garage)
        m_world.for_each_object([this](GameObject& o) {
            if (Component* c = component_named(o, "SeleçaoCarros"); c && !m_garage && o.active_in_hierarchy())
                m_garage.reset(c);
        });
    const Component* garage = m_garage.get();
    const Json prices = garage ? field_of(*garage, "ValorVeiculos") : Json();
    // The list counts from 0, so car 1 is its second entry, and a list of one price gives NAN.
    return prices.is_array() && static_cast<int>(prices.size()) > car && prices[car].is_number() ? prices[car].get<float>()
                                                                                               : NAN;
}

// What a careful driver looks out for straight ahead of the car, in metres from its
// front: another car (a body of its own), and a red light's stop line (the trigger
// box across an approach that a traffic-light group enables while the light is red,
// turned along the way the car drives).
void Autopilot::look_ahead(CarView& view) const
{
    PhysicsWorld* physics = PhysicsWorld::find();
    const VehicleController* car = m_car.get();
    // Flattened to the ground plane, so a slope does not tilt the rays. A car pointing almost
    // straight up or down has no usable direction left and sees nothing.
    Vec3 forward{view.forward.x, 0.0f, view.forward.z};
    if (!physics || !car || glm::length(forward) < 0.1f)
        return;
    forward = glm::normalize(forward);
    // The rays start 2.3 m ahead of the car's position and 0.8 m above it, so something 12.3 m
    // from that position along the way is reported at 10 m.
    const Vec3 front = view.position + world_up * 0.8f + forward * 2.3f;
    const Rigidbody* own = car->game_object().get_component<Rigidbody>();
    constexpr float reach = 40.0f;
    physics::RaycastHit hit;
    if (physics->raycast(front, forward, reach, &hit, own, false) && hit.rigidbody)
        view.car_ahead = hit.distance;
    // The dot product is 1 or -1 for a box lying along the car's way and 0 for one on a crossing
    // street; 0.7 allows about 45 degrees either way.
    if (physics->raycast(front, forward, reach, &hit, own, true) && hit.collider && hit.collider->is_trigger() &&
        std::abs(glm::dot(hit.object->transform.forward(), forward)) > 0.7f)
        for (const GameObject* o = hit.object; o; o = o->parent())
            if (component_named(*o, "TrafficLights")) {
                // The component may sit on the box itself or on any parent above it; the first one
                // found settles it.
                view.red_light_ahead = hit.distance;
                break;
            }
}

}
