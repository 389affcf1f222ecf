#pragma once
// Values of the command line's options, shared by the commands that take them.
#include <string>

namespace av {

bool parse_number(const std::string& text, double& out);
bool parse_count(const std::string& text, unsigned long long& out);
// --threads: 1 to 256.
bool parse_threads(const std::string& text, int& out);
// "WIDTHxHEIGHT", 16 to 8192 pixels each.
bool parse_screen_size(const std::string& text, int& width, int& height);

}
