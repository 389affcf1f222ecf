#pragma once
// How a field's value is read from scene data and written to the state dump. One
// codec per kind of value; fields, records and arrays compose them.
#include "engine/core/object.h"
#include "engine/core/small_array.h"
#include "engine/scene/load_context.h"

#include <charconv>
#include <cmath>
#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace av {

template <class T> struct Codec;

// A 32-bit float written as the shortest decimal that reads back as the same float.
Json float_json(float value);
// A number that is, or rounds to, a 32-bit float; NaN and infinities are written as text.
bool json_is_number(const Json& j);

// How far from zero a number read into a float may lie.
struct NumberBound {
    double limit;
    const char* text;
};
// All that a 32-bit float holds: beyond it a number would read as infinity.
constexpr NumberBound float_bound{3.4028234663852886e38, "±3.4e38"};
// Positions (metres) and scales: past any place the game goes, and near enough that a
// float still places things to the metre.
constexpr NumberBound extent_bound{1e7, "±1e7"};

// Reads a number within the bound, else adds the error.
void read_float(const Json& j, float& v, const std::string& expected, LoadContext& c, NumberBound bound = float_bound);
// Reads an array of n numbers within the bound, of which the last `optional_last` may be
// left out, else adds the error.
void read_floats(const Json& j, float* out, std::size_t n, std::size_t optional_last, const std::string& expected,
                 LoadContext& c, NumberBound bound = float_bound);

template <> struct Codec<float> {
    static std::string expected() { return "a number"; }
    static void read(const Json& j, float& v, LoadContext& c) { read_float(j, v, expected(), c); }
    static Json write(const float& v) { return float_json(v); }
};

template <> struct Codec<int> {
    static std::string expected() { return "a whole number"; }
    static void read(const Json& j, int& v, LoadContext& c)
    {
        if (!j.is_number_integer() || j.get<long long>() < INT32_MIN || j.get<long long>() > INT32_MAX)
            return c.expected(expected(), j);
        v = j.get<int>();
    }
    static Json write(const int& v) { return v; }
};

template <> struct Codec<bool> {
    static std::string expected() { return "true or false"; }
    static void read(const Json& j, bool& v, LoadContext& c)
    {
        if (!j.is_boolean())
            return c.expected(expected(), j);
        v = j.get<bool>();
    }
    static Json write(const bool& v) { return v; }
};

