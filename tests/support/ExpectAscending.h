// Test helpers: check a Compare operation on a list that is strictly
// ascending, every pair both ways. ExpectAscending wants exactly -1, 0 or 1;
// ExpectAscendingBySign only the sign.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

template <bool ExactUnit, typename T, std::size_t N>
void ExpectOrder(const T (&ordered)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j) {
            const int result = ordered[i].Compare(ordered[j]);
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(ExactUnit ? result : (result > 0) - (result < 0), expected) << "items " << i << " and " << j;
        }
    }
}

template <typename T, std::size_t N>
void ExpectAscending(const T (&ordered)[N])
{
    ExpectOrder<true>(ordered);
}

template <typename T, std::size_t N>
void ExpectAscendingBySign(const T (&ordered)[N])
{
    ExpectOrder<false>(ordered);
}
