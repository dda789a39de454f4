// HDBSearchConditionParameter: how a search entered in the search form
// reaches what stores it (search drafts, saved queries). Groups are numbered
// 1 to 3, the conditions of a group from 0; a returned text is valid only
// until the next call.
#pragma once

#include <cstdint>

class HDBSearchConditionParameter {
public:
    virtual int32_t GetGroupCount() = 0;
    virtual int32_t GetOR(int32_t group) = 0;
    virtual int32_t GetFuzzy(int32_t group) = 0;
    virtual int32_t GetConditionCount(int32_t group) = 0;
    // A field id in decimal or a record-information name; null for none.
    virtual const char* GetFID(int32_t group, int32_t index) = 0;
    virtual const char* GetText(int32_t group, int32_t index) = 0;
    virtual const char* GetExpr(int32_t group, int32_t index) = 0;
    virtual int32_t IsLogin(int32_t group, int32_t index) = 0;
    virtual int32_t GetDaySpanValue(int32_t group, int32_t index) = 0;
    virtual const char* GetDaySpanExpr(int32_t group, int32_t index) = 0;
    virtual uint32_t GetDayValue(int32_t group, int32_t index) = 0;

protected:
    ~HDBSearchConditionParameter() = default;
};
