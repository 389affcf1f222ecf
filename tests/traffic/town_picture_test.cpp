// Pictures of the town, off screen: the driving HUD fits the usual window sizes with
// its balance readable in the top left corner, its minimap and guide on show, and
// nothing of it over the bay the player drives to.
#include "tests/support/picture.h"
#include "tests/support/runner.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <future>
#include <sstream>

using namespace av::test;

namespace {

// Pixels of the balance's light green text within a rectangle of the picture.
int money_pixels(const std::filesystem::path& file, int x0, int y0, int x1, int y1)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* rgb = stbi_load(file.string().c_str(), &width, &height, &channels, 3);
    if (!rgb)
        return -1;
    int n = 0;
    for (int y = y0; y < std::min(y1, height); ++y)
        for (int x = x0; x < std::min(x1, width); ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            n += p[1] > 190 && p[0] < 190 && p[2] < 200;
        }
    stbi_image_free(rgb);
    return n;
}

TEST(TownPictureTest, TheHudShowsTheBalanceInItsCornerAtEveryWindowSize)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    // Off screen on Mesa, without the leak check at exit (see offscreen_environment).
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv no_leak_check("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    TempDir dir;
    const auto script = dir.file("s.jsonl", R"({"frame": 3, "click": "Garagem/Começar"})");
    struct Size {
        int width, height;
    };
    for (Size s : {Size{1280, 720}, Size{1920, 1080}, Size{800, 600}}) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        SCOPED_TRACE(size);
        const auto picture = dir.path / (size + ".png");
        auto r = run_avenida(std::string("run cidade --frames 6 --locale pt_BR --script ") + script.string() +
                             " --prefs " + (dir.path / "p.db").string() + " --log " + (dir.path / "log.txt").string() +
                             " --dump " + (dir.path / "d.json").string() + " --screenshot 5:" + picture.string() +
                             " --screen-size " + size);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        // The money label hangs 38 x 18 canvas units from the top left corner, 270 x 64
        // big; a canvas unit is the window over 1280 x 720, between width and height.
        const float scale = std::sqrt(s.width / 1280.0f * s.height / 720.0f);
        const int x0 = static_cast<int>(38 * scale), y0 = static_cast<int>(18 * scale);
        const int x1 = static_cast<int>(308 * scale), y1 = static_cast<int>(82 * scale);
        const int inside = money_pixels(picture, x0, y0, x1, y1);
        EXPECT_GT(inside, static_cast<int>(40 * scale * scale)) << "R$ 0 in light green";
        // Below the label the corner holds the door buttons, not the balance.
        EXPECT_LT(money_pixels(picture, x0, y1 + static_cast<int>(20 * scale), x1, y1 + static_cast<int>(84 * scale)),
                  inside / 10);
    }
}


struct Window {
    int width, height;
    std::string size() const { return std::to_string(width) + "x" + std::to_string(height); }
    // Window pixels per canvas unit (the HUD's canvas is laid out for 1280 x 720).
    float scale() const { return std::sqrt(width / 1280.0f * height / 720.0f); }
};

bool differ(const Png& a, const Png& b, std::size_t i)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]) > 40)
            return true;
    return false;
}

// Pixels of a rectangle close to a colour.
int pixels_like(const Png& png, int x0, int y0, int x1, int y1, std::array<int, 3> colour)
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, png.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, png.width); ++x) {
            const unsigned char* p = &png.rgb[(static_cast<std::size_t>(y) * png.width + x) * 3];
            n += std::abs(p[0] - colour[0]) < 30 && std::abs(p[1] - colour[1]) < 30 && std::abs(p[2] - colour[2]) < 30;
        }
    return n;
}

