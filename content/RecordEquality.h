// Equality of optional owned records: both absent, or both present and equal.
#pragma once

#include <memory>

template <typename T> bool sameRecord(const std::unique_ptr<T> &a, const std::unique_ptr<T> &b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->equals(*b);
}
