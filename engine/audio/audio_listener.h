#pragma once
// The ears of the game: spatial sources are heard from this object's position and
// orientation (the camera carries it). With several enabled, the one enabled last
// listens; with none, the listener stands at the world's origin facing +z.
#include "engine/core/object.h"

namespace av {

class AudioListener : public Component {
    AV_COMPONENT(AudioListener)
public:
    AudioListener() = default;
    ~AudioListener() override;
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    void on_enable() override;
    void on_disable() override;

    static AudioListener* current();

    // The level of everything the game plays, 0 (silent) to 1: the player's volume,
    // global to the running game like the quality settings.
    static float volume();
    static void set_volume(float volume); // clamped to 0 to 1; NaN counts as 0
};

}
