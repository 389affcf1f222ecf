/*
 * Gives each distinct text a number and stores the text's address under it, in pages that str()
 * indexes. The first page is static with number 0 in place; later ones are allocated when their
 * first number comes up.
 */
#include "engine/core/interned_string.h"
#include "engine/core/failure.h"

#include <map>
#include <mutex>
#include <ostream>

namespace av {

namespace {
const std::string empty_text;
}

const std::string* InternedString::s_first_page[page_size] = {&empty_text};
const std::string** InternedString::s_pages[max_pages] = {s_first_page};

std::uint32_t InternedString::intern(std::string_view text)
{
    if (text.empty())
        return 0;
    // A map's keys stay where they are as others join.
    static std::mutex lock;
    static std::map<std::string, std::uint32_t, std::less<>> numbers;
    const std::lock_guard hold(lock);
    if (auto it = numbers.find(text); it != numbers.end())
        return it->second;
    // Numbering starts at 1, so after 1023 texts the next is 1024: page 1, entry 0.
    const std::uint32_t number = static_cast<std::uint32_t>(numbers.size()) + 1;
    // Checked before the emplace, so a refused text leaves the map as it was.
    if ((number >> page_bits) >= max_pages)
        fail("more than " + std::to_string(max_pages * page_size) + " distinct names");
    const std::string**& page = s_pages[number >> page_bits];
    if (!page)
        page = new const std::string*[page_size]; // kept for the program's life, as the texts are
    page[number & (page_size - 1)] = &numbers.emplace(std::string(text), number).first->first;
    return number;
}

std::ostream& operator<<(std::ostream& out, const InternedString& s) { return out << s.str(); }

}
