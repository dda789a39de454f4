// The drill-down of a graph: the clicked part of a chart (the group values
// of one of its records, as the chart's JSON gave them) becomes a new search
// draft that lists the records behind it: the search the graph was made
// from, plus one new condition group holding a condition per group level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One level of the clicked record, as the page sends it back.
struct HDBDrillDownLevel {
    std::string fid;
    std::string value;
    std::string fieldType;
    std::string format;
    std::string isSeparateItems;
};

// The key of the new draft, or empty when no draft key or file can be had.
// The base search is the first given of the draft key, the keyword text and
// the query id; the levels end at the first without a field id.
// HServerException 101 when the base search already fills all three
// condition groups.
std::string GetGraphTotalingQueryID(uint32_t did, const char* baseKey, uint32_t queryID, const char* keyword,
                                    const std::vector<HDBDrillDownLevel>& levels);
