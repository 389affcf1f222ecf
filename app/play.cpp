#include "app/play.h"
#include "app/game_session.h"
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

}

int play(const std::vector<std::string>& args)
{
    SessionOptions options;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--prefs")
            options.prefs = args[i + 1];
        else if (args[i] == "--locale")
            options.locale = args[i + 1];
    }
    GameSession session(options);
    World& world = session.world();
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
