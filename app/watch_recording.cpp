/*
 * Shows a recorded session in a window. It rebuilds the session's start from the recording's
 * header (seed, preferences, window size, scene), then turns the real time that passes into
 * recorded frames and runs them through the script player and the world. The viewer's own keys and
 * mouse steer only the pace and a free camera. The first difference from the recorded state is
 * reported, the replay goes on, and the exit code tells of it at the end.
 */
#include "app/watch_recording.h"
#include "app/script_player.h"
#include "app/temporary_folder.h"
#include "engine/app/game_window.h"
#include "engine/render/opengl/camera.h"

#include <SDL.h>

#include <cstdio>
#include <iostream>

namespace av {
namespace {

// A camera of the viewer's own, flown with the mouse and the keys.
struct FreeCamera {
    Vec3 eye{0.0f};
    float yaw = 0.0f, pitch = 0.0f; // degrees

    Quat rotation() const { return euler(pitch, yaw, 0.0f); }

    // Moves 15 units a second, or 60 with shift: 0.1 s of W is 1.5 units. Opposite keys cancel
    // out, and W with D is about 1.4 times as fast, as the directions are added without
    // normalizing. E and Q go along the world's up wherever the camera looks.
    void fly(float seconds)
    {
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        const float speed = (keys[SDL_SCANCODE_LSHIFT] || keys[SDL_SCANCODE_RSHIFT] ? 60.0f : 15.0f) * seconds;
        const Quat r = rotation();
        Vec3 move(0.0f);
        move += (keys[SDL_SCANCODE_W] ? 1.0f : 0.0f) * (r * world_forward);
        move -= (keys[SDL_SCANCODE_S] ? 1.0f : 0.0f) * (r * world_forward);
        move += (keys[SDL_SCANCODE_D] ? 1.0f : 0.0f) * (r * world_right);
        move -= (keys[SDL_SCANCODE_A] ? 1.0f : 0.0f) * (r * world_right);
        move += (keys[SDL_SCANCODE_E] ? 1.0f : 0.0f) * world_up;
        move -= (keys[SDL_SCANCODE_Q] ? 1.0f : 0.0f) * world_up;
        eye += move * speed;
    }
};

}

int watch_recording(const std::filesystem::path& file, const SessionOptions& given, bool fullscreen)
{
    ParsedScript script = read_script(file);
    if (script.error.empty() && !script.recording)
        script.error = file.string() + ": not a recording (its first line is no recording header)";
    if (!script.error.empty()) {
        std::cerr << script.error << "\n";
        return 2;
    }
    const RecordingHeader& header = *script.recording;
    // Declared before the game, so the folder is removed only after the game and its window are
    // gone.
    TemporaryFolder store_folder("avenida-replay");
    SessionOptions session = given;
    session.prefs = store_folder.path / "preferences.db";
    session.seed = header.seed;
    session.seeded = true;
    session.developer_keys = header.developer_keys;
    session.sound = true;
    {
        // The block ends this store before the game session is made on the same file.
        PreferenceStore store(*session.prefs);
        for (auto& [key, value] : header.preferences)
            store.set_float(key, value);
    }
    GameSession game(session);
    World& world = game.world();
    GameWindow window(world);
    WindowOptions options;
    options.width = header.window.width;
    options.height = header.window.height;
    options.fullscreen = fullscreen;
    std::string error;
    if (!window.open(options, error)) {
        std::cerr << "avenida play --replay: no window (" << error << ")\n";
        return 1;
    }
    if (auto errors = game.scenes().load_now(header.scene); !errors.empty()) {
        for (auto& e : errors)
            std::cerr << e.text() << "\n";
        return 1;
    }
    // 1/60 s is the step until the script's first "dt" line. The events are moved into the player,
    // so the last frame is asked of it and not of the script.
    ScriptPlayer player(world, window.ui(), header.window, std::move(script.events), 1.0 / 60.0, game.downloads());
    const unsigned long long last = player.last_frame();
    unsigned long long frame = 0;
    bool paused = false, diverged = false, closed = false;
    int speed = 1;
    std::optional<FreeCamera> free;
    double ahead = 0.0; // recorded time owed to the real time that passed
    Uint64 before = SDL_GetPerformanceCounter();
    while (!closed) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
                closed = true;
            else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                const SDL_Keycode k = e.key.keysym.sym;
                if (k == SDLK_SPACE)
                    paused = !paused;
                else if (k == SDLK_1 || k == SDLK_2 || k == SDLK_4)
                    speed = static_cast<int>(k - SDLK_0);
                else if (k == SDLK_c && free)
                    free.reset();
                else if (k == SDLK_c) {
                    // Starts from the game camera's place, pitch and yaw, so that the view hardly
                    // jumps; roll is not taken over. Without a main camera it starts at the
                    // origin.
                    free.emplace();
                    if (const Camera* camera = Camera::main(world)) {
                        free->eye = camera->transform().position();
                        const Vec3 angles = camera->transform().euler_angles();
                        free->pitch = angles.x;
                        free->yaw = angles.y;
                    }
                }
            } else if (e.type == SDL_MOUSEMOTION && free && (e.motion.state & SDL_BUTTON_RMASK)) {
                free->yaw += 0.2f * static_cast<float>(e.motion.xrel);
                // 100 pixels turn the view by 20 degrees. The limit keeps it from tipping over
                // past straight up or down.
                free->pitch = clamp(free->pitch + 0.2f * static_cast<float>(e.motion.yrel), -89.0f, 89.0f);
            }
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        const double real = static_cast<double>(now - before) / static_cast<double>(SDL_GetPerformanceFrequency());
        // Set while paused too, so that the time of a pause is not owed when the replay goes on.
        before = now;
        if (!paused && frame < last) {
            // At speed 2, a picture that took 1/60 s owes 2/60 s, which is two frames of 1/60 s.
            // The loop below may overshoot: 1/144 s owed still runs a whole frame, and the
            // negative rest delays the next one.
            ahead += real * speed;
            // However slow the machine, a picture at least every few frames.
            for (int run = 0; ahead > 0.0 && frame < last && run < 16 * speed; ++run) {
                player.before_frame(++frame);
                world.frame(player.step());
                ahead -= player.step();
                const ScriptEvent* line = nullptr;
                // The check runs for each frame, but only the first difference is printed. `line`
                // is read only when there is a difference, as it is null until then.
                if (std::string difference = player.check_after_frame(line); !difference.empty() && !diverged) {
                    diverged = true;
                    std::cerr << file.string() << ":" << line->line << ": the replay diverged by frame " << line->frame
                              << ": " << difference << "\n";
                }
            }
            // Drops a debt above a quarter of a second; otherwise a machine that cannot keep up
            // would owe more and more, and race ahead once it could.
            ahead = std::min(ahead, 0.25);
        }
        // Uses real time, not the replay's, so the camera also flies while the replay is paused
        // and at the same pace at any speed.
        if (free)
            free->fly(static_cast<float>(real));
        // Set anew for each picture; an empty pose gives the view back to the game's camera.
        window.renderer().scene().view_pose =
            free ? std::optional<SceneRenderer::ViewPose>({free->eye, free->rotation()}) : std::nullopt;
        char title[160];
        std::snprintf(title, sizeof title, "Avenida: replay %s%d\u00D7, frame %llu of %llu%s%s", paused ? "paused, " : "",
                      speed, frame, last, frame == last ? " (the end)" : "", free ? ", free camera (C)" : "");
        SDL_SetWindowTitle(window.window().handle(), title);
        window.draw(static_cast<float>(real));
    }
    return diverged ? 3 : 0;
}

}
