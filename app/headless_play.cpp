/*
 * Plays the demo in a loop of fixed frame steps and prints its progress and a summary. Each pass
 * runs one world frame, then lets the autopilot look at the result and queue its input for the
 * next, then takes the pictures that are due. Game time comes from the frame count and never from
 * the wall clock, which is used only for the speed figures at the end. A recorder, when asked for,
 * wraps each frame and is told of clicks and downloads through callbacks.
 */
#include "app/headless_play.h"
#include "app/demo_autopilot.h"
#include "app/offscreen_pictures.h"
#include "app/session_recorder.h"
#include "app/temporary_folder.h"
#include "engine/core/log.h"
#include "engine/platform/number_format.h"
#include "engine/render/opengl/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <stdlib.h>

namespace av {

namespace {

std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// NAN marks a balance that could not be read, and is shown as none like a missing amount.
std::string money(const std::optional<float>& amount)
{
    return amount && !std::isnan(*amount) ? format::currency0(*amount) : "none";
}

// Pictures into the folder, named by the game time they show: "0012.5-garagem.png".
class Pictures {
public:
    // A folder or renderer that cannot be had is told once and leaves m_renderer null; take then
    // does nothing and the demo plays on. With take_pictures off nothing is printed here at all.
    explicit Pictures(const HeadlessPlayOptions& o)
        : m_folder(o.pictures.empty() ? log::default_file().parent_path() / "demo" : o.pictures)
    {
        if (!o.take_pictures)
            return;
        std::string error;
        std::error_code made;
        std::filesystem::create_directories(m_folder, made);
        if (made)
            error = "cannot make the folder " + m_folder.string() + ": " + made.message();
        else
            m_renderer = OffscreenPictures::open(o.picture_width, o.picture_height, error);
        if (m_renderer)
            std::cout << "pictures: " << m_folder.string() << "\n";
        else
            std::cout << "no pictures: " << error << "\n";
    }

    void take(World& world, double seconds, const std::string& what)
    {
        if (!m_renderer)
            return;
        char name[32];
        // The zeros in front make the names sort by time, up to 9999.9 seconds.
        std::snprintf(name, sizeof name, "%06.1f", seconds);
        const std::filesystem::path file = m_folder / (name + (what.empty() ? "" : "-" + what) + ".png");
        std::string error;
        if (m_renderer->write(world, file, error))
            ++m_taken;
        else
            std::cout << "picture " << file.string() << ": " << error << "\n";
    }

