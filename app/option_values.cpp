/*
 * Turns option text into numbers and accepts a value only when the whole text was used, so "12x"
 * and "" fail.
 */
#include "app/option_values.h"

#include <charconv>

namespace av {

bool parse_number(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parse_count(const std::string& text, unsigned long long& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool parse_threads(const std::string& text, int& out)
{
    // Read in a wide type, so the range is tested before narrowing; `out` is untouched on failure.
    unsigned long long n = 0;
    if (!parse_count(text, n) || n < 1 || n > 256)
        return false;
    out = static_cast<int>(n);
    return true;
}

bool parse_screen_size(const std::string& text, int& width, int& height)
{
    // Splits at the first x: "640x480x2" leaves "480x2", which parse_count refuses.
    const std::size_t x = text.find('x');
    unsigned long long w = 0, h = 0;
    if (x == std::string::npos || !parse_count(text.substr(0, x), w) || !parse_count(text.substr(x + 1), h) || w < 16 ||
        h < 16 || w > 8192 || h > 8192)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}
