/*
 * Turns typed member pointers into type-erased descriptions that scene code can use by name. The
 * macros run a registration during static initialisation; it passes each definition to the
 * add_definition overload for its kind, which wraps the member in lambdas built on Codec, and the
 * finished ComponentInfo goes to the registry. From then on a component is created, read, written
 * or called through those functions, without its class being known.
 */
#pragma once
// Every component class describes itself once, beside its class, with AV_REGISTER:
//
//   AV_REGISTER(Dinheiro, av::field("MoneyUI", &Dinheiro::MoneyUI),
//                         av::operation("DINHEIROPOW", &Dinheiro::DINHEIROPOW));
//
// The scene loader, the validator and the state dump all read these descriptions.
#include "engine/scene/field_codec.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace av {

struct FieldInfo {
    std::string name;
    std::string expected;
    // Both functions cast the component to the registered class without a check, so pass only a
    // component of the class whose ComponentInfo holds this field.
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
};

// An operation that a button binding can call, with an optional text argument.
struct OperationInfo {
    std::string name;
    // When false, call ignores its text argument.
    bool takes_text = false;
    std::function<void(Component&, const std::string&)> call;
};

struct ComponentInfo {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
};

// Class-wide values (one copy per process) shown in the state dump.
struct ClassValueInfo {
    std::string name; // "DataGame.Result"
    std::function<Json()> write;
};

namespace registry {
void add(ComponentInfo info);
const ComponentInfo* find(std::string_view name);
const std::map<std::string, ComponentInfo, std::less<>>& all();
void add_class_value(ClassValueInfo info);
const std::vector<ClassValueInfo>& class_values();
}

// The operation() overloads set exactly one of the two pointers, and which one is set decides
// takes_text.
template <class T> struct OperationDef {
    const char* name;
    void (T::*plain)() = nullptr;
    void (T::*with_text)(const std::string&) = nullptr;
};
template <class T> constexpr OperationDef<T> operation(const char* name, void (T::*fn)()) { return {name, fn, nullptr}; }
template <class T> constexpr OperationDef<T> operation(const char* name, void (T::*fn)(const std::string&))
{
    return {name, nullptr, fn};
}

// A value kept valid by its setter (a slider's value, an image's fill amount).
template <class T, class V> struct PropertyDef {
    const char* name;
    V (T::*get)() const;
    void (T::*set)(V);
};
template <class T, class V> constexpr PropertyDef<T, V> property(const char* name, V (T::*get)() const, void (T::*set)(V))
{
    return {name, get, set};
}

template <class T, class Base, class V> void add_definition(ComponentInfo& info, const PropertyDef<Base, V>& def)
{
    // Base is deduced from the member pointer and differs from T when the member is inherited:
    // naming an inherited member through the derived class still gives a pointer to a member of
    // the base.
    static_assert(std::is_base_of_v<Base, T>);
    auto get = def.get;
    auto set = def.set;
    // The expected text is built once, at registration, and stored with the field.
    info.fields.push_back({def.name, Codec<V>::expected(),
                           [set](Component& c, const Json& j, LoadContext& ctx) {
                               V value{};
                               // Comparing the count before and after finds errors from this value
                               // alone, even when earlier fields have already failed. The setter
                               // is skipped on an error, so it never sees a half-read value and
                               // the property keeps its old one.
                               const std::size_t errors = ctx.errors->size();
                               Codec<V>::read(j, value, ctx);
                               if (ctx.errors->size() == errors)
                                   (static_cast<T&>(c).*set)(value);
                           },
                           [get](const Component& c) { return Codec<V>::write((static_cast<const T&>(c).*get)()); }});
}

template <class T, class Base, class M> void add_definition(ComponentInfo& info, const FieldDef<Base, M>& def)
{
    static_assert(std::is_base_of_v<Base, T>);
    auto member = def.member;
    // Unlike a property, the codec reads straight into the member, so a failed read can still
    // change it: an array is resized first, and a bad element is left at its default.
    info.fields.push_back({def.name, Codec<M>::expected(),
                           [member](Component& c, const Json& j, LoadContext& ctx) {
                               Codec<M>::read(j, static_cast<T&>(c).*member, ctx);
                           },
                           [member](const Component& c) { return Codec<M>::write(static_cast<const T&>(c).*member); }});
}

template <class T, class Base> void add_definition(ComponentInfo& info, const OperationDef<Base>& def)
{
    static_assert(std::is_base_of_v<Base, T>);
    // The lambda copies the member pointer, so the definition need not outlive registration.
    if (def.plain) {
        auto fn = def.plain;
        info.operations.push_back({def.name, false, [fn](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); }});
    } else {
        auto fn = def.with_text;
        info.operations.push_back(
            {def.name, true, [fn](Component& c, const std::string& arg) { (static_cast<T&>(c).*fn)(arg); }});
    }
}

template <class T, class... Defs> bool register_component(const Defs&... defs)
{
    // Definitions are added from left to right, so fields and operations keep the order in which
    // they were registered. The class needs a static type_name(), which becomes its lookup key,
    // and a default constructor for create.
    ComponentInfo info;
    info.name = T::type_name();
    info.create = [] { return std::make_unique<T>(); };
    (add_definition<T>(info, defs), ...);
    registry::add(std::move(info));
    return true;
}

template <class V> bool register_class_value(const char* name, V* value)
{
    // Only the pointer is kept, so each write shows the value at that moment, and the variable
    // must live as long as the registry is used.
    registry::add_class_value({name, [value] { return Codec<V>::write(*value); }});
    return true;
}

#define AV_CONCAT_INNER(a, b) a##b
#define AV_CONCAT(a, b) AV_CONCAT_INNER(a, b)
// The variable exists for its initialiser, which does the registering. The unnamed namespace lets
// different source files use the same line number, but two uses on one line of a file would clash.
#define AV_REGISTER(Type, ...)                                                                         \
    namespace {                                                                                        \
    [[maybe_unused]] const bool AV_CONCAT(av_registered_, __LINE__) = ::av::register_component<Type>(__VA_ARGS__); \
    }
// AV_CLASS_VALUE(DataGame, Result): shows DataGame::Result in the state dump as "DataGame.Result".
#define AV_CLASS_VALUE(Type, Name)                                                                     \
    namespace {                                                                                        \
    [[maybe_unused]] const bool AV_CONCAT(av_class_value_, __LINE__) =                                 \
        ::av::register_class_value(#Type "." #Name, &Type::Name);                                      \
    }

}
