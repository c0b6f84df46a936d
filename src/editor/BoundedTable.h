#pragma once

#include <array>
#include <cstddef>

// Constant look-up tables whose index may come from outside the program (the
// pedal, a preset file, a typed text). Every read goes through operator[],
// which never leaves the table, whatever the index.

// An index below 0 reads the first entry, an index past the end the last one.
template <typename T, std::size_t N>
struct ClampedTable
{
    std::array<T, N> entries {};

    static constexpr int size() noexcept { return static_cast<int> (N); }
    static constexpr bool contains (long long index) noexcept { return index >= 0 && index < static_cast<long long> (N); }

    constexpr T operator[] (long long index) const noexcept
    {
        return entries[static_cast<std::size_t> (index < 0 ? 0 : (index >= static_cast<long long> (N) ? static_cast<long long> (N) - 1 : index))];
    }

    constexpr const T* begin() const noexcept { return entries.data(); }
    constexpr const T* end() const noexcept { return entries.data() + N; }
};

// An index outside the table reads the table's `outside` value.
template <typename T, std::size_t N>
struct GuardedTable
{
    std::array<T, N> entries {};
    T outside {};

    static constexpr int size() noexcept { return static_cast<int> (N); }
    static constexpr bool contains (long long index) noexcept { return index >= 0 && index < static_cast<long long> (N); }

    constexpr T operator[] (long long index) const noexcept
    {
        return contains (index) ? entries[static_cast<std::size_t> (index)] : outside;
    }

    constexpr const T* begin() const noexcept { return entries.data(); }
    constexpr const T* end() const noexcept { return entries.data() + N; }
};
