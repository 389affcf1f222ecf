#pragma once
#include <stdexcept>
#include <string>

namespace av {

// The engine's one failure: a missing reference, an index past the end of an
// array, a lookup that found nothing. The dispatcher around every hook, click,
// routine step and repeating call catches it, logs it and goes on.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& reason);

}
