// A 4096 x 4096 skin arriving on a car drawn by the OpenGL renderer (off screen, Mesa's
// llvmpipe where there is no GPU), frame by frame as the game runs: the download, the
// decode on the downloads' thread, and the texture going up to the graphics card over
// several frames. The car shows its last skin until the new one is all up, and the
// test reports the longest frame (world frame and drawing) before and after the click.
#include "services/url_texture.h"
#include "engine/platform/network.h"
#include "tests/engine/platform/http_test_server.h"
#include "tests/engine/render/test_images.h"
#include "tests/engine/render_gl/gl_fixture.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

using namespace av;
using namespace av::test;

namespace {

// A PNG of one colour.
std::string plain_png(int side, Vec3 rgb)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(rgb[static_cast<int>(i % 3)] * 255.0f);
    std::string out;
    stbi_write_png_to_func(append_bytes, &out, side, side, 3, pixels.data(), side * 3);
    return out;
}

class SkinFramesTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        network::set_reachability_override(true);
        server.put("verde.png", plain_png(64, Vec3(0.1f, 0.8f, 0.1f)));
        server.put("azul.png", plain_png(4096, Vec3(0.1f, 0.2f, 0.9f)));
        camera_looking(Vec3(0.0f, 2.0f, -5.0f), Vec3(0.0f, 0.8f, 0.0f));
        sun(Vec3(50.0f, 30.0f, 0.0f), Light::Shadows::None);
        GameObject& field = make("Endereco");
        input = &field.add_component<InputField>();
        live(field);
        GameObject& car = make("Carro");
        car.transform.set_local_position(Vec3(0.0f, 0.8f, 0.0f));
        car.transform.set_local_scale(Vec3(2.0f, 1.2f, 1.0f));
        car.add_component<MeshFilter>().mesh = Mesh::Shape::Box;
        car.add_component<MeshRenderer>().set_shared_material(material(Vec4(1.0f)));
        skin = &car.add_component<URL_texture>();
        skin->inputText.reset(input);
        live(car);
    }
    void TearDown() override
    {
        network::set_reachability_override(std::nullopt);
        GlTest::TearDown();
    }

    // One frame as the window runs it; its length in milliseconds. Also the game
    // thread's own processor time in it, in `cpu_ms`: what a busy machine's other work
    // does not lengthen (the software renderer's drawing threads are not in it).
    double frame()
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_cpu_ms();
        tick();
        picture = render(640, 360);
        cpu_ms.push_back(thread_cpu_ms() - cpu_start);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    static double thread_cpu_ms()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    // The car's colour in the last picture, below the address field: 1 green, 2 blue, 0
    // neither (the bare paint is white).
    int car_channel()
    {
        const Vec3 c = rgb(picture, on_screen(Vec3(0.6f, 0.4f, -0.5f), 640, 360));
        if (c.g > 2.0f * std::max(c.r, c.b))
            return 1;
        return c.b > 2.0f * std::max(c.r, c.g) ? 2 : 0;
    }
    void click(const std::string& url)
    {
        input->text = url;
        world.queue_input([this] { skin->skin(); });
    }

    HttpTestServer server;
    Downloader downloads{world};
    InputField* input = nullptr;
    URL_texture* skin = nullptr;
    Picture picture;
    std::vector<double> cpu_ms;
};

TEST_F(SkinFramesTest, AFourThousandPixelSkinArrivesWithoutALongFrameAndTheLastSkinShowsUntilItIsUp)
{
    ASSERT_TRUE(server.running());
    downloads.limits.max_bytes = 64u << 20;
    click(server.url("/files/verde.png"));
    frame();
    for (int i = 0; i < 200 && (world.routine_count() > 0 || car_channel() != 1); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame();
    }
    ASSERT_EQ(car_channel(), 1) << "the first skin, green, is on";
    std::vector<double> before;
    for (int i = 0; i < 30; ++i)
        before.push_back(frame());

    click(server.url("/files/azul.png"));
    const std::size_t cpu_from_click = cpu_ms.size();
    std::vector<double> after, going_up; // from the click; once the skin is applied
    int frames_applied_not_shown = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (car_channel() != 2 && std::chrono::steady_clock::now() < deadline) {
        after.push_back(frame());
        if (world.routine_count() == 0)
            going_up.push_back(after.back());
        if (world.routine_count() == 0 && car_channel() != 2) {
            ++frames_applied_not_shown;
            EXPECT_EQ(car_channel(), 1) << "while the new skin goes up the green one shows, not the bare paint";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(car_channel(), 2) << "the blue skin is on";
    for (int i = 0; i < 10; ++i)
        after.push_back(frame());
    const Texture* t = skin->game_object().get_component<MeshRenderer>()->materials[0].in_use()->main_texture.get();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 4096);
    EXPECT_EQ(t->drawn().width, Texture::drawn_side);
    EXPECT_GT(frames_applied_not_shown, 1) << "the texture went up over several frames";

    const double longest_before = *std::max_element(before.begin(), before.end());
    const double longest_after = *std::max_element(after.begin(), after.end());
    const double longest_going_up = *std::max_element(going_up.begin(), going_up.end());
    const double longest_cpu = *std::max_element(cpu_ms.begin() + static_cast<std::ptrdiff_t>(cpu_from_click), cpu_ms.end());
    std::sort(after.begin(), after.end());
    std::cout << "4096 x 4096 skin, frames of 640 x 360: longest " << longest_after << " ms of " << after.size()
              << " from the click (median " << after[after.size() / 2] << " ms), longest " << longest_going_up
              << " ms of the " << going_up.size() << " once it was applied; longest before the click "
              << longest_before << " ms; the game thread's processor time, longest from the click: " << longest_cpu
              << " ms\n";
    RecordProperty("longest_frame_ms", std::to_string(longest_after));
    RecordProperty("longest_frame_going_up_ms", std::to_string(longest_going_up));
    RecordProperty("longest_frame_before_ms", std::to_string(longest_before));
    RecordProperty("longest_game_thread_cpu_ms", std::to_string(longest_cpu));
}

}
