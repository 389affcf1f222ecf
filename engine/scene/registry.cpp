/*
 * Holds the process-wide tables of component classes and class values that registration fills and
 * the lookups read. Both tables sit behind functions that create them on first use, so
 * registrations made during static initialisation work whatever order the source files start in.
 * Lookups return null for an unknown name.
 */
#include "engine/scene/registry.h"

#include <cstdio>
#include <cstdlib>

namespace av {

const FieldInfo* ComponentInfo::field(std::string_view n) const
{
    // The first match wins if a name is listed twice. The result points into the vector and lasts
    // only while that is unchanged.
    for (auto& f : fields)
        if (f.name == n)
            return &f;
    return nullptr;
}

const OperationInfo* ComponentInfo::operation(std::string_view n) const
{
    for (auto& o : operations)
        if (o.name == n)
            return &o;
    return nullptr;
}

namespace registry {
namespace {
std::map<std::string, ComponentInfo, std::less<>>& components()
{
    static std::map<std::string, ComponentInfo, std::less<>> m;
    return m;
}
std::vector<ClassValueInfo>& values()
{
    static std::vector<ClassValueInfo> v;
    return v;
}
}

void add(ComponentInfo info)
{
    // A component entry in scene data names its class with "type" and its state with
    // "enabled"; a field of either name could never be set.
    for (auto& f : info.fields)
        if (f.name == "type" || f.name == "enabled") {
            std::fprintf(stderr, "%s: a field may not be called \"%s\"\n", info.name.c_str(), f.name.c_str());
            std::abort();
        }
    // The key is copied out first because info itself is moved in the same call. A second class of
    // the same name replaces the first.
    std::string name = info.name;
    components().insert_or_assign(std::move(name), std::move(info));
}

const ComponentInfo* find(std::string_view name)
{
    auto& m = components();
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

const std::map<std::string, ComponentInfo, std::less<>>& all() { return components(); }

void add_class_value(ClassValueInfo info) { values().push_back(std::move(info)); }
const std::vector<ClassValueInfo>& class_values() { return values(); }
}

}
