#pragma once
// Opening a web address in the desktop's browser: xdg-open, started with an argument
// vector (never through a shell), so the address reaches it byte for byte.
#include <string>

namespace av::browser {

// Starts `xdg-open url` and returns at once; the game does not wait for it. Refused,
// with one log line: an empty address, one that starts with "-" (xdg-open would read
// it as an option) and one holding a NUL character. Returns whether it started.
bool open(const std::string& url);

}
