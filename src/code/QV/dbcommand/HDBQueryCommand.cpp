// The "Query" area's methods (see the header). The edits check the query
// edit right themselves; removing a query and changing rights also need the
// session's posted form.
#include "QV/dbcommand/HDBQueryCommand.h"

#include <string>
#include <vector>

#include "QV/dbcommand/HDBVantoSearchConditionParameter.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/links/HDBScripts.h"
#include "TXTools/process/HException.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HTime.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBQueryEdits.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// GetWarningQueryCount hands this number to the page. IsExceedQueryCount does not use it but asks
// IsQueryCountExceeded, so changing it here does not by itself move that test.
constexpr int32_t kWarningQueryCount = 20;

enum : int {
    kNotFound = 501,
    kQueryNotUsable = 13741,
    kNoUsableQuery = 13742,
};

uint32_t RequestDID()
{
    return RequestParameterID("DID");
}

// Whether the user may see the database's records at all; what he may not
// see has no queries for him.
bool MayReadDatabase(uint32_t did)
{
    // Id 0 is turned down before the access check is asked, so the callers can pass the request's
    // id on as it came.
    return did != 0 && CanReadRecordsByDID(did, true);
}

// The form parameters of one condition value: each write adds a parameter,
// which is the one the page then finds under that name.
class ConditionParameters {
public:
    ConditionParameters(int32_t number, bool second) : m_number(number), m_second(second) {}

    void Set(const char* word, const HValue& value) const
    {
        // The second value's mark goes between the word and the number: condition 3 gives "Date3"
        // for the first value and "Date2_3" for the second.
        std::string name = word;
        if (m_second)
            name += "2_";
        name += std::to_string(m_number);
        GetRequestArgs().Add(name.c_str())->GetValue() = value;
    }
    void SetDateTime(const HDateTime& dateTime) const
    {
        // The three parameters belong together: "Text" set to "Day" goes with a given date, as in
        // the date case of ParseCondition, which writes the same word but no "Time".
        Set("Date", HValue().SetDate(dateTime.date));
        Set("Time", HValue().SetTime(dateTime.time));
        Set("Text", HValue().SetString("Day"));
    }

private:
    int32_t m_number;
    bool m_second;
};

bool IsPlainDateText(const char* text)
{
    // Text with any other expression code is not handed to the date parsers by the date and
    // date-time cases, and no parameter is written for it.
    const int32_t code = HDBDateSearch::GetDateExprCode(text);
    return code == kExprUnknown || code == kExprDay;
}

void WriteTimeSpan(const char* text, HDBField& field, const ConditionParameters& out)
{
    int32_t seconds = 0;
    if (!ParseTimeSpanString(text, seconds))
        return;
    const HTimeSpanUnits shown = GetTimeSpanUnits(field);
    // Units run from the largest to the smallest, and each shown one takes what fits and leaves
    // the remainder. A hidden unit takes nothing, so its share moves into the next smaller shown
    // one. With day and minute shown, 90061 seconds give Day 1, then 3661 / 60 = Minute 61, and
    // the last second is dropped. Reordering the table would break this.
    int64_t rest = seconds;
    const struct {
        bool shown;
        const char* word;
        int64_t unit;
    } units[] = {{shown.day, "Day", 86400}, {shown.hour, "Hour", 3600}, {shown.minute, "Minute", 60},
                 {shown.second, "Second", 1}};
    for (const auto& unit : units) {
        if (!unit.shown)
            continue;
        out.Set(unit.word, HValue().SetInt(static_cast<int32_t>(rest / unit.unit)));
        rest %= unit.unit;
    }
}

void WriteDateSpan(const char* text, HDBField& field, const ConditionParameters& out)
{
    // Of the three slots the parser fills, the first goes to "Year" and the second to "Month",
    // each if the field shows that unit. Text that does not parse writes neither.
    int64_t numbers[3] = {};
    if (!ParseNumberTriple(text, numbers))
        return;
    if (field.GetProperty("UnitYear")->GetInt() != 0)
        out.Set("Year", HValue().SetInt(static_cast<int32_t>(numbers[0])));
    if (field.GetProperty("UnitMonth")->GetInt() != 0)
        out.Set("Month", HValue().SetInt(static_cast<int32_t>(numbers[1])));
}

} // namespace

