#pragma once
// Everything a run of the game needs before its first frame, in the order it is
// set up: the log file, the locale, the preference store, the world with its
// systems, the startup work, and the scene catalogue.
#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/network.h"
#include "engine/platform/preference_store.h"
#include "engine/scene/scene_manager.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace av {

struct SessionOptions {
    std::string locale;                         // empty: from the environment
    std::optional<std::filesystem::path> prefs; // empty: AVENIDA_PREFS, else the user's data folder
    std::optional<std::filesystem::path> log_file;
    unsigned long long seed = 0;
    bool seeded = false;
    bool sound = false; // the sound device; the headless runner keeps sources' time without one
    bool developer_keys = false; // --dev-keys: the money and garage shortcut keys work
    int threads = 0;             // --threads: the world's threads; 0: one a core
};

class GameSession {
public:
    explicit GameSession(const SessionOptions& options);
    ~GameSession();

    World& world() { return m_world; }
    SceneManager& scenes() { return *m_scenes; }
    PreferenceStore& preferences() { return *m_preferences; }
    Downloader& downloads() { return *m_downloads; }

private:
    std::unique_ptr<PreferenceStore> m_preferences;
    AudioSystem m_audio; // outlives the world, whose objects' sources stop as they go
    World m_world;
    std::unique_ptr<PhysicsWorld> m_physics;
    std::unique_ptr<SceneManager> m_scenes;
    std::unique_ptr<Downloader> m_downloads; // ends its downloads before the world goes
};

std::filesystem::path preferences_path(const SessionOptions& options);

}
