#include "traffic/traffic_lights.h"
#include "engine/scene/registry.h"

void TrafficLight::UpdateState(States nextState)
{
    switch (nextState) {
    case States::green:
        green->set_active(true);
        red->set_active(false);
        collider->set_enabled(false);
        break;
    case States::red:
        green->set_active(false);
        red->set_active(true);
        collider->set_enabled(true);
        break;
    }
}

void TrafficLights::Open(int index)
{
    for (int i = 0; i < static_cast<int>(trafficLights.size()); ++i)
        trafficLights[i].UpdateState(i == index ? States::green : States::red);
}

// A restart begins with the stored light, which gets a fresh full phase; canPay
// keeps its value until the first 2 seconds have passed.
void TrafficLights::on_enable() { start_routine("ChargeStatus", ChargeStatus()); }

void TrafficLights::on_disable() { stop_all_routines(); }

av::Routine TrafficLights::ChargeStatus()
{
    for (;;) {
        Open(currentTrafficGreen);
        co_await av::wait_seconds(2.0f);
        canPay = true;
        // A phase of 2 seconds or less: this wait ends at the next frame.
        co_await av::wait_seconds(time - 2.0f);
        // A start index beyond the lights falls back to 0; a negative one climbs to it.
        if (currentTrafficGreen < static_cast<int>(trafficLights.size()) - 1)
            currentTrafficGreen = currentTrafficGreen + 1;
        else
            currentTrafficGreen = 0;
        canPay = false;
    }
}

AV_REGISTER(TrafficLights, av::field("trafficLights", &TrafficLights::trafficLights), av::field("time", &TrafficLights::time),
            av::field("currentTrafficGreen", &TrafficLights::currentTrafficGreen),
            av::field("canPay", &TrafficLights::canPay))