const HValue* HDBQueryCommand::Call(const char* method, HArgs& args)
{
    // The table is built once and ties each script name to its member function. A new method has
    // to be entered here as well as declared, or the dispatcher cannot find it.
    static const HCommandMethod<HDBQueryCommand> table[] = {
        {"CheckQueryID", 0, &HDBQueryCommand::CheckQueryID},
        {"ExistUsableQuery", 0, &HDBQueryCommand::ExistUsableQuery},
        {"IsUsableQuery", 0, &HDBQueryCommand::IsUsableQuery},
        {"GetWarningQueryCount", 0, &HDBQueryCommand::GetWarningQueryCount},
        {"IsExceedQueryCount", 0, &HDBQueryCommand::IsExceedQueryCount},
        {"Add", 0, &HDBQueryCommand::Add},
        {"Modify", 0, &HDBQueryCommand::Modify},
        {"Copy", 0, &HDBQueryCommand::Copy},
        {"Delete", 0, &HDBQueryCommand::Delete},
        {"SetAccess", 0, &HDBQueryCommand::SetAccess},
        {"ParseCondition", 0, &HDBQueryCommand::ParseCondition},
    };
    return DispatchCommand(*this, table, method, args);
}

namespace {

// A query named by id: a usable one is the answer, 0 means every record.
const HValue* ChosenQuery(uint32_t did, uint32_t id)
{
    // Id 0 stands for no query at all, so there is nothing to look up. Showing every record takes
    // the query edit right instead, and the answer becomes the word "all".
    if (id == 0) {
        if (!IsQueryEditAllowedByDID(did))
            HTHROW(HQVException, kQueryNotUsable);
        return CommandText("all");
    }
    // The result is not looked at here, so a refusal has to arrive as an exception from this call.
    RequireUsableQuery(did, id);
    return CommandInt(static_cast<int32_t>(id));
}

} // namespace

const HValue* HDBQueryCommand::CheckQueryID(HArgs& args)
{
    // The choices are tried in a fixed order: argument 0, the script of argument 1, the user's
    // default, "all", then the first readable query. A given argument that fails ends in an
    // exception and does not fall through to the next choice.
    const uint32_t did = RequestDID();
    const HBasicString<> given = CommandArgText(args, 0);
    const char* text = given.GetText() ? given.GetText() : "";
    if (*text) {
        if (StrICmp(text, "all") == 0) {
            if (!IsQueryEditAllowedByDID(did))
                HTHROW(HQVException, kQueryNotUsable);
            return CommandText("all");
        }
        // These two words name no stored query, so they go back in the caller's own spelling
        // without a lookup.
        if (StrICmp(text, "simple") == 0 || StrICmp(text, "history") == 0)
            return CommandText(given);
        // Anything else is taken as an id. One that reads as 0 ends in the "all" branch of
        // ChosenQuery and needs the edit right there.
        return ChosenQuery(did, CommandArgID(args, 0));
    }
    if (!CommandArgIsEmpty(args, 1)) {
        HDBScripts* scripts = FindScriptsByDID(did);
        HDBScript* script = scripts ? scripts->GetScript(CommandArgID(args, 1)) : nullptr;
        if (!script)
            HTHROW(HServerException, kNotFound);
        return ChosenQuery(did, script->GetQuery());
    }
    // The default is tested with IsQueryReadable, which answers instead of throwing. A default the
    // user cannot read therefore leads on to the next choice and not to an error.
    const uint32_t byDefault = GetDefaultQID(did);
    if (byDefault != 0 && IsQueryReadable(did, byDefault, 0))
        return CommandInt(static_cast<int32_t>(byDefault));
    if (IsQueryEditAllowedByDID(did))
        return CommandText("all");
    uint32_t first = 0;
    // The callback cannot stop the walk by its return, so the test for 0 keeps the first match and
    // spares the later queries their access check.
    EveryCollectionMember(FindQueriesByDID(did), [&](HObject* query) {
        if (first == 0 && IsQueryReadable(did, query->GetID(), 0))
            first = query->GetID();
    });
    if (first == 0)
        HTHROW(HQVException, kNoUsableQuery);
    return CommandInt(static_cast<int32_t>(first));
}

const HValue* HDBQueryCommand::ExistUsableQuery(HArgs&)
{
    const uint32_t did = RequestDID();
    if (!MayReadDatabase(did))
        return CommandNull();
    // An editor can show all records without a stored query, so the answer is true even when the
    // list is empty.
    if (IsQueryEditAllowedByDID(did))
        return CommandTrue();
    bool usable = false;
    EveryCollectionMember(FindQueriesByDID(did), [&](HObject* query) {
        // Once one query has passed, the short circuit skips the access check for the rest.
        usable = usable || IsQueryReadable(did, query->GetID(), 0) != 0;
    });
    return CommandTruth(usable);
}

