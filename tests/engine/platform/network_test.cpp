/*
 * Tests downloads against a local HTTP server, and the rules that decide whether the network
 * counts as reachable. A download test starts a transfer with get(), runs frames until it is done
 * and then looks at its status, body and error. A download that has ended is not yet done: work on
 * its bytes, or a hook that holds it back, can come between. Limits and hooks are fields of the
 * fixture's Downloader, and a test sets them before the frames that need them. The reachability
 * tests change settings that outlive a test, so they put them back at their end.
 */
#include "engine/platform/network.h"
#include "tests/engine/platform/http_test_server.h"
#include "tests/support/world_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace av;
using namespace av::test;

namespace {

class DownloadTest : public WorldTest {
protected:
    // Five seconds is less than the eight that finish() waits, so a stuck transfer ends as a
    // failed download with an error to read before the helper gives up.
    DownloadTest() { downloads.limits.total_timeout_ms = 5000; }

    // Frames until the download is done, none of them allowed to take long.
    void finish(const Download& d, double seconds = 8.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!d.done() && std::chrono::steady_clock::now() < deadline) {
            // Only tick() is timed, not the sleep after it. A frame that waited for a slow server
            // would go past the 100 ms.
            const auto before = std::chrono::steady_clock::now();
            tick();
            EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // A failed ASSERT returns from finish() alone; the calling test goes on with its next
        // line.
        ASSERT_TRUE(d.done()) << d.url();
    }

