// HDBViewFormatFieldChecker: which display attributes of a view's format
// dialog apply to one column, a field or a record-information item. The
// view-format logic stores only the attributes that apply, and the dialog
// enables its controls from the same answers.
#pragma once

#include <cstdint>

class HValue;

class HDBViewFormatFieldChecker {
public:
    virtual ~HDBViewFormatFieldChecker() = default;
    // A text key is a record-information name ("RNumber", "CTime",
    // "Creater" ...), any other a field id of the database: HServerException
    // 501 for no such field, HQVException 13702 for a field of unknown type.
    // A lookup field answers for its own type, not its target's.
    virtual void Check(uint32_t did, const HValue& key);
    // The answers for a field type; record-information items use the same
    // table.
    void CheckType(int32_t type);

    int32_t chop = 0;
    int32_t wrap = 0;
    int32_t size = 0;
    int32_t color = 0;
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    int32_t dateTimeFormat = 0;
    int32_t thumbnail = 0;
    int32_t richText = 0;
};
