// The totaling edit form (see HDBTotalingCGIParameter.h).
#include "QV/dbcommand/HDBTotalingCGIParameter.h"

#include "QV/command/HCommandBase.h"
#include "QV/dbcommand/DBFormValues.h"
#include "QVObject/db/totals/HDBTotalings.h"

namespace {

bool IsLevel(int32_t level) { return level >= 1 && level <= 3; }

} // namespace

HDBVantoTotalingCGIParameter::HDBVantoTotalingCGIParameter()
{
    int32_t position = 0;
    for (int32_t i = 1; i <= 3; ++i) {
        const HValue& field = RequestParameter(NumberedName("SubFID", i).c_str());
        if (field.IsEmpty())
            continue;
        m_subFIDs[position] = field;
        m_graphs[position] = RequestParameterInt(NumberedName("Graph", i).c_str());
        m_dateFormats[position] = RequestParameter(NumberedName("DateFormatSubFID", i).c_str());
        ++position;
    }
    const HValue& cross = RequestParameter("HSubFID1");
    if (!cross.IsEmpty()) {
        m_hSubFID = cross;
        m_hDateFormat = RequestParameter("DateFormatHSubFID1");
    }
}

std::string HDBVantoTotalingCGIParameter::GetName() const { return RequestParameterText("Name"); }
std::string HDBVantoTotalingCGIParameter::GetType() const { return RequestParameterText("Type"); }
uint32_t HDBVantoTotalingCGIParameter::GetFID() const { return RequestParameterID("FID"); }

const HValue& HDBVantoTotalingCGIParameter::GetSubFID(int32_t level) const
{
    return IsLevel(level) ? m_subFIDs[level - 1] : HValue::GetNullValue();
}

int32_t HDBVantoTotalingCGIParameter::GetGraph(int32_t level) const
{
    return IsLevel(level) ? m_graphs[level - 1] : 0;
}

const HValue& HDBVantoTotalingCGIParameter::GetDateFormatSubFID(int32_t level) const
{
    return IsLevel(level) ? m_dateFormats[level - 1] : HValue::GetNullValue();
}

std::string HDBVantoTotalingCGIParameter::GetSID() const { return RequestParameterText("SID"); }
int32_t HDBVantoTotalingCGIParameter::GetOrder() const { return RequestParameterInt("Order"); }
int32_t HDBVantoTotalingCGIParameter::GetCrossTable() const { return RequestParameterInt("CrossTable"); }

const HValue& HDBVantoTotalingCGIParameter::GetHSubFID(int32_t level) const
{
    return level == 1 ? m_hSubFID : HValue::GetNullValue();
}

const HValue& HDBVantoTotalingCGIParameter::GetDateFormatHSubFID(int32_t level) const
{
    return level == 1 ? m_hDateFormat : HValue::GetNullValue();
}

HDBTotalingParameters TotalingParametersOf(const HDBTotalingCGIParameter& form)
{
    HDBTotalingParameters parameters;
    parameters.name = form.GetName();
    parameters.type = form.GetType();
    parameters.fid = form.GetFID();
    for (int32_t level = 1; level <= 3; ++level) {
        parameters.subFIDs[level - 1] = form.GetSubFID(level);
        parameters.graphs[level - 1] = form.GetGraph(level);
        parameters.dateFormats[level - 1] = ValueText(form.GetDateFormatSubFID(level));
    }
    parameters.crossTable = form.GetCrossTable();
    parameters.hSubFID = form.GetHSubFID(1);
    parameters.hDateFormat = ValueText(form.GetDateFormatHSubFID(1));
    parameters.sid = form.GetSID();
    parameters.order = form.GetOrder();
    return parameters;
}
