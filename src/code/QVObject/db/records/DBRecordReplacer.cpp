// The bulk edit of a database's records (see DBRecordReplacer.h).
#include "QVObject/db/records/DBRecordReplacer.h"

#include <filesystem>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/records/DBValueReplacerForm.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"

namespace {

using Defs = HDBFieldDefs;

// Carries out a bulk replace as a loop: Run calls ReplaceBatch until it returns false, carrying
// the next record number in head and the total of changed records in count. Each batch fetches the
// database object and makes its row set and value replacers anew, because the commit between
// batches reloads the store. The base class asks for the search and the texts through virtual
// getters, which HDBVantoRecordReplacer answers from the form. That class also picks the replacer
// by field type. The notification and the log follow after the last batch, and only if a record
// changed.
std::vector<HObject*> PageOf(HObject* rowSet)
{
    std::vector<HObject*> page;
    for (HIterator* walk = InterfaceOf<HCollection>(rowSet)->GetIterator(); walk->HasNext();)
        page.push_back(walk->GetNext());
    return page;
}

// A draft key names a draft file of the acting user that exists.
bool NamesDraftFile(const std::string& key)
{
    const HDBDraftKey draftKey(key.c_str());
    HBasicString<> path;
    std::error_code error;
    // Slot 0 is refused before a path is asked for. With the error argument, a failing file system
    // query gives false instead of an exception.
    return draftKey.GetSlot() != 0 && draftKey.GetFilePath(path) && std::filesystem::is_regular_file(path.GetText(), error);
}

bool HasConditions(HObject* draft)
{
    // A draft without a "Conditions" child counts the same as one whose list is empty.
    auto* conditions = InterfaceOf<HCollection>(draft->GetObject("Conditions"));
    return conditions && conditions->GetCount() > 0;
}

// A page value in its type's text form; a value of another form as text.
template <class Value, class Format>
std::string PageText(const char* name, const Value* (HValue::*typed)() const, Format format)
{
    const HValue value = LookupValue(name);
    const Value* given = (value.*typed)();
    // typed is the accessor of the expected type. A null or invalid result falls back to the plain
    // text of the value, so the log still shows what was given.
    if (!given || !given->IsValid())
        return ValueText(value);
    HBasicString<> text;
    format(*given, text);
    return text.GetText() ? text.GetText() : "";
}

} // namespace

HDBRecordReplaceHooks& GetDBRecordReplaceHooks()
{
    // One instance serves the whole program. Its pointers start as null, so test each one before
    // calling it.
    static HDBRecordReplaceHooks hooks;
    return hooks;
}

HDBRecordReplacer::~HDBRecordReplacer() = default;

void HDBRecordReplacer::DeleteValueReplacers(HDBValueReplacers& replacers)
{
    replacers.clear();
}

// False stops the edit. True with a null condition means a text search or, when the form gives no
// search at all, every record. The order decides when several are given: the search text wins over
// the session draft, and the draft over the saved query.
bool HDBRecordReplacer::ChooseCondition(HObject* inner, HObject*& condition)
{
    condition = nullptr;
    if (HasSearchText())
        return true;
    if (HasSessionDraft()) {
        const std::string key = GetSessionID();
        if (!NamesDraftFile(key))
            return false;
        m_draft.Load(key.c_str());
        // A draft that cannot be read must not widen the edit to every record.
        if (!HasConditions(&m_draft))
            return false;
        // The condition points at the member, so it stays valid after this function returns. Every
        // batch loads the draft into it again.
        condition = &m_draft;
        return true;
    }
    if (HasQuery()) {
        HDBQueries* queries = FindQueries(inner);
        // RequireUsableQuery is reached only with an id that the database's own query list holds;
        // a missing query ends here with false.
        if (!queries || !queries->GetQuery(GetQueryID()))
            return false;
        condition = RequireUsableQuery(m_did, GetQueryID());
        return true;
    }
    return true;
}

HObject* HDBRecordReplacer::MakeRowSet(uint32_t head)
{
    HObject* inner = GetDatabaseInner(m_did, 0);
    HObject* records = GetChildObject(inner, "Records", IFACE_MAP, HDBRecords::kClassName);
    HObject* condition = nullptr;
    if (!records || !ChooseCondition(inner, condition))
        return nullptr;
    const std::string searchText = HasSearchText() ? GetSearchText() : std::string();
    if (condition || !searchText.empty())
        records->SetProperty("CanDeactivate", HValue().SetInt(1));
    HObject* rowSet = MakeRecordRowSet(m_did, nullptr, true, static_cast<int32_t>(head), 0, condition,
                                       searchText.empty() ? nullptr : searchText.c_str(), kListWrite, false, false);
    // The page size must match kBatchRecords, since ReplaceBatch takes a page with fewer records
    // as the last one.
    if (rowSet)
        rowSet->SetProperty("Rows", HValue().SetInt(kBatchRecords));
    return rowSet;
}

