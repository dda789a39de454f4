// The graph edit form (see HDBGraphCGIParameter.h).
#include "QV/dbcommand/HDBGraphCGIParameter.h"

#include "QV/command/HCommandBase.h"
#include "QV/dbcommand/DBFormValues.h"
#include "QVObject/db/totals/HDBTotalings.h"

namespace {

std::optional<std::string> OptionalText(const HValue& value)
{
    if (value.GetTag() == HValue::kEmpty)
        return std::nullopt;
    return ValueText(value);
}

} // namespace

HDBGraphCGIParameter::HDBGraphCGIParameter()
{
    for (int32_t i = 1; i <= kMaxGroups; ++i) {
        const HValue& field = RequestParameter(NumberedName("GFID", i).c_str());
        if (field.IsEmpty())
            continue;
        m_groupFIDs[m_groupCount] = field;
        m_dateFormats[m_groupCount] = RequestParameter(NumberedName("DateFormatGFID", i).c_str());
        const HValue& separate = RequestParameter(NumberedName("IsSeparateItemsGFID", i).c_str());
        m_separate[m_groupCount].SetInt(separate.IsEmpty() ? 0 : 1);
        ++m_groupCount;
    }
    for (int32_t i = 1; i <= kMaxItems; ++i) {
        const HValue& type = RequestParameter(NumberedName("TType", i).c_str());
        if (type.IsEmpty())
            continue;
        m_itemTypes[m_itemCount] = type;
        m_itemFIDs[m_itemCount] = static_cast<uint32_t>(RequestParameterInt(NumberedName("TFID", i).c_str()));
        ++m_itemCount;
    }
}

const HValue& HDBGraphCGIParameter::GetName() const { return RequestParameter("Name"); }
const HValue& HDBGraphCGIParameter::GetGraphType() const { return RequestParameter("GT"); }
const HValue& HDBGraphCGIParameter::GetStackType() const { return RequestParameter("ST"); }
const HValue& HDBGraphCGIParameter::GetSID() const { return RequestParameter("SID"); }
int32_t HDBGraphCGIParameter::GetOrder() const { return RequestParameterInt("Order"); }
const HValue& HDBGraphCGIParameter::GetCFID() const { return RequestParameter("CFID"); }
const HValue& HDBGraphCGIParameter::GetDateFormatCFID() const { return RequestParameter("DateFormatCFID"); }
const HValue& HDBGraphCGIParameter::GetIsSeparateItemsCFID() const { return RequestParameter("IsSeparateItemsCFID"); }

const HValue& HDBGraphCGIParameter::GetGroupFID(int32_t position) const
{
    return position >= 0 && position < kMaxGroups ? m_groupFIDs[position] : HValue::GetNullValue();
}

const HValue& HDBGraphCGIParameter::GetGroupDateFormat(int32_t position) const
{
    return position >= 0 && position < kMaxGroups ? m_dateFormats[position] : HValue::GetNullValue();
}

const HValue& HDBGraphCGIParameter::GetGroupIsSeparateItems(int32_t position) const
{
    return position >= 0 && position < kMaxGroups ? m_separate[position] : HValue::GetNullValue();
}

const HValue& HDBGraphCGIParameter::GetItemType(int32_t position) const
{
    return position >= 0 && position < kMaxItems ? m_itemTypes[position] : HValue::GetNullValue();
}

uint32_t HDBGraphCGIParameter::GetItemFID(int32_t position) const
{
    return position >= 0 && position < kMaxItems ? m_itemFIDs[position] : 0;
}

HDBGraphParameters HDBGraphCGIParameter::GetParameters() const
{
    HDBGraphParameters parameters;
    parameters.name = OptionalText(GetName());
    parameters.type = OptionalText(GetGraphType());
    parameters.stackType = ValueText(GetStackType());
    for (int32_t p = 0; p < m_groupCount; ++p)
        parameters.groups.push_back({m_groupFIDs[p], ValueText(m_dateFormats[p]), m_separate[p]});
    for (int32_t i = 0; i < m_itemCount; ++i)
        parameters.items.push_back({ValueText(m_itemTypes[i]), m_itemFIDs[i]});
    parameters.cfid = GetCFID();
    parameters.dateFormatCFID = ValueText(GetDateFormatCFID());
    parameters.isSeparateItemsCFID = ValueText(GetIsSeparateItemsCFID());
    parameters.sid = ValueText(GetSID());
    parameters.order = GetOrder();
    return parameters;
}
