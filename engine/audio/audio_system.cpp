/*
 * Mirrors the voices of the audio sources onto OpenAL sources and buffers. end_frame() drives it:
 * finished voices are dropped by game time, the listener is placed, each remaining voice is
 * matched by id to a Playing entry that start() or update() brings up to date, and entries whose
 * voice is gone are silenced. Clips are uploaded on first use and their buffers freed once nobody
 * else holds the clip. Without a device the same call just tidies the source lists. AL calls act
 * on the current context, so make_current() has to come before them.
 */
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace av {

// The device, its context and what is on it. OpenAL's frame is right-handed (z
// towards the listener); the game's is left-handed (z forward), so z flips on the
// way in.
struct AudioSystem::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr; // loopback only
    LPALDEFERUPDATESSOFT defer_updates = nullptr;
    LPALPROCESSUPDATESSOFT process_updates = nullptr;
    bool can_spatialize = false; // AL_SOFT_source_spatialize: stereo clips heard in place too
    bool can_disconnect = false; // ALC_EXT_disconnect: a device that goes away is noticed

    // Sharing ownership of the clip keeps its address from being reused by another clip while that
    // address is the key in buffers.
    struct Buffer {
        std::shared_ptr<AudioClip> clip;
        ALuint id = 0;
    };
    // What was last sent to the device for one voice. The -1 values match no real setting, so the
    // first update() sends gain and spatial mode, and pitch once the clock runs.
    struct Playing {
        ALuint source = 0; // 0: no voice was free, the sound stays silent
        // Cleared for all entries at the start of the matching pass and set for voices still
        // present; whatever stays false is silenced.
        bool seen = false;
        bool running = false;
        float gain = -1.0f;
        float pitch = -1.0f;
        int spatial = -1;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::unordered_map<std::uint64_t, Playing> playing; // by voice id
    // Stopped OpenAL sources with no buffer attached, kept for the next sound instead of being
    // deleted.
    std::vector<ALuint> idle_sources;
    bool warned_full = false;

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device();

    void make_current() const { alcMakeContextCurrent(context); }
    ALuint buffer_for(const std::shared_ptr<AudioClip>& clip);
    ALuint take_source();
    ALuint start(const AudioVoice& voice, double now, float pitch);
    void update(Playing& p, const AudioSource& s, float gain, float time_scale);
    void silence(const Playing& p);
};

// The order matters: OpenAL will not delete a buffer that a source still uses, so sources go
// first, and a device cannot be closed while it still has a context. After a constructor that gave
// up early, context or even device may be null.
AudioSystem::Device::~Device()
{
    if (context) {
        make_current();
        for (auto& [id, p] : playing)
            if (p.source)
                idle_sources.push_back(p.source);
        for (ALuint s : idle_sources) {
            alSourceStop(s);
            alDeleteSources(1, &s);
        }
        for (auto& [clip, b] : buffers)
            alDeleteBuffers(1, &b.id);
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device)
        alcCloseDevice(device);
}

// Returns the device buffer for the clip, uploading it the first time. A failed upload gives 0 and
// is not remembered, so the next voice with that clip tries again.
ALuint AudioSystem::Device::buffer_for(const std::shared_ptr<AudioClip>& clip)
{
    if (auto it = buffers.find(clip.get()); it != buffers.end())
        return it->second.id;
    // Clears any earlier error, so the check below reports on this upload alone.
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    const auto& samples = clip->samples();
    alBufferData(id, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)), clip->sample_rate());
    if (alGetError() != AL_NO_ERROR) {
        if (id)
            alDeleteBuffers(1, &id);
        log::write("AudioSystem: the clip \"" + clip->asset_path() + "\" could not be loaded onto the device");
        return 0;
    }
    buffers[clip.get()] = {clip, id};
    return id;
}

// Prefers an idle source and generates a new one when there is none. Returns 0 when the device is
// full, which is logged once in the life of the device.
ALuint AudioSystem::Device::take_source()
{
    if (!idle_sources.empty()) {
        ALuint s = idle_sources.back();
        idle_sources.pop_back();
        return s;
    }
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR || !s) {
        if (!warned_full)
            log::write("AudioSystem: the device has no free voice; further sounds stay silent while it is full");
        warned_full = true;
        return 0;
    }
    return s;
}

