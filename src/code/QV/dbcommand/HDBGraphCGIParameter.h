// The graph edit form as the request carries it. The group levels
// ("GFID1" to "GFID3") and the items ("TType1" to "TType10") are read once
// when the reader is made, empty ones skipped so that the rest are packed
// from position 0 on; the other values are read from the request at each
// call.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/values/HValue.h"

struct HDBGraphParameters;

class HDBGraphCGIParameter {
public:
    static constexpr int32_t kMaxGroups = 3;
    static constexpr int32_t kMaxItems = 10;

    HDBGraphCGIParameter();

    const HValue& GetName() const;
    const HValue& GetGraphType() const;
    const HValue& GetStackType() const;
    const HValue& GetSID() const;
    int32_t GetOrder() const;
    const HValue& GetCFID() const;
    const HValue& GetDateFormatCFID() const;
    const HValue& GetIsSeparateItemsCFID() const;

    int32_t GetGroupCount() const { return m_groupCount; }
    int32_t GetItemCount() const { return m_itemCount; }
    // Positions 0 to 2 (groups) and 0 to 9 (items); the null value, or 0
    // for an item's field, outside them.
    const HValue& GetGroupFID(int32_t position) const;
    const HValue& GetGroupDateFormat(int32_t position) const;
    const HValue& GetGroupIsSeparateItems(int32_t position) const;
    const HValue& GetItemType(int32_t position) const;
    uint32_t GetItemFID(int32_t position) const;

    // The form's settings as the graph takes them (HDBTotalings.h): a name
    // or type the request lacks stays unset, so that the graph refuses it.
    HDBGraphParameters GetParameters() const;

private:
    int32_t m_groupCount = 0;
    int32_t m_itemCount = 0;
    HValue m_groupFIDs[kMaxGroups];
    HValue m_dateFormats[kMaxGroups];
    HValue m_separate[kMaxGroups];
    HValue m_itemTypes[kMaxItems];
    uint32_t m_itemFIDs[kMaxItems] = {};
};
