/*
 * Decides whether the device counts as online, and runs downloads on one curl multi handle that is
 * advanced without blocking the frame. start() puts a transfer in m_active; read_finished() drives
 * curl and gives each completed one to finish(), which records the outcome, may post work to the
 * worker thread and queues the download in m_ended; hand_over_ended() then marks it done. The
 * worker reports back through m_worked, which must be true before a download is handed over.
 */
#include "engine/platform/network.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace av {

namespace network {
namespace {
std::optional<bool> g_override;
std::function<std::vector<Interface>()> g_interfaces;

std::vector<Interface> system_interfaces()
{
    std::vector<Interface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface entry may come without an address, so the pointer is checked before its
        // family is read. An interface with several addresses gives several entries.
        const int family = i->ifa_addr ? i->ifa_addr->sa_family : AF_UNSPEC;
        found.push_back({(i->ifa_flags & IFF_UP) != 0, (i->ifa_flags & IFF_LOOPBACK) != 0,
                         family == AF_INET || family == AF_INET6});
    }
    freeifaddrs(list);
    return found;
}
}

void set_reachability_override(std::optional<bool> r) { g_override = r; }
void set_interface_source(std::function<std::vector<Interface>()> source) { g_interfaces = std::move(source); }

bool reachable()
{
    // The override wins over the environment variable, which wins over the interface list.
    if (g_override)
        return *g_override;
    if (const char* offline = std::getenv("AVENIDA_OFFLINE"); offline && std::strcmp(offline, "1") == 0)
        return false;
    const std::vector<Interface> interfaces = g_interfaces ? g_interfaces() : system_interfaces();
    return std::any_of(interfaces.begin(), interfaces.end(),
                       [](const Interface& i) { return i.up && !i.loopback && i.has_ip_address; });
}
}

namespace {
Downloader* g_downloader = nullptr;
CURLM* multi(void* m) { return static_cast<CURLM*>(m); }
}

// What one easy handle works with while it runs. curl keeps raw pointers to this object and its
// error buffer, so it is held by unique_ptr, whose target stays put when m_active grows or
// shrinks.
struct Downloader::Transfer {
    std::shared_ptr<Download> download;
    Work work;
    CURL* easy = nullptr;
    std::size_t max_bytes = 0;
    bool too_large = false;
    char error_buffer[CURL_ERROR_SIZE] = {};

    static std::size_t write(char* data, std::size_t size, std::size_t count, void* self)
    {
        auto& t = *static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        auto& body = t.download->m_data;
        // Compares with the room left instead of adding, so the sum cannot overflow: with a limit
        // of 100 and 90 bytes held, 11 more are refused and 10 accepted.
        if (n > t.max_bytes - std::min(t.max_bytes, body.size())) {
            t.too_large = true;
            return 0; // anything but n stops the transfer
        }
        body.insert(body.end(), data, data + n);
        return n;
    }
};

Downloader::Downloader(World& world) : m_world(world)
{
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_multi = curl_multi_init();
    g_downloader = this;
    world.add_system(*this);
}

Downloader::~Downloader()
{
    m_world.remove_system(*this);
    // Each easy handle leaves the multi handle before it is freed, and the multi handle is freed
    // last.
    for (auto& t : m_active) {
        curl_multi_remove_handle(multi(m_multi), t->easy);
        curl_easy_cleanup(t->easy);
        fail_now(*t->download, "abandoned: the game closed");
    }
    m_active.clear();
    for (auto& d : m_ended)
        d->m_done = true;
    curl_multi_cleanup(multi(m_multi));
    if (g_downloader == this)
        g_downloader = nullptr;
}

Downloader& Downloader::current()
{
    if (!g_downloader)
        fail("the game runs without downloads");
    return *g_downloader;
}

// Leaves m_done alone, so a failed transfer still passes through m_ended in its turn. fail_now is
// for downloads that skip that queue.
void Downloader::record_failure(Download& d, std::string why)
{
    d.m_data.clear();
    d.m_error = std::move(why);
}

void Downloader::fail_now(Download& d, std::string why)
{
    record_failure(d, std::move(why));
    d.m_done = true;
}

std::shared_ptr<Download> Downloader::get(const std::string& url) { return start(url, limits, {}); }

std::shared_ptr<Download> Downloader::get(const std::string& url, const DownloadLimits& l) { return start(url, l, {}); }

std::shared_ptr<Download> Downloader::get(const std::string& url, Work work) { return start(url, limits, std::move(work)); }