    std::string summary() const
    {
        return m_renderer ? std::to_string(m_taken) + " in " + m_folder.string() : "none";
    }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<OffscreenPictures> m_renderer;
    int m_taken = 0;
};

}

int play_headless(const HeadlessPlayOptions& options)
{
    // Declared before the session, so it is destroyed after it: the folder must still exist when
    // the preference store commits and closes.
    std::optional<TemporaryFolder> temporary;
    SessionOptions session = options.session;
    session.seeded = true; // without --seed, seed 0: the demo repeats itself
    if (!session.prefs) {
        temporary.emplace("avenida-demo");
        session.prefs = temporary->path / "preferences.db";
    }

    NullRenderer null_renderer; // outlives the session's world
    GameSession game(session);
    // Taken before the scene loads, as the game may write preferences from then on and a replay
    // has to begin with the earlier values.
    const auto preferences_at_start = game.preferences().entries(); // what a recording replays from
    World& world = game.world();
    world.add_system(null_renderer);
    if (auto errors = game.scenes().load_now(options.scene); !errors.empty()) {
        for (auto& e : errors)
            std::cerr << e.text() << "\n";
        return 1;
    }
    std::cout << "Avenida, headless demo: the autopilot plays from the " << options.scene
              << " scene to a paid mail delivery\n";
    std::cout << "preferences: " << session.prefs->string()
              << (temporary ? " (a store of this run's own, removed at its end)" : "") << "\n";
    Pictures pictures(options);

    // Made after the session, so its destructor can still take it out of a living world.
    Autopilot autopilot(world, options.driver);
    const double frame_step = options.frame_step;
    // Raised, never lowered, so that a long frame step is not cut short and game time keeps up
    // with the count below.
    world.time().maximum_delta = std::max(world.time().maximum_delta, static_cast<float>(frame_step));
    std::optional<SessionRecorder> recorder;
    if (options.record) {
        recorder.emplace(RecordingHeader{options.scene, session.seed, {options.picture_width, options.picture_height},
                                         session.developer_keys, preferences_at_start});
        // The recording is opened before the first frame, so a file that cannot be written ends
        // the run with code 2 and nothing played.
        if (std::string error; !recorder->write_to(*options.record, error)) {
            std::cerr << "avenida play: " << error << "\n";
            return 2;
        }
        autopilot.on_click = [&](const std::string& path) { recorder->click(path); };
        game.downloads().on_delivered = [&](const Download& d) { recorder->download(d.url()); };
        std::cout << "recording: " << options.record->string() << "\n";
    }
    const auto wall_start = std::chrono::steady_clock::now();
    unsigned long long frames = 0;
    double seconds = 0.0, next_picture = options.picture_every;
    bool out_of_time = false;
    while (!autopilot.finished() && !out_of_time) {
        if (recorder)
            recorder->before_frame(world, frame_step);
        world.frame(frame_step);
        if (recorder)
            recorder->after_frame(world);
        ++frames;
        // Multiplied from the count rather than summed up, so rounding errors do not pile up:
        // frame 600 at 1/60 s is 10 s.
        seconds = static_cast<double>(frames) * frame_step;
        // Comes after the world's frame and the recorder's after_frame, so a click sent here
        // belongs to the next frame, in the game and in the recording.
        autopilot.before_frame(static_cast<float>(frame_step));
        for (const Autopilot::Done& done : autopilot.take_done()) {
            std::cout << "  " << seconds_text(seconds) << " s: " << done.step << "\n";
            if (!done.picture.empty())
                pictures.take(world, seconds, done.picture);
        }
        // The tolerance lets a picture due at 10 s be taken on frame 600 even if the product falls
        // a hair short.
        if (options.picture_every > 0 && seconds >= next_picture - 1e-9) {
            pictures.take(world, seconds, "");
            next_picture += options.picture_every;
        }
        // The autopilot is asked first, so a job paid on the very last frame counts as paid and
        // not as out of time.
        out_of_time = !autopilot.finished() && seconds >= options.time_limit - 1e-9;
    }
    if (recorder)
        recorder->finish(world);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

    const Autopilot::Results r = autopilot.results();
    std::cout << "summary\n";
    if (out_of_time)
        std::cout << "  result: stopped at the time limit of " << seconds_text(options.time_limit)
                  << " game seconds, waiting for " << autopilot.waiting_for() << "\n";
    else
        std::cout << "  result: job paid\n";
    std::cout << "  balance before: " << money(r.balance_before) << "\n";
    std::cout << "  balance after: " << money(autopilot.balance()) << "\n";
    std::cout << "  car bought: " << (r.car_price ? "car 1 for " + money(r.car_price) : "none") << "\n";
    std::cout << "  job paid: " << money(r.job_paid) << "\n";
    std::cout << "  AI cars spawned: " << r.ai_cars_spawned << "\n";
    std::cout << "  frames: " << frames << "\n";
    std::cout << "  game seconds: " << seconds_text(seconds) << "\n";
    std::cout << "  wall seconds: " << seconds_text(wall) << "\n";
    std::cout << "  frames per second (wall): " << seconds_text(wall > 0 ? static_cast<double>(frames) / wall : 0.0)
              << "\n";
    std::cout << "  pictures: " << pictures.summary() << "\n";
    return out_of_time ? 1 : 0;
}

}
