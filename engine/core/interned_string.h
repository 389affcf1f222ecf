#pragma once
// A text that many objects hold the same of: an object's name and tag. A town's
// objects and every car copied from a template repeat a few hundred names and a
// handful of tags, so each distinct text is kept once, for the program's life, and
// an object holds a pointer to it: 8 bytes in its record in place of a string's 32,
// and no allocation for a long name. The texts come from scenes, templates and the
// game's code, a bounded set. Setting one takes a lock; reading takes none.
#include <iosfwd>
#include <string>
#include <string_view>

namespace av {

class InternedString {
public:
    InternedString() : m_text(&intern({})) {}
    InternedString(std::string_view text) : m_text(&intern(text)) {}
    InternedString(const std::string& text) : m_text(&intern(text)) {}
    InternedString(const char* text) : m_text(&intern(text)) {}
    InternedString& operator=(std::string_view text) { m_text = &intern(text); return *this; }
    InternedString& operator=(const std::string& text) { m_text = &intern(text); return *this; }
    InternedString& operator=(const char* text) { m_text = &intern(text); return *this; }

    const std::string& str() const { return *m_text; }
    operator const std::string&() const { return *m_text; }
    operator std::string_view() const { return *m_text; }
    const char* c_str() const { return m_text->c_str(); }
    bool empty() const { return m_text->empty(); }
    std::size_t size() const { return m_text->size(); }
    char front() const { return m_text->front(); }
    char back() const { return m_text->back(); }
    bool starts_with(std::string_view s) const { return m_text->starts_with(s); }
    bool ends_with(std::string_view s) const { return m_text->ends_with(s); }

    // Equal texts are the same pointer.
    friend bool operator==(const InternedString& a, const InternedString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const InternedString& a, std::string_view b) { return *a.m_text == b; }
    friend bool operator==(const InternedString& a, const std::string& b) { return *a.m_text == b; }
    friend bool operator==(const InternedString& a, const char* b) { return *a.m_text == b; }
    friend std::string operator+(const std::string& a, const InternedString& b) { return a + *b.m_text; }
    friend std::string operator+(const InternedString& a, const std::string& b) { return *a.m_text + b; }
    friend std::string operator+(const char* a, const InternedString& b) { return a + *b.m_text; }
    friend std::string operator+(const InternedString& a, const char* b) { return *a.m_text + b; }
    friend std::ostream& operator<<(std::ostream& out, const InternedString& s);

private:
    static const std::string& intern(std::string_view text);
    const std::string* m_text;
};

}
