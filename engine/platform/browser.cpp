#include "engine/platform/browser.h"
#include "engine/core/log.h"
#include "engine/scene/load_context.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace av::browser {

namespace {

// The address as the log shows it: quoted, control characters escaped, cut short.
std::string quoted(const std::string& url)
{
    std::string shown = url.size() > 200 ? url.substr(0, 200) + "..." : url;
    return Json(shown).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool refuse(const std::string& url, const char* why)
{
    log::write("Browser: " + quoted(url) + " is not opened: " + why);
    return false;
}

}

bool open(const std::string& url)
{
    if (url.empty())
        return refuse(url, "the address is empty");
    if (url[0] == '-')
        return refuse(url, "an address cannot start with \"-\"");
    if (url.find('\0') != std::string::npos)
        return refuse(url, "the address holds a NUL character");
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0)
        return refuse(url, (std::string("xdg-open cannot be started: ") + std::strerror(error)).c_str());
    // The browser outlives the call; a thread of its own collects the exit status so
    // that no finished child lingers.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}
