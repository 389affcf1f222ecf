/*
 * Gives each test a content folder of its own and puts the earlier content root back afterwards.
 * Tests fill the folder with write() and reach the manager through scenes(), which makes it on
 * first use.
 */
#pragma once
// Scene files written into a temporary content folder, loaded through the scene manager.
#include "engine/core/paths.h"
#include "engine/scene/scene_manager.h"
#include "tests/support/world_fixture.h"

#include <filesystem>
#include <fstream>

namespace av::test {

class SceneTest : public WorldTest {
protected:
    SceneTest()
    {
        // The process id keeps test programs running side by side apart, the counter the tests
        // within one.
        root = std::filesystem::temp_directory_path() /
               ("avenida-scene-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(root / "scenes");
        std::filesystem::create_directories(root / "templates");
        previous_root = content_root();
        set_content_root(root);
    }
    ~SceneTest() override
    {
        // Destroying the manager joins a parser that may still be at work, so it comes before the
        // folder is removed.
        manager.reset();
        set_content_root(previous_root);
        std::filesystem::remove_all(root);
    }
    void write(const std::string& relative, const std::string& text)
    {
        std::ofstream(root / relative) << text;
    }
    SceneManager& scenes()
    {
        if (!manager)
            manager = std::make_unique<SceneManager>(world);
        return *manager;
    }
    static int& counter()
    {
        static int c = 0;
        return c;
    }

    std::filesystem::path root, previous_root;
    std::unique_ptr<SceneManager> manager;
};

}
