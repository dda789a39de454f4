// A brute-force model of the report lists' paging for the list tests: the
// entries in the order the list walks them, a filter for what the viewer
// may see, and the page, its neighbours and the last page computed again
// from the paging rules by plain scans.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"

struct ModelEntry {
    int32_t key = 0;  // yyyymmdd of the report date, or the list position
    uint32_t id = 0;
};

struct ModelPage {
    std::vector<uint32_t> ids;
    std::optional<ModelEntry> prev;
    std::optional<ModelEntry> next;
    std::optional<ModelEntry> last;
};

// The date value of a yyyymmdd number.
inline HValue ModelDateValue(int32_t yyyymmdd)
{
    HValue value;
    value.SetDate(HDate{static_cast<int16_t>(yyyymmdd / 10000), static_cast<uint8_t>(yyyymmdd / 100 % 100),
                        static_cast<uint8_t>(yyyymmdd % 100)});
    return value;
}

using ModelFilter = std::function<bool(uint32_t id)>;

// The date list: order runs from the latest date down. A start (head, hid)
// is the first entry whose date lies below head, or equals it with the
// id hid (any id when hid is 0); no head starts at the first entry.
inline ModelPage ModelDatePage(const std::vector<ModelEntry>& order, const ModelFilter& listed, int32_t rows,
                               std::optional<int32_t> head, uint32_t hid)
{
    ModelPage page;
    if (rows == 0)
        return page;
    const size_t count = order.size();
    if (rows < 0) {
        if (head)
            for (const ModelEntry& entry : order)
                if (entry.key == *head && listed(entry.id))
                    page.ids.push_back(entry.id);
        return page;
    }
    size_t start = 0;
    if (head) {
        while (start < count && order[start].key > *head)
            ++start;
        while (start < count && order[start].key == *head && hid != 0 && order[start].id != hid)
            ++start;
    }
    size_t i = start;
    for (; i < count && page.ids.size() < static_cast<size_t>(rows); ++i)
        if (listed(order[i].id))
            page.ids.push_back(order[i].id);
    for (; i < count; ++i)
        if (listed(order[i].id)) {
            page.next = order[i];
            break;
        }
    // Backwards from just before the start, or from the end when the start
    // lies beyond every entry.
    int32_t seen = 0;
    for (size_t j = start; j > 0 && seen < rows; --j)
        if (listed(order[j - 1].id)) {
            page.prev = order[j - 1];
            ++seen;
        }
    if (page.next) {
        int32_t counted = 0;
        for (size_t j = count; j > 0; --j)
            if (listed(order[j - 1].id) && ++counted == rows) {
                page.last = order[j - 1];
                break;
            }
    }
    return page;
}

// A user's report list: order is the list's. head -1 is the last page; an
// id not in the list, or none, starts at the first entry. No page below
// one row.
inline ModelPage ModelListPage(const std::vector<uint32_t>& order, const ModelFilter& listed, int32_t rows,
                               std::optional<int64_t> head)
{
    ModelPage page;
    if (rows <= 0)
        return page;
    const size_t count = order.size();
    auto set = [](std::optional<ModelEntry>& value, uint32_t id) { value = ModelEntry{0, id}; };
    if (head && *head == -1) {
        int32_t seen = 0;
        for (size_t j = count; j > 0 && seen < 2 * rows; --j) {
            if (!listed(order[j - 1]))
                continue;
            if (seen++ < rows)
                page.ids.insert(page.ids.begin(), order[j - 1]);
            else
                set(page.prev, order[j - 1]);
        }
        return page;
    }
    size_t start = 0;
    if (head)
        for (size_t i = 0; i < count; ++i)
            if (order[i] == static_cast<uint32_t>(*head)) {
                start = i;
                break;
            }
    for (size_t i = start; i < count; ++i) {
        if (!listed(order[i]))
            continue;
        if (page.ids.size() == static_cast<size_t>(rows)) {
            set(page.next, order[i]);
            break;
        }
        page.ids.push_back(order[i]);
    }
    int32_t seen = 0;
    for (size_t j = start; j > 0 && seen < rows; --j)
        if (listed(order[j - 1])) {
            set(page.prev, order[j - 1]);
            ++seen;
        }
    return page;
}