// Two moments of a new player's drive, each 30 m before the bay it leads to: toward
// the mail job's zone, and with the job running toward its destination. Each moment
// is pictured by three runs that differ in nothing else the game does: with the HUD;
// with every part of the HUD moved off the screen; and with the bay's marking sunk
// under the street too. The marking is what the last two differ in; the first must
// show it as the second does.
TEST(TownPictureTest, TheMinimapAndTheGuideShowAndNothingOfTheHudCoversTheBay)
{
    if (!gl_missing().empty())
        GTEST_SKIP() << "no OpenGL 3.3 context: " << gl_missing();
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv no_leak_check("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    TempDir dir;
    auto r = run_avenida("run cidade --frames 1 --prefs " + (dir.path / "p.db").string() + " --log " +
                         (dir.path / "log.txt").string() + " --dump " + (dir.path / "town.json").string());
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const Dump town = Dump::last_of(dir.path / "town.json");
    std::vector<std::string> hud_parts;
    for (auto& o : town.state["objects"]) {
        const std::string path = o["path"];
        if (path.rfind("HUD/", 0) == 0 && path.find('/', 4) == std::string::npos)
            hud_parts.push_back(path);
    }
    struct Moment {
        const char* what;
        int frame;
        const char* marking;
        const char* marking_at;
        std::array<int, 3> arrow;
    };
    const Moment moments[] = {
        {"toward the mail zone", 45, "Zonas/Correios/Marca", "[57.5, 0.1, 100]", {255, 204, 38}},
        {"toward the mail destination", 100, "Destinos/Correios/Marca", "[200, 0.1, 142.5]", {77, 242, 115}},
    };
    enum Variant { WithHud, Bare, Unmarked };
    // The job's buttons over the speedometer, 110 canvas units up, 56 high, with a
    // label of 21: in the zone, and in the destination.
    struct Label {
        const char* what;
        int frame;
        float width;
    };
    const Label labels[] = {{"Aceitar entrega dos Correios", 57, 340}, {"Entregar encomenda (R$ 1.500)", 110, 400}};
    const auto script = [&](Variant v) {
        std::ostringstream s;
        const auto teleport = [&](int frame, const std::string& path, const std::string& where) {
            s << R"({"frame": )" << frame << R"(, "teleport": ")" << path << R"(", )" << where << "}\n";
        };
        s << R"({"frame": 3, "click": "Garagem/Começar"})" << "\n";
        teleport(5, "Carros/Carro00", R"("position": [50, 0.1, 70], "rotation": [0, 0, 0])");
        // Into the mail zone, where the job starts, and on toward its destination.
        teleport(50, "Carros/Carro00", R"("position": [57.5, 0.1, 99], "rotation": [0, 0, 0])");
        s << R"({"frame": 58, "click": "HUD/Trabalhos/IniciarCorreios"})" << "\n";
        teleport(60, "Carros/Carro00", R"("position": [170, 0.1, 150], "rotation": [0, 90, 0])");
        // With the HUD, on into the destination, where the job's button shows.
        if (v == WithHud)
            teleport(moments[1].frame + 1, "Carros/Carro00", R"("position": [199, 0.1, 142.5], "rotation": [0, 90, 0])");
        for (const Moment& m : moments) {
            if (v == WithHud)
                continue;
            for (const std::string& part : hud_parts) {
                teleport(m.frame, part, R"("position": [100000, 0, 0])");
                teleport(m.frame + 1, part, R"("position": [0, 0, 0])");
            }
            if (v == Unmarked) {
                teleport(m.frame, m.marking, R"("position": [0, -50, 0])");
                teleport(m.frame + 1, m.marking, std::string(R"("position": )") + m.marking_at);
            }
        }
        return dir.file("s" + std::to_string(v) + ".jsonl", s.str());
    };

    for (const Window w : {Window{800, 600}, Window{1280, 720}, Window{1920, 1080}}) {
        SCOPED_TRACE(w.size());
        const auto picture = [&](Variant v, const Moment& m) {
            return dir.path / (w.size() + "_" + std::to_string(v) + "_" + std::to_string(m.frame) + ".png");
        };
        const auto label_picture = [&](const Label& l) {
            return dir.path / (w.size() + "_label_" + std::to_string(l.frame) + ".png");
        };
        // The three runs at once: they share nothing but the scene.
        std::vector<std::future<RunResult>> runs;
        for (Variant v : {WithHud, Bare, Unmarked}) {
            std::string options = " --dump " + (dir.path / (w.size() + std::to_string(v) + ".json")).string();
            for (const Moment& m : moments)
                options += " --screenshot " + std::to_string(m.frame) + ":" + picture(v, m).string();
            if (v == WithHud)
                for (const Label& l : labels)
                    options += " --screenshot " + std::to_string(l.frame) + ":" + label_picture(l).string();
            const int frames = v == WithHud ? labels[1].frame : moments[1].frame;
            runs.push_back(std::async(std::launch::async, run_avenida,
                                      "run cidade --frames " + std::to_string(frames) + " --locale pt_BR --script " +
                                          script(v).string() + " --dump-at " + std::to_string(moments[0].frame) + "," +
                                          std::to_string(moments[1].frame) +
                                          " --prefs " + (dir.path / (w.size() + std::to_string(v) + ".db")).string() +
                                          " --log " + (dir.path / (w.size() + std::to_string(v) + ".txt")).string() +
                                          options + " --screen-size " + w.size()));
        }
        for (auto& run : runs) {
            const RunResult done = run.get();
            ASSERT_EQ(done.exit_code, 0) << done.output;
        }
        const auto dumps = nlohmann::json::parse(read_file(dir.path / (w.size() + "0.json")))["dumps"];
        for (int k = 0; k < 2; ++k) {
            const Moment& m = moments[k];
            SCOPED_TRACE(m.what);
            const Dump d{dumps[k]};
            EXPECT_EQ(d.object("HUD/PainelCarro")->at("active"), false) << "the Carro panel is shut while driving";
            EXPECT_EQ(d.object("HUD/Trabalhos/PointCorreios")->at("active_in_hierarchy"), k == 1);
            // 30 m along the street and the bay's distance off it.
            EXPECT_EQ(d.field("HUD/Guia/Distancia", "Text", "text"), "40 m");
            Png hud, bare, unmarked;
            ASSERT_TRUE(hud.load(picture(WithHud, m)));
            ASSERT_TRUE(bare.load(picture(Bare, m)));
            ASSERT_TRUE(unmarked.load(picture(Unmarked, m)));
            std::size_t bay = 0, covered = 0;
            for (std::size_t i = 0; i < hud.rgb.size() / 3; ++i)
                if (differ(bare, unmarked, i)) {
                    ++bay;
                    covered += differ(hud, bare, i);
                }
            EXPECT_GT(bay, static_cast<std::size_t>(w.width * w.height / 1000)) << "the bay is in the picture";
            EXPECT_LT(covered, bay / 50) << "of " << bay << " pixels of the bay";
            // The minimap: 210 canvas units square, 20 from the top right corner, its
            // streets grey; the guide's arrow over the car, in the target's colour.
            const float s = w.scale();
            const int map_x0 = w.width - static_cast<int>(230 * s), map_y1 = static_cast<int>(230 * s);
            EXPECT_GT(pixels_like(hud, map_x0, static_cast<int>(20 * s), w.width - static_cast<int>(20 * s), map_y1,
                                  {140, 148, 163}),
                      static_cast<int>(2000 * s * s))
                << "the minimap's streets";
            const int cx = w.width / 2, cy = w.height / 2 - static_cast<int>(62 * s);
            const int half = static_cast<int>(35 * s);
            EXPECT_GT(pixels_like(hud, cx - half, cy - half, cx + half, cy + half, m.arrow), static_cast<int>(400 * s * s))
                << "the guide's arrow";
        }
        // Each label on one line: its white letters span the height of one line.
        for (const Label& l : labels) {
            SCOPED_TRACE(l.what);
            Png png;
            ASSERT_TRUE(png.load(label_picture(l)));
            const float s = w.scale();
            const int x0 = w.width / 2 - static_cast<int>(l.width * 0.5f * s) + 4, x1 = w.width - x0;
            const int y0 = w.height - static_cast<int>(166 * s) + 2, y1 = w.height - static_cast<int>(110 * s) - 2;
            int top = y1, bottom = y0;
            for (int y = y0; y < y1; ++y)
                if (png.bright_pixels(x0, y, x1, y + 1) >= 2) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            ASSERT_LT(top, bottom) << "the label shows";
            EXPECT_LT(bottom - top, static_cast<int>(21 * 1.5f * s)) << "one line";
        }
    }
}

}
