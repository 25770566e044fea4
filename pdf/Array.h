// Array: the growable pointer array used for every collection of the reader
// and of the page model. It optionally owns its elements (ownsItems) and grows
// by five slots at a time.
#pragma once

#include <cstdint>

template <typename T> class Array
{
  public:
    Array() = default;
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
    virtual ~Array() { clear(ownsItems != 0); }

    // Allocates newCapacity slots, keeps the old ones and nulls the rest.
    virtual void grow(int32_t newCapacity)
    {
        T *storage = new T[static_cast<uint32_t>(newCapacity)];
        int32_t i = 0;
        for (; i < capacity && i < newCapacity; ++i)
            storage[i] = items[i];
        for (; i < newCapacity; ++i)
            storage[i] = nullptr;
        delete[] items;
        items = storage;
        capacity = newCapacity;
    }

    // Appends and returns the new element's index.
    int32_t add(T item)
    {
        if (last + 1 >= capacity)
            grow(capacity + 5);
        items[++last] = item;
        return last;
    }

    // The element in slot index, or null outside 0..last.
    T at(int32_t index) const
    {
        if (items == nullptr || index < 0 || index > last)
            return nullptr;
        return items[index];
    }

    // Stores item in slot index without destroying what was there.
    void put(int32_t index, T item)
    {
        if (index < 0)
            return;
        if (index >= capacity)
            grow(index + 1);
        items[index] = item;
        if (last < index)
            last = index;
    }

    void clear(bool destroyItems)
    {
        if (destroyItems && items != nullptr) {
            for (int32_t i = 0; i <= last; ++i)
                delete items[i];
        }
        delete[] items;
        items = nullptr;
        last = -1;
        capacity = 0;
    }

    int32_t count() const { return last + 1; }

    int32_t capacity = 0;
    int32_t last = -1;
    T *items = nullptr;
    uint32_t ownsItems = 1;
};
