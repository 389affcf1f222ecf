/*
 * Keeps the voices a source is playing and works out from game time when each is over. play() and
 * play_one_shot() both go through add_voice(), which gives the voice a new id and the current time
 * and enters the source in the shared g_sounding list. stop() empties the voices but leaves the
 * source listed until forget_silent() runs or the source is destroyed, so code walking sounding()
 * can meet sources without voices.
 */
#include "engine/audio/audio_source.h"
#include "engine/core/failure.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/registry.h"

#include <algorithm>

namespace av {

namespace {
// As the world's waits: a clip of 0.5 s played for 25 frames of 0.02 s has played out.
std::uint64_t g_next_voice = 1;
std::vector<AudioSource*> g_sounding;
}

bool AudioVoice::over(double now, float pitch) const
{
    const double length = clip ? clip->length() : 0.0;
    // A missing or zero-length clip is over even when looping, which spares later code from
    // wrapping by a length of 0.
    if (length <= 0.0)
        return true;
    return !loop && position(now, pitch) + time_margin >= length;
}

AudioSource::~AudioSource() { unlist(); }

void AudioSource::set_volume(float v) { m_volume = v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }

void AudioSource::set_pitch(float p)
{
    // Written so that NaN fails the comparison and becomes 0.05.
    p = p >= 0.05f ? std::min(p, 4.0f) : 0.05f;
    if (p == m_pitch)
        return;
    if (!m_voices.empty()) {
        // Voices go on from where they are, at the new speed.
        const double now = time().since_start;
        for (auto& v : m_voices) {
            // Rebased with the old pitch, before m_pitch changes. A voice started at 10 s with
            // pitch 1 that goes to pitch 2 at 12 s gets offset 2, so at 13 s it stands at 4 s, not
            // 6.
            v.offset = v.position(now, m_pitch);
            v.started = now;
        }
    }
    m_pitch = p;
}

bool AudioSource::refuse_inactive(const char* step) const
{
    if (is_active_and_enabled())
        return false;
    log::write(std::string("AudioSource.") + step + " ignored: the source is not active (" + game_object().path() +
               ")");
    return true;
}

void AudioSource::play()
{
    if (refuse_inactive("play"))
        return;
    std::erase_if(m_voices, [](const AudioVoice& v) { return !v.one_shot; });
    if (!clip)
        return;
    add_voice({.clip = clip, .loop = loop, .one_shot = false});
}

void AudioSource::play_one_shot(const std::shared_ptr<AudioClip>& one_shot_clip, float volume_scale)
{
    if (!one_shot_clip)
        fail("AudioSource.play_one_shot: no clip");
    if (refuse_inactive("play_one_shot"))
        return;
    add_voice({.clip = one_shot_clip, .volume_scale = std::max(volume_scale, 0.0f), .one_shot = true});
}

void AudioSource::add_voice(AudioVoice voice)
{
    const double now = time().since_start;
    // Clears out finished voices here too, so repeated one-shots do not pile up between frames.
    drop_finished(now);
    voice.id = g_next_voice++;
    voice.started = now;
    voice.offset = 0.0;
    m_voices.push_back(std::move(voice));
    if (!m_listed) {
        m_listed = true;
        g_sounding.push_back(this);
    }
}

void AudioSource::stop() { m_voices.clear(); }

bool AudioSource::is_playing() const
{
    if (m_voices.empty())
        return false;
    const double now = time().since_start;
    return std::any_of(m_voices.begin(), m_voices.end(), [&](const AudioVoice& v) { return !v.over(now, m_pitch); });
}

void AudioSource::drop_finished(double now)
{
    std::erase_if(m_voices, [&](const AudioVoice& v) { return v.over(now, m_pitch); });
}

void AudioSource::on_enable()
{
    if (play_on_awake)
        play();
}

void AudioSource::on_disable() { stop(); }

const std::vector<AudioSource*>& AudioSource::sounding() { return g_sounding; }

void AudioSource::forget_silent()
{
    std::erase_if(g_sounding, [](AudioSource* s) {
        if (!s->m_voices.empty())
            return false;
        // Cleared along with the removal, or add_voice() would never list this source again.
        s->m_listed = false;
        return true;
    });
}

void AudioSource::unlist()
{
    if (m_listed)
        std::erase(g_sounding, this);
    m_listed = false;
}

AV_REGISTER(AudioSource, field("clip", &AudioSource::clip),
            property("volume", &AudioSource::volume, &AudioSource::set_volume), field("loop", &AudioSource::loop),
            field("play_on_awake", &AudioSource::play_on_awake), field("spatial", &AudioSource::spatial),
            property("pitch", &AudioSource::pitch, &AudioSource::set_pitch),
            field("min_distance", &AudioSource::min_distance), field("max_distance", &AudioSource::max_distance))

}
