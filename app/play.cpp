#include "app/play.h"
#include "app/game_session.h"
#include "app/headless_play.h"
#include "app/option_values.h"
#include "engine/app/game_window.h"

#include <iostream>

namespace av {

namespace {

struct PlayOptions {
    HeadlessPlayOptions demo; // its session and first scene serve the window too
    bool headless = false;
    bool fullscreen = false;
};

// Reads "play" arguments; returns what is wrong, or "".
std::string parse_play_options(const std::vector<std::string>& args, PlayOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        auto value = [&]() -> bool {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        double seconds = 0.0;
        unsigned long long seed = 0;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--dev-keys")
            o.demo.session.developer_keys = true;
        else if (a == "--scene") {
            if (!value())
                return "--scene needs a scene name or file";
            o.demo.scene = v;
        } else if (a == "--prefs") {
            if (!value())
                return "--prefs needs a file";
            o.demo.session.prefs = v;
        } else if (a == "--locale") {
            if (!value())
                return "--locale needs a locale name such as pt_BR";
            o.demo.session.locale = v;
        } else if (a == "--log") {
            if (!value())
                return "--log needs a file";
            o.demo.session.log_file = v;
        } else if (a == "--seed") {
            if (!value() || !parse_count(v, seed))
                return "--seed needs a whole number";
            o.demo.session.seed = seed;
            o.demo.session.seeded = true;
        } else if (a == "--pictures") {
            if (!value())
                return "--pictures needs a folder";
            o.demo.pictures = v;
        } else if (a == "--no-pictures") {
            o.demo.take_pictures = false;
        } else if (a == "--picture-every") {
            if (!value() || !parse_number(v, seconds) || !(seconds >= 0))
                return "--picture-every needs game seconds, 0 or more";
            o.demo.picture_every = seconds;
        } else if (a == "--picture-size") {
            if (!value() || !parse_screen_size(v, o.demo.picture_width, o.demo.picture_height))
                return "--picture-size needs WIDTHxHEIGHT in pixels, 16 to 8192 each";
        } else if (a == "--time-limit") {
            if (!value() || !parse_number(v, seconds) || !(seconds > 0))
                return "--time-limit needs game seconds, more than 0";
            o.demo.time_limit = seconds;
        } else
            return "unknown option " + a;
    }
    return "";
}

// The game in its window, from the first scene until the window is closed. False
// when no window can be opened, with the reason in `error`.
bool play_windowed(const PlayOptions& o, std::string& error, int& exit_code)
{
    GameSession game(o.demo.session);
    GameWindow window(game.world());
    WindowOptions options;
    options.fullscreen = o.fullscreen;
    if (!window.open(options, error))
        return false;
    exit_code = 0;
    if (auto errors = game.scenes().load_now(o.demo.scene); !errors.empty()) {
        for (auto& e : errors)
            std::cerr << e.text() << "\n";
        exit_code = 1;
        return true;
    }
    window.run();
    return true;
}

}

int play(const std::vector<std::string>& args)
{
    PlayOptions options;
    if (std::string problem = parse_play_options(args, options); !problem.empty()) {
        std::cerr << "avenida play: " << problem << " (avenida --help lists the options)\n";
        return 2;
    }
    if (!options.headless && display_available()) {
        std::string error;
        int exit_code = 0;
        if (play_windowed(options, error, exit_code))
            return exit_code;
        std::cerr << "avenida: no window (" << error << "), playing the headless demo\n";
    }
    return play_headless(options.demo);
}

}
