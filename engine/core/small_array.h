#pragma once
// An array filled from scene data, as Array, that holds a single item in place of
// the pointer to its storage. For the lists that are nearly always one long: a
// renderer's materials (a town's meshes and a car's parts name one each), which as
// a vector would each be an allocation of their own. Longer lists take storage of
// exactly their size; they are filled once, when the scene is read, and not grown.
// Indexing past the end throws the engine's Failure.
#include "engine/core/failure.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>

namespace av {

template <class T> class SmallArray {
public:
    SmallArray() : m_one() {}
    SmallArray(std::initializer_list<T> items) : SmallArray() { *this = items; }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;
    SmallArray& operator=(std::initializer_list<T> items)
    {
        resize(0);
        resize(items.size());
        std::copy(items.begin(), items.end(), begin());
        return *this;
    }
    ~SmallArray() { release(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* begin() { return items(); }
    T* end() { return items() + m_size; }
    const T* begin() const { return items(); }
    const T* end() const { return items() + m_size; }
    T& front() { return at(0); }
    const T& front() const { return at(0); }
    T& operator[](std::size_t i) { return at(i); }
    const T& operator[](std::size_t i) const { return at(i); }
    T& operator[](int i) { return i < 0 ? fail_outside(i) : at(static_cast<std::size_t>(i)); }
    const T& operator[](int i) const { return const_cast<SmallArray*>(this)->operator[](i); }
    T& at(std::size_t i)
    {
        if (i >= m_size)
            fail_outside(static_cast<long long>(i));
        return items()[i];
    }
    const T& at(std::size_t i) const { return const_cast<SmallArray*>(this)->at(i); }

    // The first min(n, size()) items are kept; new ones are value-initialised.
    void resize(std::size_t n)
    {
        if (n > 1) {
            T* heap = new T[n]();
            std::move(begin(), begin() + std::min<std::size_t>(n, m_size), heap);
            release();
            m_heap = heap;
        } else {
            T one = n == 1 && m_size > 0 ? std::move(items()[0]) : T();
            release();
            new (&m_one) T(std::move(one));
        }
        m_size = static_cast<std::uint32_t>(n);
    }
    void clear() { resize(0); }

private:
    bool on_heap() const { return m_size > 1; }
    T* items() { return on_heap() ? m_heap : &m_one; }
    const T* items() const { return on_heap() ? m_heap : &m_one; }
    void release()
    {
        if (on_heap())
            delete[] m_heap;
        else
            m_one.~T();
    }
    [[noreturn]] T& fail_outside(long long i) const
    {
        fail("index " + std::to_string(i) + " is outside an array of " + std::to_string(m_size));
    }

    union {
        T m_one;   // while the array holds at most one item (a default one when empty)
        T* m_heap; // while it holds more
    };
    std::uint32_t m_size = 0;
};

}
