#pragma once
// Runs the avenida executable as a player or a scene author would, and reads what it wrote.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace av::test {

struct RunResult {
    int exit_code = -1;
    std::string output; // standard output and standard error
};

inline std::filesystem::path avenida_binary()
{
    const char* dir = std::getenv("AVENIDA_BIN");
    return std::filesystem::path(dir ? dir : ".") / "avenida";
}

// Assignments for env(1) that start avenida rendering off screen on Mesa. Leak checks are
// off in such a process: at exit LeakSanitizer's stop-the-world tracer now and then
// crashes while Mesa's rasterizer threads are going away (a signal 11 in the tracer,
// not a leak). The same code is leak-checked in every run without a renderer.
inline constexpr const char* offscreen_environment = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";

// Arguments are quoted for the shell; tests pass only their own paths and names.
inline RunResult run_avenida(const std::string& arguments)
{
    const std::string command = avenida_binary().string() + " " + arguments + " 2>&1";
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder of its own for one test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("avenida-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path file(const std::string& name, const std::string& text = {}) const
    {
        auto p = path / name;
        if (!text.empty())
            std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::filesystem::path path;
};

// The last dump of a run, with helpers to find objects and components in it.
struct Dump {
    nlohmann::json state;
    static Dump last_of(const std::filesystem::path& file)
    {
        return {nlohmann::json::parse(read_file(file))["dumps"].back()};
    }
    const nlohmann::json* object(const std::string& path) const
    {
        for (auto& o : state["objects"])
            if (o["path"] == path)
                return &o;
        return nullptr;
    }
    nlohmann::json field(const std::string& path, const std::string& component, const std::string& name) const
    {
        if (auto* o = object(path))
            for (auto& c : (*o)["components"])
                if (c["type"] == component)
                    return c["fields"][name];
        return nullptr;
    }
};

}
