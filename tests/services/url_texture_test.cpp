/*
 * Drives a skin component through button clicks against a local HTTP server and checks which
 * texture its renderer ends up with. The fixture binds a button to the component's skin operation
 * and gives the component an address field. A press is queued as input for the next frame, and
 * settle then runs frames until no routine is left, because a result takes several frames to
 * arrive. Outcomes are read from the renderer's material, the on-screen notice and the captured
 * log.
 */
#include "services/url_texture.h"
#include "engine/platform/network.h"
#include "engine/render/mesh_renderer.h"
#include "tests/engine/platform/http_test_server.h"
#include "tests/engine/render/test_images.h"
#include "tests/support/world_fixture.h"

#include <chrono>
#include <thread>

using namespace av;
using namespace av::test;

namespace {

// A car with its renderer and skin component, a second car sharing its paint, and
// the address field, against a local HTTP server.
class UrlTextureTest : public WorldTest {
protected:
    UrlTextureTest()
    {
        // The override makes the tests independent of the machine's own connection. It outlives
        // the fixture object, so the destructor clears it.
        network::set_reachability_override(true);
        // 1500 ms is longer than the slowest delayed answer used here (400 ms) and far shorter
        // than settle's 10 seconds, so the /trickle case times out before settle gives up.
        downloads.limits.total_timeout_ms = 1500;
        // 1 << 20 is 1048576, the number expected in the log line for /unsized/2000000.
        downloads.limits.max_bytes = 1 << 20;
        server.put("carro.png", png(32, 16));
        server.put("carro.jpg", jpeg(24, 8));
        server.put("outro.png", png(2, 2));
        server.put("quebrado.png", png(32, 16).substr(0, 45)); // cut inside the image data
        server.put("quebrado.jpg", jpeg(24, 8).substr(0, 3) + std::string(40, 'x')); // a JPEG's mark, then nothing
        // One pixel over the limit of 4096 a side; the other side is only 2, which keeps the image
        // small.
        server.put("enorme.png", png(4097, 2, 1));

        auto paint = std::make_shared<Material>();
        GameObject& field = make("Endereco");
        input = &field.add_component<InputField>();
        live(field);
        GameObject& other = make("Vitrine");
        other.add_component<MeshRenderer>().set_shared_material(paint);
        live(other);
        vitrine = other.get_component<MeshRenderer>();
        GameObject& car = make("Carro");
        car.add_component<MeshRenderer>().set_shared_material(paint);
        skin = &car.add_component<URL_texture>();
        skin->inputText.reset(input);
        button = &car.add_component<Button>();
        button->on_click.bindings.push_back({Ref<Component>(*skin), "skin", ""});
        live(car);
        renderer = car.get_component<MeshRenderer>();
        tick();
    }
    ~UrlTextureTest() override { network::set_reachability_override(std::nullopt); }

    // A click on the skin button, in the next frame.
    void press(Button* b = nullptr)
    {
        // Without an argument the car's own button is clicked. The click runs inside the next
        // tick, so the field must keep its text until then.
        Button* target = b ? b : button;
        world.queue_input([target] { target->click(); });
    }
    // A click with this text in the field; frames until every run ended, none long.
    void click(const std::string& typed)
    {
        input->text = typed;
        press();
        settle();
    }
    void settle()
    {
        // The deadline keeps a routine that never ends from hanging the test; the assertion after
        // the loop turns that case into a failure.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The body has to run before the count is tested: a queued click starts its routine only
        // inside a tick, so the count can still be 0 here.
        do {
            const auto before = std::chrono::steady_clock::now();
            tick();
            // A download or decode that blocked the game thread would show up as one long tick.
            EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100)) << "a frame stalled";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (world.routine_count() > 0 && std::chrono::steady_clock::now() < deadline);
        ASSERT_EQ(world.routine_count(), 0u);
    }
    // Gives null both when no material is in use and when the material has no texture. The pointer
    // is borrowed from the material, so fetch it again after each click.
    const Texture* skin_texture() const
    {
        const Material* m = renderer->materials[0].in_use();
        return m ? m->main_texture.get() : nullptr;
    }