std::shared_ptr<Download> Downloader::start(const std::string& url, const DownloadLimits& l, Work work)
{
    auto download = std::make_shared<Download>();
    download->m_url = url;
    download->m_number = ++m_started;
    // curl takes a C string and would stop at the NUL, fetching a shorter address than the one
    // asked for.
    if (url.find('\0') != std::string::npos) {
        fail_now(*download, "the address holds a NUL character");
        return download;
    }
    if (m_active.size() >= max_active) {
        fail_now(*download, "too many downloads at once (" + std::to_string(max_active) + ")");
        return download;
    }
    auto t = std::make_unique<Transfer>();
    t->download = download;
    t->work = std::move(work);
    t->max_bytes = l.max_bytes;
    t->easy = curl_easy_init();
    if (!t->easy) {
        fail_now(*download, "the download cannot be set up");
        return download;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, l.max_redirects);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, l.connect_timeout_ms);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, l.total_timeout_ms);
    // Refuses an announced length over the limit early; Transfer::write covers answers that
    // announce none.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(l.max_bytes));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Avenida/1.0");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_buffer);
    if (curl_multi_add_handle(multi(m_multi), e) != CURLM_OK) {
        curl_easy_cleanup(e);
        fail_now(*download, "the download cannot be started");
        return download;
    }
    m_active.push_back(std::move(t));
    return download;
}

void Downloader::finish(Transfer& t, int code)
{
    const auto result = static_cast<CURLcode>(code);
    Download& d = *t.download;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &d.m_status);
    // Tested before the general error, because a write that returns 0 reaches here as a plain
    // write error, which would hide the real reason.
    if (t.too_large || result == CURLE_FILESIZE_EXCEEDED) {
        record_failure(d, "more than " + std::to_string(t.max_bytes) + " bytes");
    } else if (result != CURLE_OK) {
        std::string why = curl_easy_strerror(result);
        if (t.error_buffer[0] && why != t.error_buffer)
            why += ": " + std::string(t.error_buffer);
        record_failure(d, why);
    } else if (d.m_status < 200 || d.m_status > 299) { // the body is about the failure, not the thing asked for
        // Sets the error directly, since record_failure would clear the body that callers may
        // still read.
        d.m_error = "HTTP " + std::to_string(d.m_status);
    } else if (t.work) {
        // Must precede the post: set afterwards, it could overwrite the worker's true and the
        // download would never be handed over.
        d.m_worked = false;
        m_worker.post([download = t.download, work = std::move(t.work)] {
            try {
                work(download->m_data);
            } catch (const std::exception& e) {
                record_failure(*download, std::string("what came could not be worked on: ") + e.what());
            }
            // Pairs with the acquire load in hand_over_ended, so the error and data written here
            // are visible once the flag is seen.
            download->m_worked.store(true, std::memory_order_release);
        });
    }
    // Transfers end in any order, so the place is found by start number: 5 goes between a waiting
    // 3 and 7.
    const auto later = std::upper_bound(m_ended.begin(), m_ended.end(), d.m_number,
                                        [](unsigned long long n, const auto& e) { return n < e->m_number; });
    m_ended.insert(later, t.download);
}

bool Downloader::pending()
{
    return !m_active.empty() || !m_worker.idle();
}

void Downloader::end_frame()
{
    if (settle_at_frame_end)
        settle();
}

// The one place where a download that ended reaches the game.
void Downloader::hand_over_ended()
{
    // A download held back or still being worked on stays queued, but later ones may pass it. The
    // callbacks must not call poll or settle, which can change m_ended during this walk.
    std::erase_if(m_ended, [&](const std::shared_ptr<Download>& d) {
        if (!d->m_worked.load(std::memory_order_acquire) || (hold_back && hold_back(*d)))
            return false;
        // Set before on_delivered, so the callback already sees the download as done.
        d->m_done = true;
        if (on_delivered)
            on_delivered(*d);
        return true;
    });
}

void Downloader::settle()
{
    // Transfers come first because finishing them is what posts the work waited for below.
    while (!m_active.empty()) {
        curl_multi_wait(multi(m_multi), nullptr, 0, 50, nullptr);
        read_finished(false);
    }
    m_worker.wait_idle();
}

void Downloader::poll()
{
    read_finished(true);
}

void Downloader::read_finished(bool hand_over)
{
    // Even with no transfer running, downloads whose work has ended since the last poll still need
    // handing over.
    if (m_active.empty()) {
        if (hand_over)
            hand_over_ended();
        return;
    }
    // Downloads that no routine waits for any more go first.
    std::erase_if(m_active, [&](std::unique_ptr<Transfer>& t) {
        // A count of 1 means only the transfer itself holds the download. It is dropped without
        // reaching m_ended, so on_delivered never hears of it.
        if (t->download.use_count() > 1)
            return false;
        curl_multi_remove_handle(multi(m_multi), t->easy);
        curl_easy_cleanup(t->easy);
        return true;
    });
    int running = 0;
    curl_multi_perform(multi(m_multi), &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi(m_multi), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Copied out now, because the message is no longer valid once its handle is removed.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        auto it = std::find_if(m_active.begin(), m_active.end(), [&](auto& t) { return t->easy == easy; });
        if (it == m_active.end())
            continue;
        // finish reads the status from the easy handle, so it runs before the cleanup; the erase
        // comes last because it destroys the transfer.
        finish(**it, result);
        curl_multi_remove_handle(multi(m_multi), easy);
        curl_easy_cleanup(easy);
        m_active.erase(it);
    }
    if (hand_over)
        hand_over_ended();
}

}
