// HDBSearchConditionParameter: how the query commands hand a search over to
// a saved query or a search draft, without these knowing where it came from
// (request parameters, a stored object). Groups are numbered from 1, the
// items of a group from 0.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HDBSearchConditionParameter {
public:
    virtual ~HDBSearchConditionParameter() = default;

    virtual uint32_t GetGroupCount() = 0;
    virtual int IsOR(uint32_t group) = 0;
    virtual int IsFuzzy(uint32_t group) = 0;
    virtual uint32_t GetItemCount(uint32_t group) = 0;
    // The item's "FID", "Text", "Expr", "Login", "DaySpanValue",
    // "DaySpanExpr" and "DayValue".
    virtual HBasicString<> GetFID(uint32_t group, uint32_t item) = 0;
    virtual HBasicString<> GetText(uint32_t group, uint32_t item) = 0;
    virtual HBasicString<> GetExpr(uint32_t group, uint32_t item) = 0;
    virtual int IsLogin(uint32_t group, uint32_t item) = 0;
    virtual int32_t GetDaySpanValue(uint32_t group, uint32_t item) = 0;
    virtual HBasicString<> GetDaySpanExpr(uint32_t group, uint32_t item) = 0;
    virtual int32_t GetDayValue(uint32_t group, uint32_t item) = 0;
};
