// CheckedMath: arithmetic on sizes, counts and offsets read from a file that
// says when the result does not fit instead of wrapping or saturating. Every
// function computes the exact mathematical result and stores it only when it
// fits the result type; operands and result may be of different integer types.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>

// a + b into result; false (result unchanged) when it does not fit.
template <std::integral R, std::integral A, std::integral B>
[[nodiscard]] constexpr bool checkedAdd(A a, B b, R &result)
{
    R sum{};
    if (__builtin_add_overflow(a, b, &sum))
        return false;
    result = sum;
    return true;
}

// a - b into result; false (result unchanged) when it does not fit.
template <std::integral R, std::integral A, std::integral B>
[[nodiscard]] constexpr bool checkedSubtract(A a, B b, R &result)
{
    R difference{};
    if (__builtin_sub_overflow(a, b, &difference))
        return false;
    result = difference;
    return true;
}

// a * b into result; false (result unchanged) when it does not fit.
template <std::integral R, std::integral A, std::integral B>
[[nodiscard]] constexpr bool checkedMultiply(A a, B b, R &result)
{
    R product{};
    if (__builtin_mul_overflow(a, b, &product))
        return false;
    result = product;
    return true;
}

// The same operations as values: empty when the result does not fit R.
template <std::integral R, std::integral A, std::integral B> constexpr std::optional<R> checkedSum(A a, B b)
{
    R sum{};
    if (!checkedAdd(a, b, sum))
        return std::nullopt;
    return sum;
}

template <std::integral R, std::integral A, std::integral B>
constexpr std::optional<R> checkedProduct(A a, B b)
{
    R product{};
    if (!checkedMultiply(a, b, product))
        return std::nullopt;
    return product;
}

// value in type R, or empty when R cannot hold it (a negative value in an
// unsigned type, a 64-bit value beyond 32 bits, ...).
template <std::integral R, std::integral V> constexpr std::optional<R> checkedCast(V value)
{
    R result{};
    if (!checkedAdd(value, 0, result))
        return std::nullopt;
    return result;
}

// A number read from a file (a PDF number is a double) as an integer of type
// R: truncated toward zero; empty for NaN, infinities and values R cannot hold.
template <std::integral R> std::optional<R> checkedFromNumber(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double truncated = std::trunc(value);
    // Every int64_t is within +-2^63; doubles at those limits are exact powers
    // of two, so the comparison is exact.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return checkedCast<R>(static_cast<int64_t>(truncated));
}