// Prepares a source with buffer, loop flag and offset but does not play it; update() does that
// once the remaining settings are in place. The buffer is fetched first so that a failed upload
// does not take a source out of the idle list.
ALuint AudioSystem::Device::start(const AudioVoice& voice, double now, float pitch)
{
    const ALuint buffer = buffer_for(voice.clip);
    if (!buffer)
        return 0;
    const ALuint s = take_source();
    if (!s)
        return 0;
    alSourceRewind(s); // a reused voice was stopped; a stopped one would not start again
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
    // Usually 0; later when the voice began before this system did.
    double at = voice.position(now, pitch);
    // A 2 s loop at position 5 s starts 1 s in. The length is above 0 here, because end_frame()
    // has already dropped voices with empty clips.
    if (voice.loop)
        at = std::fmod(at, static_cast<double>(voice.clip->length()));
    alSourcef(s, AL_SEC_OFFSET, static_cast<float>(at));
    return s;
}

void AudioSystem::Device::update(Playing& p, const AudioSource& s, float gain, float time_scale)
{
    const ALuint src = p.source;
    if (gain != p.gain)
        alSourcef(src, AL_GAIN, p.gain = gain);
    // The sound follows the game's clock: a slowed game plays it slower and lower,
    // and a stopped clock holds it where it is.
    if (time_scale > 0.0f) {
        // Pitch 2 at time scale 0.5 plays at 1. With the clock stopped the pitch is left alone,
        // and the pause below holds the sound.
        const float pitch = std::clamp(s.pitch() * time_scale, 0.001f, 100.0f);
        if (pitch != p.pitch)
            alSourcef(src, AL_PITCH, p.pitch = pitch);
    }
    if (int spatial = s.spatial ? 1 : 0; spatial != p.spatial) {
        p.spatial = spatial;
        alSourcei(src, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        if (can_spatialize)
            alSourcei(src, AL_SOURCE_SPATIALIZE_SOFT, spatial ? AL_TRUE : AL_FALSE);
        // A position of zero relative to the listener, with no rolloff, makes the sound
        // independent of where the object is. The branch below sets the rolloff back to 1 if the
        // source turns spatial.
        if (!spatial) {
            alSource3f(src, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
        }
    }
    if (s.spatial) {
        const Vec3 at = s.transform().position();
        // Keeps the reference distance above 0 and the maximum no smaller than it. With
        // min_distance 1, a source 4 units away is heard at a quarter of its gain.
        const float near = std::max(s.min_distance, 0.01f);
        alSource3f(src, AL_POSITION, at.x, at.y, -at.z);
        alSourcef(src, AL_REFERENCE_DISTANCE, near);
        alSourcef(src, AL_MAX_DISTANCE, std::max(s.max_distance, near));
        alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
    }
    const bool run = time_scale > 0.0f;
    // running starts false, so a new voice is played on its first update with the clock running;
    // one begun while the clock is stopped waits, ready at its offset.
    if (run != p.running) {
        p.running = run;
        ALint state = AL_INITIAL;
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        if (!run)
            alSourcePause(src);
        else if (state != AL_STOPPED) // a sound that has ended on the device does not start over
            alSourcePlay(src);
    }
}

// Detaching the buffer lets end_frame() delete it later in the same frame; OpenAL refuses while a
// source still holds it. The source then returns to the idle list.
void AudioSystem::Device::silence(const Playing& p)
{
    if (!p.source)
        return;
    alSourceStop(p.source);
    alSourcei(p.source, AL_BUFFER, 0);
    idle_sources.push_back(p.source);
}

// The device is built in a local and moved to m_device as the last step. Each early return
// therefore leaves the system silent, with the name "silent" and rate 0, and the local's
// destructor closes whatever was opened.
AudioSystem::AudioSystem(Output output, int loopback_rate)
{
    if (output == Output::Silent)
        return;
    auto device = std::make_unique<Device>();
    if (output == Output::DefaultDevice) {
        device->device = alcOpenDevice(nullptr);
        if (!device->device) {
            log::write("AudioSystem: no sound device; the game goes on silently");
            return;
        }
        device->context = alcCreateContext(device->device, nullptr);
    } else {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            log::write("AudioSystem: OpenAL has no loopback device; the game goes on silently");
            return;
        }
        // Looked up with a null device because the loopback device does not exist yet; this
        // function is what opens it.
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        device->render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device->device = open ? open(nullptr) : nullptr;
        if (!device->device || !supported || !device->render ||
            !supported(device->device, loopback_rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            log::write("AudioSystem: the loopback device cannot mix stereo floats at " + std::to_string(loopback_rate) +
                       " Hz; the game goes on silently");
            return;
        }
        // Plain stereo panning, without head-related filters or a limiter, so what is
        // rendered follows the gains that were set.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, loopback_rate, ALC_HRTF_SOFT, ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        device->context = alcCreateContext(device->device, attributes);
    }
    if (!device->context) {
        log::write("AudioSystem: the sound device refused a context; the game goes on silently");
        return;
    }
    device->make_current();
    // Gain falls as reference distance over distance, held constant nearer than the reference and
    // beyond the maximum, which is what min_distance and max_distance describe.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    device->can_spatialize = alIsExtensionPresent("AL_SOFT_source_spatialize");
    device->can_disconnect = alcIsExtensionPresent(device->device, "ALC_EXT_disconnect");
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        device->defer_updates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
        device->process_updates = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    }
    ALCint rate = loopback_rate;
    alcGetIntegerv(device->device, ALC_FREQUENCY, 1, &rate);
    m_sample_rate = rate;
    if (const ALCchar* name = alcGetString(device->device, ALC_DEVICE_SPECIFIER))
        m_output_name = name;
    if (output == Output::Loopback)
        m_output_name = "loopback";
    m_device = std::move(device);
}

// Defined here because Device is an incomplete type in the header, and unique_ptr needs the whole
// type to delete it.
AudioSystem::~AudioSystem() = default;

bool AudioSystem::has_output() const { return m_device != nullptr; }

void AudioSystem::lose_device(const char* why)
{
    log::write(std::string("AudioSystem: ") + why + "; the game goes on silently");
    // Destroys the context with its sources and buffers. The audio sources keep their voices and
    // go on by game time.
    m_device.reset();
    m_output_name = "silent";
    m_sample_rate = 0;
}

void AudioSystem::end_frame()
{
    const Time& clock = World::current().time();
    const double now = clock.since_start;
    // Done with or without a device, and before the voices are matched, so a voice that has played
    // out is silenced this frame. It changes each source's voices but not the list being walked.
    for (AudioSource* s : AudioSource::sounding())
        s->drop_finished(now);
    if (m_device && m_device->can_disconnect) {
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(m_device->device, ALC_CONNECTED, 1, &connected);
        if (!connected)
            lose_device("the sound device went away");
    }
    if (!m_device) {
        AudioSource::forget_silent();
        return;
    }
    Device& d = *m_device;
    // The current context is shared by the process, so another AudioSystem may have replaced it
    // since the last frame.
    d.make_current();
    if (d.defer_updates)
        d.defer_updates(); // the frame's changes reach the mixer together

    Vec3 position{0.0f}, forward = world_forward, up = world_up;
    if (AudioListener* listener = AudioListener::current()) {
        position = listener->transform().position();
        forward = listener->transform().forward();
        up = listener->transform().up();
    }
    alListener3f(AL_POSITION, position.x, position.y, -position.z);
    // Forward first, then up, as OpenAL expects. The game's default forward of +z becomes -z.
    const float orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, AudioListener::volume());

    for (auto& [id, p] : d.playing)
        p.seen = false;
    for (AudioSource* s : AudioSource::sounding()) {
        for (const AudioVoice& v : s->voices()) {
            // Voice ids are not reused, so restarting a clip makes a fresh entry while the old one
            // goes unseen and is silenced.
            auto [it, fresh] = d.playing.try_emplace(v.id);
            Device::Playing& p = it->second;
            p.seen = true;
            if (fresh)
                p.source = d.start(v, now, s->pitch());
            // start() is tried just once per voice: one that got no source stays silent to its
            // end, even if a source becomes idle later.
            if (!p.source)
                continue;
            // A one-shot's own level is on top of the source's.
            d.update(p, *s, std::clamp(s->volume() * v.volume_scale, 0.0f, 1.0f), clock.scale);
        }
    }
    // Voices that ended (played out, stopped, or gone with their source) fall silent.
    std::erase_if(d.playing, [&](const auto& entry) {
        if (entry.second.seen)
            return false;
        d.silence(entry.second);
        return true;
    });
    AudioSource::forget_silent();
    // Must follow the silencing above, which detaches buffers. A count of 1 is the map's own
    // reference.
    std::erase_if(d.buffers, [](const auto& entry) {
        if (entry.second.clip.use_count() > 1)
            return false; // a source or a voice still holds the clip
        alDeleteBuffers(1, &entry.second.id);
        return true;
    });
    // Applies what was deferred above; without it the changes would stay pending.
    if (d.process_updates)
        d.process_updates();
}

void AudioSystem::render(std::span<float> stereo)
{
    if (!m_device || !m_device->render) {
        std::fill(stereo.begin(), stereo.end(), 0.0f);
        return;
    }
    m_device->make_current();
    // The count is in stereo frames, so 882 floats are 441 frames.
    m_device->render(m_device->device, stereo.data(), static_cast<ALCsizei>(stereo.size() / 2));
}

// Entries with source 0 are voices the device could not play, so they are left out.
std::size_t AudioSystem::voices_sounding() const
{
    if (!m_device)
        return 0;
    return static_cast<std::size_t>(
        std::count_if(m_device->playing.begin(), m_device->playing.end(), [](auto& e) { return e.second.source != 0; }));
}

}
