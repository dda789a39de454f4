// Test helper: checks a Compare operation on a list that is strictly
// ascending, every pair both ways, expecting exactly -1, 0 or 1.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

template <typename T, std::size_t N>
void ExpectAscending(const T (&ordered)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        for (std::size_t j = 0; j < N; ++j)
            EXPECT_EQ(ordered[i].Compare(ordered[j]), i < j ? -1 : (i > j ? 1 : 0)) << "items " << i << " and " << j;
    }
}
