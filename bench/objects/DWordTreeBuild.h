// Building a 32-bit key B-tree map of 100,000 entries in a new store, shared
// by the B-tree benchmarks and by the store benchmarks that measure again
// after such a build has churned the process's small-block pool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kTreeEntries = 100000;

// Distinct keys spread over the 32-bit range, ascending or shuffled.
std::vector<int32_t> TreeKeys(bool shuffled);
// A new store at path whose map indexes one stored object under every key.
void BuildDWordTree(const std::string& path, const std::vector<int32_t>& keys);
