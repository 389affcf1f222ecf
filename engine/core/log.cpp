/*
 * Turns each message into one line and passes it to the calling thread's held list if there is
 * one, otherwise to a shared sink with a capture in memory and an optional file. The sink takes no
 * lock, so threads that log at the same time must hold their lines first. fail(), the engine's
 * throw, is defined here too.
 */
#include "engine/core/log.h"
#include "engine/core/failure.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace av {

void fail(const std::string& reason) { throw Failure(reason); }

namespace log {
namespace {

struct Sink {
    std::vector<std::string> captured;
    std::size_t most_captured = SIZE_MAX;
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
    // Replaces an earlier ".1", so one old file remains at most. An error is ignored, and the
    // truncating open below still empties the log.
    std::filesystem::rename(s.path, s.path.string() + ".1", ec);
    s.file.open(s.path, std::ios::trunc);
    s.written = 0;
}

}

namespace {
thread_local std::vector<std::string>* t_held = nullptr;
}

void hold_lines(std::vector<std::string>* into) { t_held = into; }

void write(std::string_view message)
{
    std::string line;
    line.reserve(message.size());
    for (char ch : message) {
        if (ch == '\n')
            line += "\\n";
        else if (ch == '\r')
            line += "\\r";
        else
            line += ch;
    }
    if (t_held) {
        t_held->push_back(std::move(line));
        return;
    }
    Sink& s = sink();
    // Makes room before the push: with a bound of 3 and 3 lines kept, the first goes and the push
    // makes 3 again.
    if (s.captured.size() >= s.most_captured)
        s.captured.erase(s.captured.begin(), s.captured.end() - static_cast<std::ptrdiff_t>(s.most_captured - 1));
    s.captured.push_back(line);
    if (!s.file.is_open())
        return;
    // The 1 is the line break. With a bound of 100 and 95 written, a 5-byte line would make 101,
    // so the file rotates first.
    if (s.written + line.size() + 1 > s.max_bytes)
        rotate(s);
    s.file << line << '\n';
    s.file.flush();
    s.written += line.size() + 1;
}

const std::vector<std::string>& captured() { return sink().captured; }
void clear_captured() { sink().captured.clear(); }

void keep_last(std::size_t lines)
{
    Sink& s = sink();
    // At least 1, since write() subtracts one from this bound.
    s.most_captured = std::max<std::size_t>(lines, 1);
    if (s.captured.size() > s.most_captured)
        s.captured.erase(s.captured.begin(), s.captured.end() - static_cast<std::ptrdiff_t>(s.most_captured));
}

void open_file(const std::filesystem::path& path, std::uintmax_t max_bytes)
{
    Sink& s = sink();
    s.file.close();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    s.path = path;
    s.max_bytes = max_bytes;
    // The file is opened for appending, so what it already holds counts towards the bound.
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
    // A variable that is set but empty counts as unset.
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