void HDBRecordReplacer::ReplaceRecord(HObject* inner, HObject* record, const HDBValueReplacers& replacers,
                                      uint32_t& count)
{
    const HDBRecordReplaceHooks& hooks = GetDBRecordReplaceHooks();
    HValue worker;
    HValue status;
    // Both values are taken before any replacer runs, because afterwards the record already holds
    // its new values.
    if (hooks.keepTaskValues)
        hooks.keepTaskValues(inner, record, worker, status);
    HDBRecordChangeSet& changes = GetRecordChangeSet();
    // The reset must come before the first Replace, so that the index step below sees the changes
    // of this record alone.
    changes.Reset(record);
    bool changed = false;
    for (const auto& replacer : replacers)
        changed = replacer->Replace(record, GetReplaceType()) || changed;
    // An unchanged record gets no stamp, no index work and no task step, and is not counted.
    if (!changed)
        return;
    StampRecordModified(inner, record);
    ++count;
    changes.ApplyToCompositeIndexes(inner, record);
    // A bulk edit tells no worker: the step only keeps the task's log.
    if (hooks.taskAfterEdit)
        hooks.taskAfterEdit(m_did, record->GetProperty("RNumber")->GetInt(), 0, 0, worker, status);
}

void HDBRecordReplacer::CheckDuplicatesOfFields(HObject* inner)
{
    const uint32_t fid = GetFieldID();
    if (fid != 0) {
        if (HDBField* field = FindField(inner, fid))
            field->FindDuplicateValues(1);
        return;
    }
    // An edit of all fields checks every field of the database, including those for which no
    // replacer was made.
    for (HDBField* field : GetDatabaseFields(inner))
        field->FindDuplicateValues(1);
}

bool HDBRecordReplacer::ReplaceBatch(uint32_t& head, uint32_t& count)
{
    HObject* rowSet = MakeRowSet(head);
    // Without a row set the edit ends here with head and count as they were; a first batch that
    // fails this way makes Run return 0.
    if (!rowSet)
        return false;
    // Copied out of the row set, because the value is needed again after the records have been
    // edited.
    const HValue next(*rowSet->GetProperty("Next"));
    // Head 0 would mean the first record again, so the end is recognized by the empty next value
    // below and not by head.
    head = next.IsEmpty() ? 0 : next.GetDWord();
    // The whole page is collected before the first change, so the iterator does not walk the row
    // set while its records are edited.
    const std::vector<HObject*> page = PageOf(rowSet);
    HObject* inner = GetDatabaseInner(m_did, 0);
    HDBValueReplacers replacers;
    MakeValueReplacers(replacers);
    for (HObject* record : page)
        ReplaceRecord(inner, record, replacers, count);
    // The replacers were made from field pointers of the loaded database, so they go before the
    // commit reloads it.
    DeleteValueReplacers(replacers);
    // Checked before the batch is kept: a duplicate never reaches the store.
    CheckDuplicatesOfFields(inner);
    // The last batch returns before the commit. With 2500 matching records the pages hold 1000,
    // 1000 and 500: the first two are committed here, the third is left uncommitted by this
    // function.
    if (next.IsEmpty() || page.size() < static_cast<size_t>(kBatchRecords))
        return false;
    CommitDatabaseBatch(m_did);
    return true;
}

uint32_t HDBRecordReplacer::Run()
{
    uint32_t head = 0;
    uint32_t count = 0;
    // The body is empty because ReplaceBatch itself moves head and adds to count. An exception
    // from a batch leaves Run at once, past the time stamp, the notification and the log.
    while (ReplaceBatch(head, count)) {
    }
    if (count == 0)
        return 0;
    // The database object is fetched only now, since one taken before the loop would date from
    // before the reloads.
    TouchMTime(GetDatabaseInner(m_did, 0));
    const uint32_t fid = GetFieldID();
    const HDBRecordReplaceHooks& hooks = GetDBRecordReplaceHooks();
    if (hooks.notifyReplaced)
        hooks.notifyReplaced(m_did, fid, GetOldText(), GetNewText(), count, GetReplaceType());
    if (hooks.writeReplaceLog)
        hooks.writeReplaceLog(m_did, fid, GetOldText(), GetNewText(), GetReplaceType(), HasQuery() ? GetQueryID() : 0,
                              !HasQuery() && HasSearchText() ? GetSearchText() : std::string());
    return count;
}