    HttpTestServer server;
    Downloader downloads{world};
    InputField* input = nullptr;
    URL_texture* skin = nullptr;
    Button* button = nullptr;
    MeshRenderer* renderer = nullptr;
    MeshRenderer* vitrine = nullptr;
};

TEST_F(UrlTextureTest, ADownloadedImageBecomesTheMainTextureOfThisRenderersOwnMaterial)
{
    ASSERT_TRUE(server.running());
    struct Case {
        const char* path;
        int w, h;
    };
    GameObject& notice = make("Aviso");
    skin->Aviso.reset(&notice.add_component<Text>());
    // Hidden before the clicks, so a notice that is still hidden afterwards proves that success
    // shows nothing.
    notice.set_active(false);
    // The two images differ in size, so the second round cannot pass on the texture left by the
    // first.
    for (const Case& c : {Case{"/files/carro.png", 32, 16}, Case{"/files/carro.jpg", 24, 8}}) {
        SCOPED_TRACE(c.path);
        click(server.url(c.path));
        EXPECT_FALSE(notice.active_self()) << "nothing to tell";
        EXPECT_EQ(skin->url, server.url(c.path));
        const Texture* t = skin_texture();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width(), c.w);
        EXPECT_EQ(t->height(), c.h);
        EXPECT_EQ(t->format(), PixelFormat::RGBA8);
        EXPECT_FALSE(t->has_mipmaps());
    }
    EXPECT_TRUE(log_lines().empty());
    // The car that shares the paint, and the paint itself, are untouched.
    EXPECT_EQ(vitrine->materials[0].in_use()->main_texture, nullptr);
    EXPECT_EQ(renderer->shared_material().main_texture, nullptr);
}

TEST_F(UrlTextureTest, WhateverFailsTheNewTextureIsAppliedAsMadeAndOneLineNamesTheFailure)
{
    ASSERT_TRUE(server.running());
    struct Case {
        std::string url;
        const char* line; // what the one log line says
    };
    // Each expected text is only a fragment of the log line; where it ends early, the rest of the
    // message is left open. The address of three spaces counts as an address and fails in the
    // download, unlike the empty one, which stops earlier with "No url".
    const Case cases[] = {
        {server.url("/status/404"), "was not downloaded: HTTP 404"},
        {server.url("/answer/500/carro.png"), "was not downloaded: HTTP 500"}, // an image, but an error's body
        {server.url("/answer/300/carro.png"), "was not downloaded: HTTP 300"},
        {server.url("/files/quebrado.jpg"), "is not a usable image: the image cannot be read: "},
        {server.url("/html"), "is not a usable image: the data is neither a PNG nor a JPEG image"},
        {server.url("/files/quebrado.png"), "is not a usable image: the image cannot be"},
        {server.url("/short/carro.png"), "was not downloaded: Transferred a partial file"},
        {server.url("/redirect?to=file:///etc/passwd"), "was not downloaded: Unsupported protocol"},
        {server.url("/loop"), "was not downloaded: Number of redirects hit maximum amount"},
        {server.url("/unsized/2000000"), "was not downloaded: more than 1048576 bytes"},
        {server.url("/trickle"), "was not downloaded: Timeout was reached"},
        {server.url("/files/enorme.png"), "is not a usable image: the image is 4097 x 2 pixels; at most 4096 a side"},
        {"   ", "was not downloaded: "},
    };
    GameObject& notice = make("Aviso");
    Text& label = notice.add_component<Text>();
    skin->Aviso.reset(&label);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The log, the notice and the label are cleared for each case, so nothing left by the
        // previous failure can satisfy the checks.
        log::clear_captured();
        notice.set_active(false);
        label.text.clear();
        click(c.url);
        EXPECT_TRUE(notice.active_self()) << "the player is told on screen too";
        EXPECT_FALSE(label.text.empty());
        const Texture* t = skin_texture();
        ASSERT_NE(t, nullptr);
        // A 4 x 4 DXT1 texture marks a failed skin: a decoded image is RGBA8 and has the size of
        // its file.
        EXPECT_EQ(t->width(), 4);
        EXPECT_EQ(t->height(), 4);
        EXPECT_EQ(t->format(), PixelFormat::DXT1);
        ASSERT_EQ(log_lines().size(), 1u);
        // rfind with position 0 matches only at the start of the line, so this is a prefix test.
        EXPECT_EQ(log_lines()[0].rfind("URL_texture: the skin " + Json(c.url).dump(), 0), 0u) << log_lines()[0];
        EXPECT_NE(log_lines()[0].find(c.line), std::string::npos) << log_lines()[0];
    }
}

