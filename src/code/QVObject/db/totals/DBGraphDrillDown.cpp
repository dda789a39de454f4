// Graph drill-down (see DBGraphDrillDown.h).
#include "QVObject/db/totals/DBGraphDrillDown.h"

#include <cstdio>
#include <strings.h>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "QVObject/db/totals/DBTotalingOperations.h"
#include "TXTools/process/HException.h"

namespace {

// Turns the clicked part of a chart into a saved search draft. GetGraphTotalingQueryID loads the
// base search, takes the group after its last used one and passes each level to AddLevel, which
// chooses the operand and operator by field type. Date values with a known format go through
// AddDateLevel instead and become a range or an exact moment. Saving is the last step, so an
// exception on the way leaves no conditions saved under the new key.
constexpr int kBadArgument = 101;
constexpr int32_t kDateSpanKind = 24;
using Type = HDBFieldDefs::Type;

HValue Text(const std::string& text)
{
    HValue value;
    value.SetString(text.c_str(), static_cast<int>(text.size()));
    return value;
}

// Unlike Text, which keeps a string, this lets the value take its type from the text; the tag
// tests below depend on that.
HValue Parsed(const std::string& text)
{
    HValue value;
    value.Parse(text.c_str(), static_cast<int>(text.size()));
    return value;
}

// A date, date-and-time or time stamp as a range by the format's code:
// false when the value is none of them or the code gives no range.
bool AddDateLevel(HDBSearchDraft& draft, int32_t group, const HValue& fid, const HValue& value, int32_t code)
{
    const int32_t tag = value.GetTag();
    if (tag != HValue::kDate && tag != HValue::kDateTime && tag != HValue::kTimeStamp)
        return false;
    const HDateTime moment = *value.GetDateTime();
    HDate from = moment.date;
    HDate to = moment.date;
    switch (code) {
    // The whole year: 2024-05-17 becomes 2024-01-01 to 2024-12-31.
    case 0:
        from.month = 1;
        from.day = 1;
        to.month = 12;
        to.day = 31;
        break;
    // The whole month, its last day taken from the calendar: 2024-02-10 becomes 2024-02-01 to
    // 2024-02-29.
    case 1:
        from.day = 1;
        to.day = static_cast<uint8_t>(GetDaysInMonth(to.year, to.month));
        break;
    // A single day: both ends stay at the value's own date.
    case 2:
        break;
    // The full moment including its time, so an equality condition is added and the range below is
    // skipped.
    case 3:
        draft.AddDateTimeEqual(group, fid, moment);
        return true;
    default:
        return false;
    }
    draft.AddDateRange(group, fid, from, to);
    return true;
}

void AddLevel(HDBSearchDraft& draft, int32_t group, const HDBDrillDownLevel& level)
{
    const HValue fid = Parsed(level.fid);
    // "datespan" is recognised by name before the type lookup and gets a kind of its own, so the
    // switch can treat it beside the field types.
    const int32_t kind =
        strcasecmp(level.fieldType.c_str(), "datespan") == 0 ? kDateSpanKind
                                                             : HDBFieldDefs::GetTypeFromName(level.fieldType.c_str());
    const HValue value = Parsed(level.value);
    // When AddDateLevel answers false, as for a number that carries a format, nothing has been
    // added yet and the switch below handles the level.
    if (!level.format.empty() && !value.IsEmpty() &&
        AddDateLevel(draft, group, fid, value, GetDateFormatCode(level.format.c_str())))
        return;
    HBasicString<> text;
    switch (kind) {
    case Type::kBoolean:
        // 0 is an unchecked box, as it is shown.
        draft.AddCondition(group, fid, Text(level.value), value.IsEmpty() || value.GetDouble() == 0 ? "NO" : "ON");
        return;
    case Type::kTime:
        // A value that is not a time leaves the text empty, and the condition then compares with
        // empty text.
        if (value.GetTag() == HValue::kTime)
            FormatTimeValue(*value.GetTime(), text, true);
        draft.AddCondition(group, fid, Text(text.GetText()), "EQ");
        return;
    case Type::kTimeSpan:
        if (!value.IsEmpty())
            FormatTimeSpanValue(value.GetInt(), text, HTimeSpanUnits{true, true, true, true});
        draft.AddCondition(group, fid, Text(text.GetText()), "EQ");
        return;
    case kDateSpanKind: {
        char span[48] = "";
        if (!value.IsEmpty()) {
            // The number packs its parts in decimal places: 20300 gives 20300 / 10000 = 2 and 300
            // / 100 = 3, so the text is "2,3,0". An empty value keeps the empty text.
            const long v = value.GetInt();
            std::snprintf(span, sizeof span, "%ld,%ld,%ld", v / 10000, (v % 10000) / 100, 0L);
        }
        draft.AddCondition(group, fid, Text(span), "EQ");
        return;
    }
    case Type::kAppAddress: {
        HValue name;
        const auto hook = GetDBApplicationValueHooks().companyCardName;
        // The condition compares with the card's name, not with the id in the level. Without a
        // hook or a name, this level adds no condition.
        if (hook && hook(value.GetDWord(), name))
            draft.AddCondition(group, fid, name, "EQ");
        return;
    }
    case Type::kAppFile: {
        HValue title;
        const auto hook = GetDBApplicationValueHooks().cabinetFileTitle;
        if (hook && hook(value.GetDWord(), title))
            draft.AddCondition(group, fid, title, "EQ");
        return;
    }
    case Type::kCheckBoxList:
        // Only "false" asks for the whole list to be equal; any other text, an empty one included,
        // uses "CA".
        draft.AddCondition(group, fid, Text(level.value),
                           strcasecmp(level.isSeparateItems.c_str(), "false") == 0 ? "EQ" : "CA");
        return;
    default:
        draft.AddCondition(group, fid, Text(level.value), "EQ");
    }
}

}  // namespace

// The base is chosen in the order draft key, keyword, query. A query id is checked only when it
// will be used: with id 7 and a keyword given, query 7 is not looked up.
std::string GetGraphTotalingQueryID(uint32_t did, const char* baseKey, uint32_t queryID, const char* keyword,
                                    const std::vector<HDBDrillDownLevel>& levels)
{
    // Refused before a draft is made: the query's conditions go into it.
    HDBQuery* query = queryID != 0 && !(baseKey && *baseKey) && !(keyword && *keyword)
                          ? RequireUsableQuery(did, queryID)
                          : nullptr;
    HDBDraftKey key(nullptr);
    HBasicString<> path;
    if (key.GetText().IsEmpty() || !key.GetFilePath(path))
        return {};
    const std::string keyText = key.GetText().GetText();
    HDBSearchDraft draft;
    if (baseKey && *baseKey) {
        draft.Load(baseKey);
    } else if (keyword && *keyword) {
        draft.LoadFromSearchText(keyword);
    } else if (query) {
        draft.LoadFromQuery(query);
    }
    // A base search that ends in group 2 puts the levels into group 3; one that already uses group
    // 3 gives 4 and is refused.
    const int32_t group = draft.GetLastUsedGroup() + 1;
    if (group > HDBSearchDraft::kGroups)
        HTHROW(HServerException, kBadArgument);
    // Both switches are off for the new group, so its conditions must hold together and are not
    // matched loosely.
    draft.SetOR(group, 0);
    draft.SetFuzzy(group, 0);
    for (const HDBDrillDownLevel& level : levels) {
        if (level.fid.empty())
            break;
        AddLevel(draft, group, level);
    }
    draft.Save(keyText.c_str());
    return keyText;
}
