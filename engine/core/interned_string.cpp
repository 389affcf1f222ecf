#include "engine/core/interned_string.h"

#include <mutex>
#include <ostream>
#include <set>

namespace av {

const std::string& InternedString::intern(std::string_view text)
{
    // A set's elements stay where they are as others join.
    static std::mutex lock;
    static std::set<std::string, std::less<>> texts;
    const std::lock_guard hold(lock);
    auto it = texts.find(text);
    if (it == texts.end())
        it = texts.emplace(text).first;
    return *it;
}

std::ostream& operator<<(std::ostream& out, const InternedString& s) { return out << *s.m_text; }

}
