#pragma once
// The network as the game sees it: whether the device is reachable, and downloads
// of web addresses. Downloads run inside libcurl's multi interface, which the engine
// polls once a frame (a System), so nothing waits on the main loop; each download is
// an AsyncOperation that a routine awaits with `co_await wait_for(download)`. What a
// download's bytes become (an image's decode) can be worked out on a thread of the
// downloads' own before the download reaches the game.
#include "engine/core/background_thread.h"
#include "engine/core/world.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace av {

namespace network {
// True when any network interface other than loopback is up. AVENIDA_OFFLINE=1 in
// the environment makes the device unreachable; tests can decide it outright.
bool reachable();
void set_reachability_override(std::optional<bool> reachable);

// What the check reads of a network interface.
struct Interface {
    bool up = false;
    bool loopback = false;
    bool has_ip_address = false; // an IPv4 or IPv6 address
};
// Where the interfaces come from: the system's list (getifaddrs) unless a test gives
// one of its own; null returns to the system's.
void set_interface_source(std::function<std::vector<Interface>()> source);
}

// Bounds of one download. The size is counted as the data arrives, whether or not
// the server announced a length.
struct DownloadLimits {
    std::size_t max_bytes = 16u << 20;
    long connect_timeout_ms = 10'000;
    long total_timeout_ms = 30'000;
    long max_redirects = 5;
};

class Download : public AsyncOperation {
public:
    const std::string& url() const { return m_url; }
    bool done() const override { return m_done; }
    // Done, every byte received and a final HTTP status of 200 to 299.
    bool ok() const { return m_done && m_error.empty(); }
    long status() const { return m_status; } // the final HTTP status; 0 when none came
    // Why the download failed ("" when it did not): "HTTP 404", "more than 16777216
    // bytes", "Timeout was reached", ...
    const std::string& error() const { return m_error; }
    // What arrived. A failed transfer keeps nothing; a complete answer with an error
    // status keeps its body.
    const std::vector<std::uint8_t>& data() const { return m_data; }

private:
    friend class Downloader;
    std::string m_url;
    unsigned long long m_number = 0; // in the order the downloads were started
    std::atomic<bool> m_worked{true}; // false while its work on the bytes is under way
    bool m_done = false;
    long m_status = 0;
    std::string m_error;
    std::vector<std::uint8_t> m_data;
};

class Downloader : public System {
public:
    explicit Downloader(World& world);
    ~Downloader() override;
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;
    static Downloader& current(); // fails when the game runs without one

    DownloadLimits limits;
    static constexpr std::size_t max_active = 8;

    // Starts a download of an http or https address (redirects are followed only to
    // http and https). A download that cannot start is done at once, with its error.
    // One that nobody holds any more is abandoned at the next poll.
    std::shared_ptr<Download> get(const std::string& url);
    std::shared_ptr<Download> get(const std::string& url, const DownloadLimits& limits);
    // With work on what came: once every byte is in with a status of 200 to 299, `work`
    // gets the body on the downloads' own thread, and the download reaches the game
    // only after it has run, so that no frame waits for it. The work keeps its results
    // in what it holds itself.
    using Work = std::function<void(std::span<const std::uint8_t> body)>;
    std::shared_ptr<Download> get(const std::string& url, Work work);
    std::size_t active_count() const { return m_active.size(); }
    // Transfers under way, and downloads whose work has not run yet.
    bool pending();

    // Moves every download on as far as it can go without waiting, and hands the ones
    // that ended (their work done) over to the game, in the order they were started.
    void poll();
    void begin_frame(float) override { poll(); }
    // With `settle_at_frame_end` (the headless runner), each frame's end waits until
    // every download under way has ended and its work has run (settle()), so that a
    // download reaches the game in the frame after the one that started it, whatever
    // the time the server and the work took: a run gives the same frames every time.
    bool settle_at_frame_end = false;
    void end_frame() override;

    // When a download that ended reaches the game: while `hold_back` says so it waits
    // (a recording's replay holds each one until the frame its recording had it in),
    // and `on_delivered` is told as it goes (a recording notes the frame). A download
    // that cannot even start is done at once, and neither hears of it.
    std::function<bool(const Download&)> hold_back;
    std::function<void(const Download&)> on_delivered;
    // Runs the transfers under way until they have all ended (each within its time
    // limit) and waits for their work, handing none over: the next poll does (a replay
    // waits so for a download that its recording had by now).
    void settle();

private:
    struct Transfer;
    std::shared_ptr<Download> start(const std::string& url, const DownloadLimits& limits, Work work);
    void finish(Transfer& t, int result);
    void read_finished(bool hand_over);
    void hand_over_ended();
    static void record_failure(Download& d, std::string why);
    static void fail_now(Download& d, std::string why);

    World& m_world;
    void* m_multi = nullptr; // CURLM*
    std::vector<std::unique_ptr<Transfer>> m_active;
    std::vector<std::shared_ptr<Download>> m_ended; // ended, not yet handed over, in start order
    unsigned long long m_started = 0;
    BackgroundThread m_worker; // goes first: no work outlives the downloads
};

}