const HValue* HDBQueryCommand::IsUsableQuery(HArgs& args)
{
    const uint32_t did = RequestDID();
    if (!MayReadDatabase(did))
        return CommandNull();
    const HBasicString<> text = CommandArgText(args, 0);
    // The word is compared before the argument is read as an id. A null text is replaced by an
    // empty one for the comparison.
    if (StrICmp(text.GetText() ? text.GetText() : "", "all") == 0)
        return CommandTruth(IsQueryEditAllowedByDID(did));
    const uint32_t id = CommandArgID(args, 0);
    if (id == 0)
        return CommandTrue();
    return CommandTruth(IsQueryReadable(did, id, 0) != 0);
}

const HValue* HDBQueryCommand::GetWarningQueryCount(HArgs&)
{
    return CommandInt(kWarningQueryCount);
}

const HValue* HDBQueryCommand::IsExceedQueryCount(HArgs& args)
{
    // The database comes from argument 0 here, not from the request's "DID" as in the methods
    // around it. One the user may not read answers false without its queries being counted.
    const uint32_t did = CommandArgID(args, 0);
    return CommandBoolean(MayReadDatabase(did) && IsQueryCountExceeded(did));
}

const HValue* HDBQueryCommand::Add(HArgs&)
{
    // The temporary string behind c_str() lives until the whole call has ended, so the name stays
    // valid while AddQuery runs.
    const uint32_t id = AddQuery(RequestDID(), RequestParameterText("Name").c_str(), GetSearchConditionParameter());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HDBQueryCommand::Modify(HArgs&)
{
    ModifyQuery(RequestDID(), RequestParameterID("QID"), RequestParameterText("Name").c_str(),
                GetSearchConditionParameter());
    return CommandNull();
}

const HValue* HDBQueryCommand::Copy(HArgs&)
{
    return CommandInt(static_cast<int32_t>(CopyQuery(RequestDID(), RequestParameterID("QID"))));
}

const HValue* HDBQueryCommand::Delete(HArgs&)
{
    // This stands before the removal, so a refused request has changed nothing.
    RequireFormPost();
    DeleteQuery(RequestDID(), RequestParameterID("QID"));
    return CommandNull();
}

const HValue* HDBQueryCommand::SetAccess(HArgs&)
{
    RequireFormPost();
    // The whole request goes along because the rights to set are in the access form's own
    // parameters; "QIDs" just says which queries they apply to.
    SetQueryAccess(RequestDID(), RequestParameterTexts("QIDs"), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBQueryCommand::ParseCondition(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    const HValue& target = CommandArg(args, 1);
    const HBasicString<> text = CommandArgText(args, 2);
    const char* condition = text.GetText() ? text.GetText() : "";
    // Every path below answers null. The real result is the set of request parameters written
    // through this object.
    const ConditionParameters out(CommandArgInt(args, 3), CommandArgInt(args, 4) == 2);
    if (!MayReadDatabase(did))
        return CommandNull();
    HDateTime dateTime = HDateTime::None();
    // A string target names one of the three record times, and any other target is read as a field
    // id. A name not in the list writes nothing.
    if (target.GetTag() == HValue::kString) {
        const char* name = target.GetText() ? target.GetText() : "";
        const bool recordTime =
            StrICmp(name, "CTime") == 0 || StrICmp(name, "MTime") == 0 || StrICmp(name, "LRCTime") == 0;
        if (recordTime && ParseDateTimeString(condition, dateTime, true))
            out.SetDateTime(dateTime);
        return CommandNull();
    }
    const HDBConditionField resolved = ResolveConditionField(did, target.GetDWord());
    if (!resolved.field)
        return CommandNull();
    // The case is chosen by the resolved type, not by asking the field for its own. The braces
    // around some cases keep their initialised locals out of the jumps to later cases, which would
    // not compile otherwise.
    switch (resolved.type) {
    case HDBFieldDefs::kDate: {
        HDate date = HDate::None();
        if (IsPlainDateText(condition) && ParseDateString(condition, date)) {
            out.Set("Date", HValue().SetDate(date));
            out.Set("Text", HValue().SetString("Day"));
        }
        break;
    }
    case HDBFieldDefs::kDateTime:
        if (IsPlainDateText(condition) && ParseDateTimeString(condition, dateTime, true))
            out.SetDateTime(dateTime);
        break;
    case HDBFieldDefs::kTime: {
        // Empty text and unreadable text differ here: empty text writes no "Time", while text that
        // fails to parse writes a time with all four parts 0.
        if (!*condition)
            break;
        HTime time = HTime::None();
        if (!ParseTimeString(condition, time))
            time = HTime{0, 0, 0, 0};
        out.Set("Time", HValue().SetTime(time));
        break;
    }
    case HDBFieldDefs::kTimeSpan:
        WriteTimeSpan(condition, *resolved.field, out);
        break;
    case kDateSpanKind:
        WriteDateSpan(condition, *resolved.field, out);
        break;
    default:
        break;
    }
    return CommandNull();
}