HDBVantoRecordReplacer::HDBVantoRecordReplacer(uint32_t did, const HProperties& parameters)
    : HDBRecordReplacer(did), m_parameters(parameters),
      m_replaceType(IntegerOf(ArgumentValue(parameters, "ReplaceType")))
{
}

uint32_t HDBVantoRecordReplacer::GetFieldID() { return ValueID(ArgumentValue(m_parameters, "FID")); }

std::string HDBVantoRecordReplacer::GetSearchText() { return ValueText(ArgumentValue(m_parameters, "Text")); }

std::string HDBVantoRecordReplacer::GetSessionID() { return ValueText(ArgumentValue(m_parameters, "SSID")); }

bool HDBVantoRecordReplacer::HasQuery()
{
    const HValue& query = ArgumentValue(m_parameters, "QID");
    // A "QID" that arrives as text does not count as a saved query, and GetQueryID then gives 0.
    return !query.IsEmpty() && query.GetTag() != HValue::kString;
}

uint32_t HDBVantoRecordReplacer::GetQueryID()
{
    return HasQuery() ? ArgumentValue(m_parameters, "QID").GetDWord() : 0;
}

std::string HDBVantoRecordReplacer::GetOldText()
{
    // Whichever text is asked for first prepares both.
    if (!m_prepared)
        PrepareTexts();
    return m_oldText;
}

std::string HDBVantoRecordReplacer::GetNewText()
{
    if (!m_prepared)
        PrepareTexts();
    return m_newText;
}

void HDBVantoRecordReplacer::PrepareTexts()
{
    const auto text = [&](const char* name) { return ValueText(ArgumentValue(m_parameters, name)); };
    const uint32_t fid = GetFieldID();
    HDBField* field = fid != 0 ? FindField(GetDatabaseInner(GetDatabaseID(), 0), fid) : nullptr;
    // A field id that matches no field leaves both texts empty and m_prepared false, so the next
    // call looks the field up again.
    if (fid != 0 && !field)
        return;
    m_oldText.clear();
    m_newText.clear();
    // The field's "Second" switch decides whether times are written with seconds. Without a field
    // it is off.
    const bool seconds = field && IsSwitchOn(field->GetProperty("Second"));
    const auto formatTime = [seconds](const HTime& time, HBasicString<>& out) { FormatTimeValue(time, out, seconds); };
    const auto formatDateTime = [seconds](const HDateTime& moment, HBasicString<>& out) {
        FormatDateTimeValue(moment, out, seconds);
    };
    // This lambda dereferences field. It is called only in the time span case, which cannot be
    // reached without a field.
    const auto formatSpan = [&](int32_t span) {
        HBasicString<> out;
        FormatFieldTimeSpan(span, out, *field);
        return std::string(out.GetText() ? out.GetText() : "");
    };
    // An edit of all fields has no single type and is handled as a string, so its texts are taken
    // as typed.
    switch (field ? field->GetType() : Defs::kString) {
    case Defs::kString:
    case Defs::kText:
    case Defs::kNumber:
    case Defs::kURL:
    case Defs::kRadio:
    case Defs::kSelect:
    case Defs::kUser:
    case Defs::kImage:
    case Defs::kCheckBoxList:
        m_oldText = text("OldStr");
        m_newText = text("NewStr");
        break;
    case Defs::kBoolean:
        // Any flag other than 0 is written as "1".
        m_oldText = HDBReplaceForm::OldFlag(m_parameters) != 0 ? "1" : "0";
        m_newText = HDBReplaceForm::NewFlag(m_parameters) != 0 ? "1" : "0";
        break;
    case Defs::kDate:
        // Dates, times and date-times are read by PageText through LookupValue, not from
        // m_parameters, and under names of their own.
        m_oldText = PageText<HDate>("DateOldStr", &HValue::GetDate, FormatDateValue);
        m_newText = PageText<HDate>("DateNewStr", &HValue::GetDate, FormatDateValue);
        break;
    case Defs::kTime:
        m_oldText = PageText<HTime>("TimeOldStr", &HValue::GetTime, formatTime);
        m_newText = PageText<HTime>("TimeNewStr", &HValue::GetTime, formatTime);
        break;
    case Defs::kDateTime:
        m_oldText = PageText<HDateTime>("DateTimeOldStr", &HValue::GetDateTime, formatDateTime);
        m_newText = PageText<HDateTime>("DateTimeNewStr", &HValue::GetDateTime, formatDateTime);
        break;
    case Defs::kTimeSpan:
        // The parts are summed to one span first and then written in the units of the field.
        m_oldText = formatSpan(HDBReplaceForm::SpanPartsSum(m_parameters, "OldStr"));
        m_newText = formatSpan(HDBReplaceForm::SpanPartsSum(m_parameters, "NewStr"));
        break;
    default:
        break;
    }
    // Types without a case above also count as prepared, with both texts empty.
    m_prepared = true;
}

