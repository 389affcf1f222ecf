#pragma once
// Templates: stored object descriptions from which the engine makes copies, in the
// same format as the objects of a scene file.
#include "engine/core/failure.h"
#include "engine/scene/field_codec.h"

#include <string>

namespace av {

class Template {
public:
    std::string name; // catalogue name: the file's name under content/templates/ without ".json"
    std::string file; // for error messages
    Json object;      // the root object's description
    mutable bool checked = false;
};

// A field that names a template. Reads as missing when unset.
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(const Template* t) : m_template(t) {}
    explicit operator bool() const { return m_template != nullptr; }
    const Template* get() const { return m_template; }
    const Template& operator*() const { return checked(); }
    const Template* operator->() const { return &checked(); }
    const Template& checked() const
    {
        if (!m_template)
            fail("missing template reference");
        return *m_template;
    }

private:
    const Template* m_template = nullptr;
};

template <> struct Codec<TemplateRef> {
    static std::string expected() { return "a template name or null"; }
    static void read(const Json& j, TemplateRef& v, LoadContext& c)
    {
        v = TemplateRef{};
        if (j.is_null())
            return;
        if (!j.is_string())
            return c.expected(expected(), j);
        if (const Template* t = c.resolve_template(j.get<std::string>()))
            v = TemplateRef{t};
    }
    static Json write(const TemplateRef& v) { return v ? Json(v.get()->name) : Json(nullptr); }
};

}
