#include "engine/core/log.h"
#include "engine/core/failure.h"

#include <cstdlib>
#include <fstream>

namespace av {

void fail(const std::string& reason) { throw Failure(reason); }

namespace log {
namespace {

struct Sink {
    std::vector<std::string> captured;
    std::ofstream file;
    std::filesystem::path path;
    std::uintmax_t max_bytes = 0;
    std::uintmax_t written = 0;
};

Sink& sink()
{
    static Sink s;
    return s;
}

void rotate(Sink& s)
{
    s.file.close();
    std::error_code ec;
    std::filesystem::rename(s.path, s.path.string() + ".1", ec);
    s.file.open(s.path, std::ios::trunc);
    s.written = 0;
}

}

namespace {
thread_local std::vector<std::string>* t_held = nullptr;
}

void hold_lines(std::vector<std::string>* into) { t_held = into; }

void write(std::string_view line)
{
    if (t_held) {
        t_held->emplace_back(line);
        return;
    }
    Sink& s = sink();
    s.captured.emplace_back(line);
    if (!s.file.is_open())
        return;
    if (s.written + line.size() + 1 > s.max_bytes)
        rotate(s);
    s.file << line << '\n';
    s.file.flush();
    s.written += line.size() + 1;
}

const std::vector<std::string>& captured() { return sink().captured; }
void clear_captured() { sink().captured.clear(); }

void open_file(const std::filesystem::path& path, std::uintmax_t max_bytes)
{
    Sink& s = sink();
    s.file.close();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    s.path = path;
    s.max_bytes = max_bytes;
    s.written = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    if (ec)
        s.written = 0;
    s.file.open(path, std::ios::app);
    if (s.written > max_bytes)
        rotate(s);
}

void close_file() { sink().file.close(); }

std::filesystem::path default_file()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::filesystem::path base;
    if (state && *state)
        base = state;
    else if (const char* home = std::getenv("HOME"))
        base = std::filesystem::path(home) / ".local" / "state";
    else
        base = ".";
    return base / "avenida" / "avenida.log";
}

}
}