void HDBVantoRecordReplacer::MakeValueReplacers(HDBValueReplacers& replacers)
{
    HObject* inner = GetDatabaseInner(GetDatabaseID(), 0);
    const uint32_t fid = GetFieldID();
    std::vector<HDBField*> fields;
    // An id that matches no field leaves the list empty; the batches then run without replacers
    // and change nothing.
    if (fid == 0)
        fields = GetDatabaseFields(inner);
    else if (HDBField* field = FindField(inner, fid))
        fields.push_back(field);
    for (HDBField* field : fields) {
        // Null results are left out here, so ReplaceRecord can call every replacer without a test.
        if (auto replacer = MakeValueReplacer(field, fid == 0))
            replacers.push_back(std::move(replacer));
    }
}

std::unique_ptr<HDBRecordValueReplacer> HDBVantoRecordReplacer::MakeValueReplacer(HDBField* field, bool allFields)
{
    if (!field->IsWritable())
        return nullptr;
    const HProperties& given = m_parameters;
    namespace Form = HDBReplaceForm;
    switch (field->GetType()) {
    case Defs::kString:
    case Defs::kText:
        return std::make_unique<HDBVantoStringValueReplacer>(field, given);
    case Defs::kNumber:
        // With replace type 0 both texts must read as numbers: old "12" and new "abc" give no
        // replacer. Other replace types get one whatever the texts are.
        if (GetReplaceType() == 0 && !(Form::IsNumberText(given, "NewStr") && Form::IsNumberText(given, "OldStr")))
            return nullptr;
        return std::make_unique<HDBVantoNumberValueReplacer>(field, given);
    case Defs::kURL:
        return std::make_unique<HDBVantoURLValueReplacer>(field, given);
    case Defs::kBoolean:
        return std::make_unique<HDBVantoBooleanValueReplacer>(field, given);
    case Defs::kRadio:
    case Defs::kSelect:
        return std::make_unique<HDBVantoSelectValueReplacer>(field, given);
    case Defs::kUser:
        return std::make_unique<HDBVantoUserValueReplacer>(field, given);
    case Defs::kDate:
        // An edit of this one field uses the date replacer. An edit of all fields shares one
        // "OldStr" between all types, so a date field takes part only if that text reads as a
        // date: with "abc" it is left out while string fields are still replaced. Times,
        // date-times and time spans below follow the same rule.
        if (!allFields)
            return std::make_unique<HDBVantoDateValueReplacer>(field, given);
        if (Form::IsDateText(given, "OldStr"))
            return std::make_unique<HDBVantoDateStringValueReplacer>(field, given);
        return nullptr;
    case Defs::kTime:
        if (!allFields)
            return std::make_unique<HDBVantoTimeValueReplacer>(field, given);
        if (Form::IsTimeText(given, "OldStr"))
            return std::make_unique<HDBVantoTimeStringValueReplacer>(field, given);
        return nullptr;
    case Defs::kDateTime:
        if (!allFields)
            return std::make_unique<HDBVantoDateTimeValueReplacer>(field, given);
        if (Form::IsDateTimeText(given, "OldStr"))
            return std::make_unique<HDBVantoDateTimeStringValueReplacer>(field, given);
        return nullptr;
    case Defs::kImage:
        return std::make_unique<HDBVantoImageValueReplacer>(field, given);
    case Defs::kTimeSpan:
        if (!allFields)
            return std::make_unique<HDBVantoTimeSpanValueReplacer>(field, given);
        // Only the old text is tested; the new one goes to the replacer untested.
        if (Form::IsSpanText(given, "OldStr"))
            return std::make_unique<HDBVantoTimeSpanStringValueReplacer>(field, given);
        return nullptr;
    case Defs::kCheckBoxList:
        return std::make_unique<HDBVantoCheckBoxListValueReplacer>(field, given);
    default:
        return nullptr;
    }
}
