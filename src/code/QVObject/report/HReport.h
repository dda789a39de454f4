// HReport: a stored business report ("Report"). Its content is properties,
// children ("Companies", "Members", "Notify", "Files", ...) and one record
// value per form item; two properties are computed for the pages and the
// lists: the partner company text and whether the acting user may read it.
#pragma once

#include <cstdint>

#include "objects/HRecord.h"

class HReport : public HRecord {
public:
    static constexpr const char* kClassName = "Report";
    using HRecord::HRecord;
    const char* ClassName() const override { return kClassName; }
    // "Company" (the first company's name, "+" appended when more follow)
    // and "Readable" (any letter case) are computed; other names read the
    // stored property.
    const HValue* GetProperty(const char* name) override;
    // The user wrote the report, is in its "Notify" list or is one of its
    // "Members". Never true for 0.
    bool IsAccessibleBy(uint32_t userID);
};
