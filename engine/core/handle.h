#pragma once
#include "engine/core/failure.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace av {

class GameObject;
class Component;

// Identity of a live object: a slot in the object table plus the generation the
// slot had when the object took it. A destroyed object's slot moves on to the
// next generation, so every handle to it reads as missing from then on.
struct ObjectId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

namespace object_table {
ObjectId add(GameObject* object);
void remove(ObjectId id);
inline GameObject* lookup(ObjectId id); // nullptr once destroyed; read inline, see object.h
}

[[noreturn]] void fail_missing(const char* type_name);

template <class T> const char* type_label()
{
    if constexpr (requires { T::type_name(); })
        return T::type_name();
    else
        return "object";
}

// A reference to an object or a component that reads as missing once unset or
// destroyed. Using a missing reference throws the engine's Failure; `if (ref)`
// tests it where the game tests it.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }
    template <class U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& other) { reset(other.get()); }

    void reset(T* target = nullptr)
    {
        m_target = target;
        m_id = target ? owner_id(target) : ObjectId{};
    }

    T* get() const
    {
        if (!m_target || !object_table::lookup(m_id))
            return nullptr;
        return m_target;
    }
    explicit operator bool() const { return get() != nullptr; }
    T& operator*() const { return checked(); }
    T* operator->() const { return &checked(); }
    T& checked() const
    {
        if (T* t = get())
            return *t;
        fail_missing(type_label<T>());
    }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

private:
    static ObjectId owner_id(T* target);
    T* m_target = nullptr;
    ObjectId m_id;
};

// An array filled from scene data. Indexing past the end throws the engine's Failure.
template <class T> class Array : public std::vector<T> {
public:
    using std::vector<T>::vector;
    using std::vector<T>::size;
    T& operator[](std::size_t i) { return at_checked(i); }
    const T& operator[](std::size_t i) const { return const_cast<Array*>(this)->at_checked(i); }
    T& at_checked(std::size_t i)
    {
        if (i >= size())
            fail("index " + std::to_string(static_cast<long long>(i)) + " is outside an array of " +
                 std::to_string(size()));
        return std::vector<T>::operator[](i);
    }
    // Indices that the game computes as signed numbers.
    T& operator[](int i) { return i < 0 ? fail_negative(i) : at_checked(static_cast<std::size_t>(i)); }
    const T& operator[](int i) const { return const_cast<Array*>(this)->operator[](i); }

private:
    T& fail_negative(int i) { fail("index " + std::to_string(i) + " is outside an array of " + std::to_string(size())); }
};

}
