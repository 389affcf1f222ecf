/*
 * Runs a Python HTTP server as a child process for as long as the object lives. The constructor
 * makes a folder, spawns the script with it as argument, then blocks until the child prints its
 * port on a pipe. Tests check running() first, fill the folder with put() and build addresses with
 * url().
 */
#pragma once
// Starts tests/engine/platform/http_test_server.py on 127.0.0.1 for the length of a
// test, serving the files of a temporary folder, and stops it again.
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace av::test {

class HttpTestServer {
public:
    HttpTestServer()
    {
        // The process id and the object's address keep apart the folders of parallel test
        // processes and of several servers in one process.
        folder = std::filesystem::temp_directory_path() / ("avenida-http-" + std::to_string(::getpid()) + "-" +
                                                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder);
        // Downloads from 127.0.0.1 must not go through a proxy of the environment.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        int out[2];
        // Without a pipe nothing is spawned: pid and port stay 0, and the destructor only removes
        // the folder.
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string python = "python3", script = AVENIDA_HTTP_TEST_SERVER, where = folder.string();
        char* argv[] = {python.data(), script.data(), where.data(), nullptr};
        const int error = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (error != 0) {
            // A failed spawn leaves pid unspecified; 0 keeps the destructor from signalling it.
            pid = 0;
            ::close(out[0]);
            return;
        }
        std::string line;
        char c;
        // The parent's write end is closed by now, so a child that dies silently gives end of
        // file, an empty line and port 0.
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        port = line.empty() ? 0 : std::stoi(line);
    }
    ~HttpTestServer()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool running() const { return port > 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    void put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }

    std::filesystem::path folder;
    pid_t pid = 0;
    int port = 0;
};

}