    // Members are destroyed in reverse order, so the Downloader goes before the server it may
    // still be talking to.
    HttpTestServer server;
    Downloader downloads{world};
};

TEST_F(DownloadTest, ABodyArrivesWhole)
{
    ASSERT_TRUE(server.running());
    // The size is far from a single read's worth, and the comparison below covers content as well
    // as length.
    const std::string body(300000, 'a');
    server.put("a.bin", body);
    auto d = downloads.get(server.url("/files/a.bin"));
    EXPECT_FALSE(d->done()); // it starts at the next poll, in the frame
    finish(*d);
    EXPECT_TRUE(d->ok()) << d->error();
    EXPECT_EQ(d->status(), 200);
    EXPECT_EQ(std::string(d->data().begin(), d->data().end()), body);
    EXPECT_EQ(downloads.active_count(), 0u);
}

// A recording's replay hands each download over in the frame its recording had it in.
TEST_F(DownloadTest, AnEndedDownloadReachesTheGameOnlyOnceNothingHoldsItBack)
{
    ASSERT_TRUE(server.running());
    server.put("a.bin", "abc");
    bool held = true;
    std::vector<std::string> delivered;
    // The hook reads held by reference, so changing the variable below is enough to let the
    // download through.
    downloads.hold_back = [&](const Download&) { return held; };
    downloads.on_delivered = [&](const Download& d) { delivered.push_back(d.url()); };
    auto d = downloads.get(server.url("/files/a.bin"));
    // settle() brings the transfer to its end without a frame. Ended and handed over are separate
    // states: the active count is 0 while done() is still false.
    downloads.settle();
    EXPECT_EQ(downloads.active_count(), 0u) << "ended";
    EXPECT_FALSE(d->done()) << "but not handed over";
    tick(3);
    EXPECT_FALSE(d->done()) << "held back";
    held = false;
    tick();
    EXPECT_TRUE(d->ok()) << d->error();
    EXPECT_EQ(std::string(d->data().begin(), d->data().end()), "abc");
    EXPECT_EQ(delivered, std::vector<std::string>{d->url()});
    // One more frame shows that a delivered download is not reported a second time.
    tick();
    EXPECT_EQ(delivered.size(), 1u);
}

// The work on a download's bytes runs on a thread of its own, and the download
// reaches the game only once it has run; an answer that is not 2xx gets no work.
TEST_F(DownloadTest, WorkOnTheBytesRunsOffTheFrameBeforeTheDownloadReachesTheGame)
{
    ASSERT_TRUE(server.running());
    server.put("a.bin", "abc");
    struct Seen {
        std::atomic<bool> started{false}, may_finish{false};
        std::thread::id thread;
        std::string body;
    };
    // The callback holds its own share of this state, so the worker thread does not depend on the
    // test's local variable.
    auto seen = std::make_shared<Seen>();
    auto d = downloads.get(server.url("/files/a.bin"), [seen](std::span<const std::uint8_t> body) {
        seen->thread = std::this_thread::get_id();
        seen->body.assign(body.begin(), body.end());
        // The thread id and body are plain fields, written before this atomic flag is raised. The
        // test reads them only after the download is done, when the work has returned.
        seen->started = true;
        // The work stays here until the test allows it to end, which makes the three frames below
        // run while it is certainly unfinished.
        while (!seen->may_finish)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!seen->started && std::chrono::steady_clock::now() < deadline)
        tick();
    ASSERT_TRUE(seen->started);
    tick(3);
    EXPECT_FALSE(d->done()) << "the work is still under way, and no frame waited for it";
    EXPECT_TRUE(downloads.pending());
    seen->may_finish = true;
    finish(*d);
    EXPECT_TRUE(d->ok()) << d->error();
    EXPECT_EQ(seen->body, "abc");
    EXPECT_NE(seen->thread, std::this_thread::get_id());
    EXPECT_FALSE(downloads.pending());

    bool worked = false;
    auto refused = downloads.get(server.url("/answer/404/a.bin"), [&](std::span<const std::uint8_t>) { worked = true; });
    finish(*refused);
    EXPECT_EQ(refused->error(), "HTTP 404");
    EXPECT_FALSE(worked);
}

// Settled at each frame's end (the headless runner), every download reaches the game in
// the frame after the one that started it, in the order they were started, however
// long the server or the work takes.
TEST_F(DownloadTest, SettledAtFrameEndsDownloadsArriveInTheNextFrameInTheOrderStarted)
{
    ASSERT_TRUE(server.running());
    server.put("a.bin", "abc");
    downloads.settle_at_frame_end = true;
    std::vector<std::string> delivered;
    downloads.on_delivered = [&](const Download& d) { delivered.push_back(d.url()); };
    std::vector<std::shared_ptr<Download>> started;
    // The queued function runs inside the next tick(), so the downloads start within a frame and
    // that same frame's end settles them. The list is empty until then.
    world.queue_input([&] {
        // The slowest comes first, delayed by the server and again by its work. Delivery in order
        // of completion would put it last, so the check at the end can tell the two orders apart.
        started.push_back(downloads.get(server.url("/delay/300/a.bin"),
                                        [](std::span<const std::uint8_t>) {
                                            std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                        }));
        started.push_back(downloads.get(server.url("/files/a.bin")));
        started.push_back(downloads.get(server.url("/status/404")));
    });
    tick();
    for (auto& d : started)
        EXPECT_FALSE(d->done()) << d->url();
    EXPECT_FALSE(downloads.pending()) << "all ended at the frame's end";
    tick();
    for (auto& d : started)
        EXPECT_TRUE(d->done()) << d->url();
    // The loop below indexes both lists up to 2, so a wrong count has to stop the test here.
    ASSERT_EQ(delivered.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(delivered[i], started[i]->url());
}

TEST_F(DownloadTest, FailuresNameThemselvesAndKeepNothingOfAnUnfinishedTransfer)
{
    ASSERT_TRUE(server.running());
    server.put("a.png", "PNG!");
    server.put("six.bin", std::string(6, 'x'));
    downloads.limits.max_bytes = 100000;
    // The error is a fragment looked for within the message, not the whole text. An error status
    // with a complete answer keeps its body; a transfer that was refused or cut short must leave
    // none.
    struct Case {
        std::string url;
        const char* error;
        bool keeps_body;
    };
    // With the limit at 100000, the unsized answer of 100001 bytes is one byte over. The redirect
    // to a file address checks that the protocol rule holds for a redirect's target as well as for
    // the address asked for.
    const Case cases[] = {
        {server.url("/status/404"), "HTTP 404", true},
        {server.url("/status/500"), "HTTP 500", true},
        {server.url("/redirect?to=file:///etc/passwd"), "Protocol \"file\"", false},
        {"file:///etc/passwd", "Protocol \"file\"", false},
        {"ftp://127.0.0.1/x", "Protocol \"ftp\"", false},
        {server.url("/loop"), "redirects", false},
        {server.url("/chain/6"), "redirects", false},
        {server.url("/unsized/100001"), "more than 100000 bytes", false},
        {server.url("/short/six.bin"), "Transferred a partial file", false},
        {"   ", "URL", false},
        {"http://127.0.0.1:1/", "Couldn't connect", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto d = downloads.get(c.url);
        finish(*d);
        EXPECT_FALSE(d->ok());
        EXPECT_NE(d->error().find(c.error), std::string::npos) << d->error();
        // Compares in both directions: a body that should be there and is missing fails just as a
        // leftover one does.
        EXPECT_EQ(!d->data().empty(), c.keeps_body);
    }
}

TEST_F(DownloadTest, TheBoundsHoldExactlyAtTheirLimits)
{
    ASSERT_TRUE(server.running());
    server.put("a.png", "PNG!");
    // A body of exactly 100000 bytes passes and one of 100001 does not, so the limit is inclusive.
    downloads.limits.max_bytes = 100000;
    auto five = downloads.get(server.url("/chain/5")); // five redirects are allowed, six are not
    auto sized = downloads.get(server.url("/unsized/100000"));
    server.put("big.bin", std::string(100001, 'b'));
    auto announced = downloads.get(server.url("/files/big.bin")); // refused from its Content-Length
    // The three downloads share the frames: those run for the first also move the others on, and a
    // later finish() may find its download already done.
    finish(*five);
    finish(*sized);
    finish(*announced);
    EXPECT_TRUE(five->ok()) << five->error();
    EXPECT_EQ(std::string(five->data().begin(), five->data().end()), "PNG!");
    EXPECT_TRUE(sized->ok()) << sized->error();
    EXPECT_EQ(sized->data().size(), 100000u);
    EXPECT_NE(announced->error().find("more than 100000 bytes"), std::string::npos) << announced->error();
}

TEST_F(DownloadTest, ATricklingServerRunsIntoTheTimeLimitWithoutStallingAFrame)
{
    ASSERT_TRUE(server.running());
    // Replaces the fixture's 5000 ms, so the time limit strikes long before finish() gives up
    // after eight seconds.
    downloads.limits.total_timeout_ms = 800;
    auto d = downloads.get(server.url("/trickle"));
    finish(*d);
    EXPECT_NE(d->error().find("Timeout"), std::string::npos) << d->error();
    EXPECT_TRUE(d->data().empty());
}

TEST_F(DownloadTest, ADownloadThatNobodyHoldsIsAbandoned)
{
    ASSERT_TRUE(server.running());
    // The returned pointer dies at the end of this statement. The download still counts as active
    // until the next frame notices that nobody holds it.
    downloads.get(server.url("/trickle"));
    EXPECT_EQ(downloads.active_count(), 1u);
    tick();
    EXPECT_EQ(downloads.active_count(), 0u);
}

TEST_F(DownloadTest, OnlySoManyRunAtOnce)
{
    ASSERT_TRUE(server.running());
    // Keeping the pointers matters: a download without a holder is dropped in a frame and would
    // free its place.
    std::vector<std::shared_ptr<Download>> held;
    for (std::size_t i = 0; i < Downloader::max_active; ++i)
        held.push_back(downloads.get(server.url("/trickle")));
    auto refused = downloads.get(server.url("/trickle"));
    // The one over the limit fails within get() itself, so it is done without a single tick.
    EXPECT_TRUE(refused->done());
    EXPECT_NE(refused->error().find("too many downloads"), std::string::npos);
}

TEST(Reachability, TheOverrideAndTheEnvironmentDecide)
{
    network::set_reachability_override(false);
    EXPECT_FALSE(network::reachable());
    network::set_reachability_override(true);
    EXPECT_TRUE(network::reachable());
    // An empty override hands the decision back, and from here the environment variable counts.
    network::set_reachability_override(std::nullopt);
    ::setenv("AVENIDA_OFFLINE", "1", 1);
    EXPECT_FALSE(network::reachable());
    ::unsetenv("AVENIDA_OFFLINE");
}

// Only an interface that is up, is not the loopback and has an IP address reaches out.
TEST(Reachability, TheInterfacesDecide)
{
    using I = network::Interface;
    struct Case {
        const char* what;
        std::vector<I> interfaces;
        bool reachable;
    };
    // The three flags of an interface are, in order: up, loopback, has an address. The unplugged
    // cable {false, false, true} fails on the first alone and {true, false, false} on the last;
    // only {true, false, true} meets all three conditions.
    const Case cases[] = {
        {"none", {}, false},
        {"the loopback alone", {I{true, true, true}}, false},
        {"a cable unplugged", {I{true, true, true}, I{false, false, true}}, false},
        {"up without an address", {I{true, true, true}, I{true, false, false}}, false},
        {"up with an address", {I{true, true, true}, I{false, false, true}, I{true, false, true}}, true},
    };
    for (const Case& c : cases) {
        network::set_interface_source([&] { return c.interfaces; });
        EXPECT_EQ(network::reachable(), c.reachable) << c.what;
    }
    // The last source still refers to an element of the local cases, so it has to go before the
    // test returns.
    network::set_interface_source(nullptr);
}

}
