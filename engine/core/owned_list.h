#pragma once
// What a scene object owns, in order: its children, its components (and a scene's
// roots). A town has tens of thousands of objects and most own one to four of each,
// so the list's head is 16 bytes, not a vector's 24, and a list of one holds its
// item in place of the pointer to storage: no allocation at all. Grows by doubling,
// or to the size reserved. The storage of a longer list comes from the records' pool.
#include "engine/core/failure.h"
#include "engine/core/record_pool.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace av {

template <class T> class OwnedList {
public:
    using Item = std::unique_ptr<T>;

    OwnedList() : m_one() {}
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList()
    {
        clear();
        if (on_heap())
            record_pool::give(m_heap, sizeof(Item) * m_capacity);
        else
            m_one.~Item();
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    Item* begin() { return items(); }
    Item* end() { return items() + m_size; }
    const Item* begin() const { return items(); }
    const Item* end() const { return items() + m_size; }
    Item& operator[](std::size_t i) { return items()[i]; }
    const Item& operator[](std::size_t i) const { return items()[i]; }
    const Item& at(std::size_t i) const
    {
        if (i >= m_size)
            fail("item " + std::to_string(i) + " of a list of " + std::to_string(m_size));
        return items()[i];
    }
    Item& front() { return items()[0]; }
    const Item& front() const { return items()[0]; }
    Item& back() { return items()[m_size - 1]; }
    const Item& back() const { return items()[m_size - 1]; }

    void push_back(Item item)
    {
        if (m_size == m_capacity)
            grow(m_capacity * 2);
        if (on_heap())
            new (m_heap + m_size) Item(std::move(item));
        else
            m_one = std::move(item);
        ++m_size;
    }
    // Room for n items in all, taken at once by one who knows how many will come.
    void reserve(std::size_t n)
    {
        if (n > m_capacity)
            grow(static_cast<std::uint32_t>(n));
    }
    // Removes the item at `at`, the ones after it moving up; returns where the next is.
    Item* erase(Item* at)
    {
        Item* last = end() - 1;
        for (Item* i = at; i != last; ++i)
            *i = std::move(*(i + 1));
        if (on_heap())
            last->~Item();
        else
            m_one.reset();
        --m_size;
        return at;
    }
    void clear()
    {
        if (on_heap())
            for (std::uint32_t i = 0; i < m_size; ++i) // first to last, as a vector does
                m_heap[i].~Item();
        else
            m_one.reset();
        m_size = 0;
    }

private:
    bool on_heap() const { return m_capacity > 1; }
    Item* items() { return on_heap() ? m_heap : &m_one; }
    const Item* items() const { return on_heap() ? m_heap : &m_one; }
    void grow(std::uint32_t capacity)
    {
        Item* heap = static_cast<Item*>(record_pool::take(sizeof(Item) * capacity));
        for (std::uint32_t i = 0; i < m_size; ++i) {
            new (heap + i) Item(std::move(items()[i]));
            items()[i].~Item();
        }
        if (on_heap())
            record_pool::give(m_heap, sizeof(Item) * m_capacity);
        m_heap = heap;
        m_capacity = capacity;
    }

    union {
        Item m_one;    // while the capacity is one
        Item* m_heap;  // after
    };
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 1;
};

}
