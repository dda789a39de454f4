// HDBSearchConditionParameter: how the search form's conditions reach a
// search draft, a saved query, a view's row formats or a notification,
// without these knowing where they came from (request parameters, a stored
// object). Groups are numbered from 1, the conditions of a group from 0; a
// group number outside the reader's groups answers 0 or no text.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HDBSearchConditionParameter {
public:
    virtual ~HDBSearchConditionParameter() = default;

    virtual uint32_t GetGroupCount() = 0;
    // Non-zero when the group's conditions are joined by OR.
    virtual int GetOR(uint32_t group) = 0;
    virtual int GetFuzzy(uint32_t group) = 0;
    virtual uint32_t GetConditionCount(uint32_t group) = 0;
    // A field id in decimal or a record information name ("CTime"); empty
    // for a condition over the whole record.
    virtual HBasicString<> GetFID(uint32_t group, uint32_t index) = 0;
    // The value in the text form the search conditions read.
    virtual HBasicString<> GetText(uint32_t group, uint32_t index) = 0;
    // The operator's code name ("EQ", "CO", ...).
    virtual HBasicString<> GetExpr(uint32_t group, uint32_t index) = 0;
    // Non-zero when the condition compares with the logged-in user.
    virtual int IsLogin(uint32_t group, uint32_t index) = 0;
    // The count of a relative date condition, its unit ("DA", "MB", ...)
    // and a day of the month.
    virtual int32_t GetDaySpanValue(uint32_t group, uint32_t index) = 0;
    virtual HBasicString<> GetDaySpanExpr(uint32_t group, uint32_t index) = 0;
    virtual uint32_t GetDayValue(uint32_t group, uint32_t index) = 0;
};
