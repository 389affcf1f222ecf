/*
 * Sets up one run in its constructor and takes it down in its destructor. The preference store and
 * the random seed are ready before physics, scenes and downloads are made, and the startup hooks
 * come last, when the whole world is in place.
 */
#include "app/game_session.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/startup.h"
#include "engine/core/worker_pool.h"
#include "engine/platform/number_format.h"

#include <chrono>
#include <cstdlib>

namespace av {

std::filesystem::path preferences_path(const SessionOptions& options)
{
    if (options.prefs)
        return *options.prefs;
    // A variable that is set but empty counts as not set, and the default path is used.
    if (const char* env = std::getenv("AVENIDA_PREFS"); env && *env)
        return env;
    return default_preferences_path();
}

GameSession::GameSession(const SessionOptions& options)
    : m_audio(options.sound ? AudioSystem::Output::DefaultDevice : AudioSystem::Output::Silent)
{
    log::open_file(options.log_file ? *options.log_file : log::default_file());
    format::set_locale(options.locale);
    m_preferences = std::make_unique<PreferenceStore>(preferences_path(options));
    // Without a given seed the clock's count is used, so that runs differ from each other.
    random::seed(options.seeded ? options.seed
                                : static_cast<unsigned long long>(
                                      std::chrono::steady_clock::now().time_since_epoch().count()));
    // Zero or a negative count asks for the machine's own number.
    m_world.set_threads(options.threads > 0 ? options.threads : WorkerPool::machine_threads());
    m_world.set_preferences(m_preferences.get());
    m_world.keyboard().set_developer_keys(options.developer_keys);
    m_world.add_system(m_audio);
    m_physics = std::make_unique<PhysicsWorld>(m_world);
    m_scenes = std::make_unique<SceneManager>(m_world);
    m_downloads = std::make_unique<Downloader>(m_world);
    run_startup_hooks(m_world);
}

GameSession::~GameSession()
{
    // The world's objects go first: their last hooks may still write preferences,
    // which the store then commits as it closes.
    m_scenes.reset();
    m_preferences->commit();
    log::close_file();
}

}
