/*
 * Checks that clicking a link button hands its address to xdg-open as one unchanged argument, or
 * refuses it with a log line. The fixture puts a shell script in front of PATH that records what
 * it receives, and binds a button to the component's method by name. Each test sets the address in
 * that binding, queues a click, ticks and then looks for the recorded file. The program starts on
 * its own while the game goes on, so the file is waited for after the tick.
 */
#include "scenes/open_browser.h"
#include "engine/ui/widgets.h"
#include "tests/support/world_fixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace av;
using namespace av::test;

namespace {

// A stand-in xdg-open, first on PATH, that writes its argument count and each
// argument (ended by a NUL byte) to a file.
class OpenBrowserTest : public WorldTest {
protected:
    OpenBrowserTest()
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() / ("avenida-browser-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const auto script = folder / "xdg-open";
        // The output is written under a temporary name and then renamed, so a file found under the
        // final name is complete. The NUL after each argument lets spaces and line breaks inside
        // an argument stay visible.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "out=\"$AVENIDA_TEST_BROWSER_OUT\"\n"
                                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s' \"$a\"; printf '\\0'; done; } "
                                 "> \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        out = folder / "args";
        // Kept to restore PATH afterwards, and appended behind the folder because the script
        // itself still needs mv.
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (folder.string() + ":" + old_path).c_str(), 1);
        ::setenv("AVENIDA_TEST_BROWSER_OUT", out.c_str(), 1);

        GameObject& o = make("Link");
        OpenBrowser& target = o.add_component<OpenBrowser>();
        button = &o.add_component<Button>();
        button->on_click.bindings.push_back({Ref<Component>(target), "OpenHTML", ""});
        live(o);
    }
    ~OpenBrowserTest() override
    {
        ::setenv("PATH", old_path.c_str(), 1);
        std::filesystem::remove_all(folder);
    }

    // Clicks the link button with this address; what the stand-in received, or
    // nothing when it was not started within wait_ms.
    std::optional<std::string> open(const std::string& url, int wait_ms = 5000)
    {
        // Removes the result of an earlier click, so that a file found below belongs to this one.
        std::filesystem::remove(out);
        button->on_click.bindings[0].argument = url;
        const auto before = std::chrono::steady_clock::now();
        world.queue_input([this] { button->click(); });
        tick();
        // Only the tick is timed. Waiting for the browser to end would hold up the frame.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500)) << "the game waited";
        // Polls every 10 ms, so the default of 5000 allows 500 tries.
        for (int i = 0; i < wait_ms / 10 && !std::filesystem::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!std::filesystem::exists(out))
            return std::nullopt;
        std::ifstream in(out, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder, out;
    std::string old_path;
    // Points to a component owned by the world; the fixture does not delete it.
    Button* button = nullptr;
};

TEST_F(OpenBrowserTest, TheAddressReachesXdgOpenByteForByteAsItsOneArgument)
{
    // A shell would expand or split several of these, such as "*", "$HOME" or the double space.
    // They arrive unchanged only if no shell handles them.
    const std::string urls[] = {
        "https://example.com/avenida",
        "example.com/sem-esquema",
        "https://example.com/a?x=1&y=2;z=$(whoami)`id`|cat>f",
        "https://example.com/\"aspas\"/'simples'",
        "https://example.com/com espaço  duplo ",
        "https://example.com/linha\nnova\r\n",
        "https://exemplo.com.br/ação?q=São Paulo&emoji=🚗",
        "*",
        "$HOME",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        auto received = open(url);
        ASSERT_TRUE(received);
        // The count line comes first, then the address and its NUL. The terminator is built as a
        // string of length 1 because a "\0" literal would append nothing.
        EXPECT_EQ(*received, "1\n" + url + std::string(1, '\0'));
    }
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(OpenBrowserTest, AddressesThatCannotBePassedSafelyAreRefusedWithALogLine)
{
    struct Case {
        std::string url;
        const char* reason;
    };
    const Case cases[] = {
        {"--help", "cannot start with \"-\""},
        {"-x https://example.com", "cannot start with \"-\""},
        {"", "the address is empty"},
        {std::string("https://a\0b", 11), "NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        log::clear_captured();
        std::filesystem::remove(out);
        button->on_click.bindings[0].argument = c.url;
        world.queue_input([this] { button->click(); });
        tick();
        // A wrongly started program would need a moment to write its file, so its absence is
        // checked only after a pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(std::filesystem::exists(out));
        ASSERT_EQ(log_lines().size(), 1u);
        EXPECT_NE(log_lines()[0].find(c.reason), std::string::npos) << log_lines()[0];
        EXPECT_EQ(log_lines()[0].find('\n'), std::string::npos);
    }
}

TEST_F(OpenBrowserTest, WithoutXdgOpenTheGameGoesOnAndSaysSo)
{
    ::setenv("PATH", (folder / "vazia").c_str(), 1);
    // PATH now names a folder that was never created, so nothing can answer and a short wait is
    // enough. The destructor restores PATH.
    EXPECT_FALSE(open("https://example.com", 300));
    ASSERT_EQ(log_lines().size(), 1u);
    EXPECT_NE(log_lines()[0].find("xdg-open cannot be started"), std::string::npos) << log_lines()[0];
}

}
