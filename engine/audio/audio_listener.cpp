/*
 * Keeps the enabled listeners in a list whose last entry is the current one, so disabling or
 * destroying it hands hearing back to the one enabled before it.
 */
#include "engine/audio/audio_listener.h"
#include "engine/scene/registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace av {

namespace {
std::vector<AudioListener*> g_enabled; // in the order they were enabled
float g_volume = 1.0f;
}

AudioListener::~AudioListener() { std::erase(g_enabled, this); }

void AudioListener::on_enable()
{
    // Enabling an already listed listener moves it to the end, so no pointer is listed twice.
    std::erase(g_enabled, this);
    g_enabled.push_back(this);
}

void AudioListener::on_disable() { std::erase(g_enabled, this); }

AudioListener* AudioListener::current() { return g_enabled.empty() ? nullptr : g_enabled.back(); }

float AudioListener::volume() { return g_volume; }

void AudioListener::set_volume(float volume) { g_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

AV_REGISTER(AudioListener)

// The state dump shows the volume beside the game's class-wide values.
[[maybe_unused]] static const bool volume_in_dump = [] {
    registry::add_class_value({"AudioListener.volume", [] { return float_json(AudioListener::volume()); }});
    return true;
}();

}
