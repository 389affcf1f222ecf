#pragma once
// A text that many objects hold the same of: an object's name and tag. A town's
// objects and every car copied from a template repeat a few hundred names and a
// handful of tags, so each distinct text is kept once, for the program's life, and
// an object holds its number: 4 bytes in its record in place of a string's 32, and
// no allocation for a long name. The texts come from scenes, templates and the
// game's code, a bounded set. Setting one takes a lock; reading takes none: the
// numbers index pages of addresses that never move, each filled in before its
// number is handed out. The empty text is number 0.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace av {

class InternedString {
public:
    InternedString() = default;
    InternedString(std::string_view text) : m_number(intern(text)) {}
    InternedString(const std::string& text) : m_number(intern(text)) {}
    InternedString(const char* text) : m_number(intern(text)) {}
    InternedString& operator=(std::string_view text) { m_number = intern(text); return *this; }
    InternedString& operator=(const std::string& text) { m_number = intern(text); return *this; }
    InternedString& operator=(const char* text) { m_number = intern(text); return *this; }

    const std::string& str() const { return *s_pages[m_number >> page_bits][m_number & (page_size - 1)]; }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return m_number == 0; }
    std::size_t size() const { return str().size(); }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    bool starts_with(std::string_view s) const { return str().starts_with(s); }
    bool ends_with(std::string_view s) const { return str().ends_with(s); }

    // Equal texts are the same number.
    friend bool operator==(const InternedString& a, const InternedString& b) { return a.m_number == b.m_number; }
    friend bool operator==(const InternedString& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const InternedString& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const InternedString& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const InternedString& b) { return a + b.str(); }
    friend std::string operator+(const InternedString& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const char* a, const InternedString& b) { return a + b.str(); }
    friend std::string operator+(const InternedString& a, const char* b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& out, const InternedString& s);

private:
    static constexpr std::uint32_t page_bits = 10;
    static constexpr std::uint32_t page_size = 1u << page_bits;
    static constexpr std::uint32_t max_pages = 1u << 12;
    static std::uint32_t intern(std::string_view text);
    static const std::string* s_first_page[page_size];
    static const std::string** s_pages[max_pages];
    std::uint32_t m_number = 0;
};

}