template <> struct Codec<std::string> {
    static std::string expected() { return "text"; }
    static void read(const Json& j, std::string& v, LoadContext& c)
    {
        if (!j.is_string())
            return c.expected(expected(), j);
        v = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
};

template <> struct Codec<Vec3> {
    static std::string expected() { return "an array of 3 numbers"; }
    static void read(const Json& j, Vec3& v, LoadContext& c)
    {
        read_floats(j, &v.x, 3, 0, expected(), c);
    }
    static Json write(const Vec3& v) { return Json::array({float_json(v.x), float_json(v.y), float_json(v.z)}); }
};

// Colours: red, green, blue and an optional alpha (1 when left out), each 0 to 1.
template <> struct Codec<Vec4> {
    static std::string expected() { return "an array of 3 or 4 numbers"; }
    static void read(const Json& j, Vec4& v, LoadContext& c)
    {
        v.w = 1.0f;
        read_floats(j, &v.x, 4, 1, expected(), c);
    }
    static Json write(const Vec4& v)
    {
        return Json::array({float_json(v.x), float_json(v.y), float_json(v.z), float_json(v.w)});
    }
};

// Enumerations are written as their names where the type lists them with an
// enum_names(E) function beside it, else as their numbers; both read back.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { enum_names(E{}); };

template <class E>
    requires std::is_enum_v<E>
struct Codec<E> {
    static std::string expected()
    {
        if constexpr (NamedEnum<E>) {
            std::string names;
            for (auto& [value, name] : enum_names(E{}))
                names += (names.empty() ? "" : ", ") + std::string("\"") + name + "\"";
            return "one of " + names + " or a whole number";
        } else {
            return "a whole number";
        }
    }
    static void read(const Json& j, E& v, LoadContext& c)
    {
        if constexpr (NamedEnum<E>) {
            if (j.is_string()) {
                for (auto& [value, name] : enum_names(E{}))
                    if (j.get<std::string>() == name) {
                        v = value;
                        return;
                    }
                return c.expected(expected(), j);
            }
        }
        if (!j.is_number_integer())
            return c.expected(expected(), j);
        v = static_cast<E>(j.get<long long>());
    }
    static Json write(const E& v)
    {
        if constexpr (NamedEnum<E>)
            for (auto& [value, name] : enum_names(E{}))
                if (value == v)
                    return name;
        return static_cast<long long>(v);
    }
};

// References to objects and components are object paths: "Canvas/Money".
GameObject* read_object_path(const Json& j, LoadContext& c, const std::string& expected);

template <class T> struct Codec<Ref<T>> {
    static std::string expected()
    {
        if constexpr (std::is_same_v<T, GameObject>)
            return "an object path or null";
        else
            return std::string("the path of an object with a ") + T::type_name() + " or null";
    }
    static void read(const Json& j, Ref<T>& v, LoadContext& c)
    {
        v.reset();
        if (j.is_null())
            return;
        GameObject* o = read_object_path(j, c, expected());
        if (!o)
            return;
        if constexpr (std::is_same_v<T, GameObject>) {
            v.reset(o);
        } else {
            T* t = o->get_component<T>();
            if (!t)
                return c.error(std::string("expected ") + expected() + ", found \"" + j.get<std::string>() +
                               "\", which has no " + T::type_name());
            v.reset(t);
        }
    }
    static Json write(const Ref<T>& v)
    {
        T* t = v.get();
        if (!t)
            return nullptr;
        if constexpr (std::is_same_v<T, GameObject>)
            return t->path();
        else
            return t->game_object().path();
    }
};

// Records edited in the scene (a row of a table) describe their fields with a
// static fields() beside their declaration.
template <class T, class M> struct FieldDef {
    const char* name;
    M T::*member;
};
template <class T, class M> constexpr FieldDef<T, M> field(const char* name, M T::*member) { return {name, member}; }

template <class T>
concept Record = requires { T::fields(); };

template <Record T> struct Codec<T> {
    static std::string expected() { return "an object with fields"; }
    static void read(const Json& j, T& v, LoadContext& c)
    {
        if (!j.is_object())
            return c.expected(expected(), j);
        for (auto& item : j.items()) {
            const std::string& key = item.key();
            const Json& value = item.value();
            LoadContext::Scope scope(c, key);
            bool known = false;
            std::apply([&](auto... defs) { ((known = known || read_def(defs, key, value, v, c)), ...); }, T::fields());
            if (!known)
                c.error("unknown field \"" + key + "\"");
        }
    }
    static Json write(const T& v)
    {
        Json out = Json::object();
        std::apply([&](auto... defs) { ((out[defs.name] = Codec<std::remove_cvref_t<decltype(v.*defs.member)>>::write(v.*defs.member)), ...); },
                   T::fields());
        return out;
    }

private:
    template <class D> static bool read_def(const D& def, const std::string& key, const Json& value, T& v, LoadContext& c)
    {
        if (key != def.name)
            return false;
        Codec<std::remove_cvref_t<decltype(v.*def.member)>>::read(value, v.*def.member, c);
        return true;
    }
};

template <class T> struct ArrayCodec {
    static std::string expected() { return "an array of " + Codec<T>::expected(); }
    template <class A> static void read(const Json& j, A& v, LoadContext& c)
    {
        if (!j.is_array())
            return c.expected(expected(), j);
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope scope(c, i);
            T item{};
            Codec<T>::read(j[i], item, c);
            v.at(i) = std::move(item);
        }
    }
    template <class A> static Json write(const A& v)
    {
        Json out = Json::array();
        for (std::size_t i = 0; i < v.size(); ++i)
            out.push_back(Codec<T>::write(v.at(i)));
        return out;
    }
};
template <class T> struct Codec<Array<T>> : ArrayCodec<T> {};
template <class T> struct Codec<SmallArray<T>> : ArrayCodec<T> {};
template <class T> struct Codec<std::vector<T>> : ArrayCodec<T> {};

// Assets (clips, textures) are paths under content/, loaded once and shared.
template <class T>
concept Asset = requires(const std::string& path, std::string& error) {
    { T::load_asset(path, error) } -> std::same_as<std::shared_ptr<T>>;
    { std::declval<const T&>().asset_path() } -> std::convertible_to<std::string>;
};

template <Asset T> struct Codec<std::shared_ptr<T>> {
    static std::string expected() { return std::string("the path of a ") + T::type_name() + " under content/ or null"; }
    static void read(const Json& j, std::shared_ptr<T>& v, LoadContext& c)
    {
        v.reset();
        if (j.is_null())
            return;
        if (!j.is_string())
            return c.expected(expected(), j);
        std::string error;
        v = T::load_asset(j.get<std::string>(), error);
        if (!v)
            c.error(error);
    }
    static Json write(const std::shared_ptr<T>& v)
    {
        if (!v)
            return nullptr;
        return v->asset_path();
    }
};

}
