// The headless runner's input script, as `avenida run --script` reads it.
#include "app/input_script.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    av::parse_script(std::string(reinterpret_cast<const char*>(data), size), "fuzz.jsonl");
    return 0;
}