TEST_F(UrlTextureTest, AnEmptyAddressLogsNoUrlAndChangesNothing)
{
    click("");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"No url"});
    // No instance means the renderer still uses the shared paint: not even a material of its own
    // was made.
    EXPECT_EQ(renderer->materials[0].instance, nullptr);
}

TEST_F(UrlTextureTest, OfflineAClickDoesNothingAndDoesNotRetryLater)
{
    ASSERT_TRUE(server.running());
    network::set_reachability_override(false);
    click(server.url("/files/carro.png"));
    EXPECT_EQ(world.routine_count(), 0u);
    network::set_reachability_override(true);
    // Five frames back online give a postponed retry the chance to show itself.
    tick(5);
    EXPECT_EQ(renderer->materials[0].instance, nullptr);
    EXPECT_EQ(downloads.active_count(), 0u);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(UrlTextureTest, OfTwoRacingClicksTheOneThatFinishesLastWins)
{
    ASSERT_TRUE(server.running());
    input->text = server.url("/delay/400/carro.png");
    press();
    tick();
    // The first click has already run, so this text must not affect it: the address is taken at
    // the click and not when the answer comes.
    input->text = "typed, not clicked";
    tick();
    input->text = server.url("/files/outro.png");
    press();
    settle();
    ASSERT_NE(skin_texture(), nullptr);
    EXPECT_EQ(skin_texture()->width(), 32); // the slow first click ended last
    // url follows the latest click while the texture follows the latest finish, so here they
    // belong to different clicks.
    EXPECT_EQ(skin->url, server.url("/files/outro.png"));
}

TEST_F(UrlTextureTest, ASkinWhoseObjectGoesAwayIsAbandoned)
{
    ASSERT_TRUE(server.running());
    input->text = server.url("/delay/300/carro.png");
    press();
    tick();
    // Shows that a download is really under way before its object is switched off.
    EXPECT_EQ(downloads.active_count(), 1u);
    skin->game_object().set_active(false);
    tick(2); // the routine ends in the first frame, the download at the next poll
    EXPECT_EQ(downloads.active_count(), 0u);
    // 400 ms outlasts the server's 300 ms delay, so a skin that was still wanted would be applied
    // in the frames that follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    tick(3);
    EXPECT_EQ(renderer->materials[0].instance, nullptr);
}

TEST_F(UrlTextureTest, WithoutARendererTheRoutineStopsAfterTheDecode)
{
    ASSERT_TRUE(server.running());
    GameObject& bare = make("SemRenderer");
    URL_texture& s = bare.add_component<URL_texture>();
    s.inputText.reset(input);
    Button& b = bare.add_component<Button>();
    b.on_click.bindings.push_back({Ref<Component>(s), "skin", ""});
    live(bare);
    input->text = server.url("/files/carro.png");
    press(&b);
    settle();
    // The missing renderer is reported only when the image is ready to be applied, hence the
    // settle before this check.
    EXPECT_TRUE(logged("URL_texture.CarregarTextura failed: missing MeshRenderer reference (SemRenderer)"));
    s.inputText.reset();
    press(&b);
    // A missing field fails within the click itself, so one frame is enough.
    tick();
    EXPECT_TRUE(logged("URL_texture.skin failed: missing InputField reference (SemRenderer)"));
}

}
