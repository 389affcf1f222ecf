#include "app/play.h"
#include "app/game_session.h"
#include "engine/app/game_window.h"
#include "engine/ui/widgets.h"

#include <iostream>

namespace av {

namespace {

void print_labels(World& world, const char* when)
{
    std::cout << when << "\n";
    world.for_each_object([](GameObject& o) {
        if (Text* t = o.get_component<Text>(); t && o.active_in_hierarchy())
            std::cout << "  " << o.path() << ": " << t->text << "\n";
    });
}

// The game in its window, from the first scene until the window is closed. False
// when no window can be opened, with the reason in `error`.
bool play_windowed(GameSession& session, const std::string& scene, bool fullscreen, std::string& error)
{
    GameWindow game(session.world());
    WindowOptions options;
    options.fullscreen = fullscreen;
    if (!game.open(options, error))
        return false;
    if (auto errors = session.scenes().load_now(scene); !errors.empty()) {
        for (auto& e : errors)
            std::cerr << e.text() << "\n";
        error = "the scene " + scene + " does not load";
        return true;
    }
    game.run();
    return true;
}

}

int play(const std::vector<std::string>& args)
{
    SessionOptions options;
    std::string scene = "menu";
    bool headless = false, fullscreen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool has_value = i + 1 < args.size();
        if (args[i] == "--prefs" && has_value)
            options.prefs = args[++i];
        else if (args[i] == "--locale" && has_value)
            options.locale = args[++i];
        else if (args[i] == "--log" && has_value)
            options.log_file = args[++i];
        else if (args[i] == "--scene" && has_value)
            scene = args[++i];
        else if (args[i] == "--headless")
            headless = true;
        else if (args[i] == "--fullscreen")
            fullscreen = true;
        else {
            std::cerr << "avenida play: unknown option " << args[i] << " (avenida --help lists them)\n";
            return 2;
        }
    }
    GameSession session(options);
    World& world = session.world();
    if (!headless && display_available()) {
        std::string error;
        if (play_windowed(session, scene, fullscreen, error))
            return error.empty() ? 0 : 1;
        std::cerr << "avenida: no window (" << error << "), playing the headless demo\n";
    }
    if (auto errors = session.scenes().load_now("dinheiro"); !errors.empty()) {
        for (auto& e : errors)
            std::cerr << e.text() << "\n";
        return 1;
    }
    world.frame(1.0f / 60.0f);
    print_labels(world, "Avenida (headless demo): the money scene shows");
    GameObject* bonus = world.find("Bonus");
    Button* button = bonus ? bonus->get_component<Button>() : nullptr;
    if (button) {
        world.queue_input([button] { button->click(); });
        world.frame(1.0f / 60.0f);
        world.frame(1.0f / 60.0f);
        print_labels(world, "after a click on the bonus button (35.000 more, saved for the next run):");
    }
    return 0;
}

}
