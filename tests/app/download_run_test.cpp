// Runs that download: the paint shop's skin from a server on 127.0.0.1. A headless run
// gives the same dump however long the server takes, and a session recorded as the
// window records it (downloads reaching the game by the wall clock) replays with the
// skin arriving in its recorded frame.
#include "app/game_session.h"
#include "app/session_recorder.h"
#include "engine/app/ui_input.h"
#include "engine/ui/rect_layout.h"
#include "tests/engine/platform/http_test_server.h"
#include "tests/engine/render/test_images.h"
#include "tests/support/runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace av;
using namespace av::test;

namespace {

// The car's skin as a dump shows it: its texture's size, or null.
nlohmann::json skin_in(const nlohmann::json& dump)
{
    const Dump d{dump};
    const nlohmann::json materials = d.field("Carro", "MeshRenderer", "materials");
    if (!materials.is_array() || materials.empty())
        return nullptr;
    const nlohmann::json& texture = materials[0]["main_texture"];
    return texture.is_object() ? nlohmann::json::array({texture["width"], texture["height"]}) : nlohmann::json(nullptr);
}

class DownloadRunTest : public ::testing::Test {
protected:
    DownloadRunTest() { server.put("pele.png", png(512, 256)); }

    TempDir dir;
    HttpTestServer server;
};

TEST_F(DownloadRunTest, ARunThatDownloadsGivesTheSameDumpHoweverLongTheServerTakes)
{
    ASSERT_TRUE(server.running());
    const std::string url = server.url("/files/pele.png");
    auto script = dir.file("pintura.jsonl", "{\"frame\": 2, \"type\": \"HUD/Endereco\", \"text\": \"" + url + "\"}\n"
                                            "{\"frame\": 3, \"click\": \"HUD/AplicarPintura\"}\n");
    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            server.put("delay_ms", "600"); // the second run's server answers 0.6 s late
        const auto dump = dir.path / ("d" + std::to_string(i) + ".json");
        const RunResult r = run_avenida("run pintura --frames 8 --seed 3 --script " + script.string() + " --prefs " +
                                        (dir.path / "p.db").string() + " --log " + (dir.path / "log").string() +
                                        " --dump " + dump.string() + " --dump-at 3,4");
        ASSERT_EQ(r.exit_code, 0) << r.output;
        dumps[i] = read_file(dump);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    const nlohmann::json states = nlohmann::json::parse(dumps[0])["dumps"];
    ASSERT_EQ(states.size(), 3u);
    EXPECT_NE(skin_in(states[0]), nlohmann::json::array({512, 256})) << "frame 3 started the download";
    EXPECT_EQ(skin_in(states[1]), nlohmann::json::array({512, 256})) << "and frame 4 had it, decoded";
    EXPECT_EQ(states[2]["log"], nlohmann::json::array()) << states[2]["log"].dump();
}

// A session as the window plays it, without a window: the interface's pointer and
// typing recorded as the window's are, frames at a real pace, and the download reaching
// the game when it has ended by the wall clock.
TEST_F(DownloadRunTest, ARecordedSessionWithADownloadReplaysWithTheSkinInItsRecordedFrame)
{
    ASSERT_TRUE(server.running());
    server.put("delay_ms", "150");
    const auto file = dir.path / "sessao.jsonl";
    SessionOptions options;
    options.prefs = dir.path / "janela.db";
    options.log_file = dir.path / "janela.log";
    options.seed = 5;
    options.seeded = true;
    unsigned long long skin_frame = 0;
    {
        GameSession game(options);
        World& world = game.world();
        SessionRecorder recorder({"pintura", 5, {1280, 720}, false, game.preferences().entries()});
        ASSERT_TRUE(game.scenes().load_now("pintura").empty());
        std::string error;
        ASSERT_TRUE(recorder.write_to(file, error)) << error;
        game.downloads().on_delivered = [&](const Download& d) {
            recorder.download(d.url());
            skin_frame = world.time().frame;
        };
        UiInput ui(world);
        ui.set_window_size(1280, 720);
        ui.set_observer([&](const UiEvent& e) { recorder.ui(e); });
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                recorder.before_frame(world, 1.0 / 60.0);
                world.frame(1.0 / 60.0);
                recorder.after_frame(world);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        auto press = [&](const std::string& path) {
            const auto elements = layout_ui(world, 1280.0f, 720.0f);
            const UiElement* element = find_element(elements, *world.find(path.substr(path.rfind('/') + 1)));
            ASSERT_TRUE(element) << path;
            ui.pointer_down(0, element->rect.center());
            ui.pointer_up(0, element->rect.center());
        };
        frames(2);
        press("HUD/Endereco");
        ui.text(server.url("/files/pele.png"));
        frames(2);
        press("HUD/AplicarPintura");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (skin_frame == 0 && std::chrono::steady_clock::now() < deadline)
            frames(1);
        frames(5);
        recorder.finish(world);
    }
    ASSERT_GT(skin_frame, 10u) << "the skin came some frames after its click";
    const std::string recording = read_file(file);
    ASSERT_NE(recording.find("{\"frame\":" + std::to_string(skin_frame) + ",\"download\":"), std::string::npos)
        << recording;

    server.put("delay_ms", "0"); // the replay's server answers at once: the skin still waits for its frame
    std::string dumps[2];
    for (int i = 0; i < 2; ++i) {
        const auto dump = dir.path / ("r" + std::to_string(i) + ".json");
        const RunResult r = run_avenida("run - --script " + file.string() + " --log " + (dir.path / "replay.log").string() +
                                        " --dump " + dump.string() + " --dump-at " + std::to_string(skin_frame - 1) +
                                        "," + std::to_string(skin_frame));
        ASSERT_EQ(r.exit_code, 0) << r.output;
        dumps[i] = read_file(dump);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    const nlohmann::json states = nlohmann::json::parse(dumps[0])["dumps"];
    ASSERT_EQ(states.size(), 3u);
    EXPECT_NE(skin_in(states[0]), nlohmann::json::array({512, 256}));
    EXPECT_EQ(skin_in(states[1]), nlohmann::json::array({512, 256})) << "in the frame the recording had it";
}

}
