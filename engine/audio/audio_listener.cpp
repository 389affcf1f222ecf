#include "engine/audio/audio_listener.h"
#include "engine/scene/registry.h"

#include <algorithm>
#include <vector>

namespace av {

namespace {
std::vector<AudioListener*> g_enabled; // in the order they were enabled
}

AudioListener::~AudioListener() { std::erase(g_enabled, this); }

void AudioListener::on_enable()
{
    std::erase(g_enabled, this);
    g_enabled.push_back(this);
}

void AudioListener::on_disable() { std::erase(g_enabled, this); }

AudioListener* AudioListener::current() { return g_enabled.empty() ? nullptr : g_enabled.back(); }

AV_REGISTER(AudioListener)

}
