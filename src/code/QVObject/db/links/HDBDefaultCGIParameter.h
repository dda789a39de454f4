// The answers of the defaults form (a database's, a user's or a group's
// preferred sort, view, form view, query, totaling and first tab).
#pragma once

#include <cstdint>

class HValue;

class HDBDefaultCGIParameter {
public:
    virtual ~HDBDefaultCGIParameter() = default;
    virtual const HValue& GetSID() = 0;
    virtual int32_t GetRev() = 0;
    virtual uint32_t GetVID() = 0;
    virtual uint32_t GetFVID() = 0;
    virtual uint32_t GetQID() = 0;
    virtual const HValue& GetTID() = 0;
    virtual const HValue& GetFirstTab() = 0;
};
