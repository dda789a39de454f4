// The totaling edit form as the request carries it. The group levels are
// read once when the reader is made: an empty "SubFID<i>" is skipped, so the
// levels that are set are packed from position 1 on with their own "Graph<i>"
// and "DateFormatSubFID<i>"; the other values are read from the request at
// each call.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/values/HValue.h"

struct HDBTotalingParameters;

class HDBTotalingCGIParameter {
public:
    virtual ~HDBTotalingCGIParameter() = default;
    virtual std::string GetName() const = 0;
    virtual std::string GetType() const = 0;
    virtual uint32_t GetFID() const = 0;
    // Levels 1 to 3; outside them the null value (0 for the graph flag).
    virtual const HValue& GetSubFID(int32_t level) const = 0;
    virtual int32_t GetGraph(int32_t level) const = 0;
    virtual const HValue& GetDateFormatSubFID(int32_t level) const = 0;
    virtual std::string GetSID() const = 0;
    virtual int32_t GetOrder() const = 0;
    virtual int32_t GetCrossTable() const = 0;
    // Level 1 only.
    virtual const HValue& GetHSubFID(int32_t level) const = 0;
    virtual const HValue& GetDateFormatHSubFID(int32_t level) const = 0;
};

class HDBVantoTotalingCGIParameter : public HDBTotalingCGIParameter {
public:
    HDBVantoTotalingCGIParameter();

    std::string GetName() const override;
    std::string GetType() const override;
    uint32_t GetFID() const override;
    const HValue& GetSubFID(int32_t level) const override;
    int32_t GetGraph(int32_t level) const override;
    const HValue& GetDateFormatSubFID(int32_t level) const override;
    std::string GetSID() const override;
    int32_t GetOrder() const override;
    int32_t GetCrossTable() const override;
    const HValue& GetHSubFID(int32_t level) const override;
    const HValue& GetDateFormatHSubFID(int32_t level) const override;

private:
    HValue m_subFIDs[3];
    int32_t m_graphs[3] = {0, 0, 0};
    HValue m_dateFormats[3];
    HValue m_hSubFID;
    HValue m_hDateFormat;
};

// The form's settings as the totaling takes them (HDBTotalings.h).
HDBTotalingParameters TotalingParametersOf(const HDBTotalingCGIParameter& form);
