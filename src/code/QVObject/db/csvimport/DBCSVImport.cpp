// The CSV row import (see DBCSVImport.h): each row becomes a record through
// the same stamps, value stores and index upkeep as a record form's save.
#include "QVObject/db/csvimport/DBCSVImport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/csv/HDBCSVReader.h"
#include "QVObject/db/csvimport/HDBCSVFieldProperties.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/records/DBNumbering.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBCSVFieldDraft.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/Words.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/shell/HFileActions.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Writes CSV rows into a database as new or updated records and, for a new database, fits the
// field settings to what the cells held. ImportCSVFile runs up to two passes over the file, and
// each calls ImportCSVRows batch by batch with one shared record counter. For a row, RecordOfRow
// finds or makes the record, the stamps are set, and ImportField stores the values and moves the
// indexes. Cells have no names here: they are handed out strictly in order, so each column must be
// taken from the cursor even when its text is not used. Nothing is committed in this code.
constexpr int kTooManyRecords = 14013;
constexpr int kFileDoesNotOpen = 101;
// Digits after the "." that a Number cell may have.
constexpr int kNumberDecimals = 10;

// A number as spreadsheets write it, with grouping commas ("1,000",
// "-1,234.5"), without them; any other comma leaves the text as it is, so
// that it reads as no number.
std::string WithoutGroupingCommas(std::string_view text)
{
    // Only the part before the point may hold grouping commas. "1.2,3" has none there and is
    // returned unchanged, comma included.
    const size_t point = std::min(text.find('.'), text.size());
    if (text.substr(0, point).find(',') == std::string_view::npos)
        return std::string(text);
    // A comma was found, so the text is not empty and its first character can be read.
    const size_t sign = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const std::string_view integer = text.substr(sign, point - sign);
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // The leading group has one to three digits: "1234,567" and ",123" are returned as they came.
    const size_t first = integer.find(',');
    if (first > 3 || !digits(integer.substr(0, first)))
        return std::string(text);
    std::string out(text.substr(0, sign + first));
    size_t at = first;
    // Each step covers a comma and three digits. For "-1,234.5" the output starts as "-1", the
    // step at 1 adds "234", and the rest ".5" makes "-1234.5". "12,34" fails because fewer than
    // three characters follow the comma.
    for (; at < integer.size(); at += 4) {
        if (integer[at] != ',' || at + 4 > integer.size() || !digits(integer.substr(at + 1, 3)))
            return std::string(text);
        out += integer.substr(at + 1, 3);
    }
    out += text.substr(point);
    return out;
}

// The type id, an unknown name counting as String.
int32_t TypeOf(HDBField* field)
{
    const int32_t type = field->GetType();
    return type < 0 ? HDBFieldDefs::kString : type;
}

// Every LF without a CR before it becomes CR LF, as a form's text arrives.
std::string WithCRLF(const char* text)
{
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c) {
        // The test for the first character comes first, as c[-1] would otherwise read before the
        // text. A CR LF already there is not doubled.
        if (*c == '\n' && (c == text || c[-1] != '\r'))
            out += '\r';
        out += *c;
    }
    return out;
}

// The cells of the reader's current row, in order.
std::vector<std::string> RowCells(HDBCSVReader& reader)
{
    // The texts are copied because the reader empties its list when it fetches the next row.
    std::vector<std::string> cells;
    for (HStringList::Node* node = reader.GetHeadPosition(); node; node = node->pNext)
        cells.push_back(WithCRLF(node->item.GetText()));
    return cells;
}

// Hands out a row's cells in order, empty ones past its end.
class CellCursor {
public:
    explicit CellCursor(std::vector<std::string> cells) : m_cells(std::move(cells)) {}
    // The position moves on past the last cell too, so a row shorter than the column list reads as
    // if it ended in empty cells.
    std::string Next()
    {
        const size_t at = m_next++;
        return at < m_cells.size() ? m_cells[at] : std::string();
    }

private:
    std::vector<std::string> m_cells;
    size_t m_next = 0;
};

// Bytes after the first "." of the text.
int32_t DecimalsOf(const std::string& text)
{
    const size_t dot = text.find('.');
    return dot == std::string::npos ? 0 : static_cast<int32_t>(text.size() - dot - 1);
}

void NoteDecimals(HDBCSVFieldProperties* statistics, uint32_t fid, const std::string& text)
{
    if (!statistics)
        return;
    HDBCSVFieldProperty& entry = statistics->GetOrAdd(fid);
    // The entry keeps the largest count seen: "1.5" and then "2.25" leave 2.
    entry.decimals = std::max(entry.decimals, DecimalsOf(text));
}

// An optional '-', digits, then an optional '.' and digits, at the start of
// the text; false when it starts with no digit.
bool LeadingDecimal(const std::string& text, double& out)
{
    size_t end = text.empty() || text[0] != '-' ? 0 : 1;
    const size_t digitsFrom = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    // One digit on either side of the point is enough: ".5" and "5." are numbers, "-" and "." are
    // not.
    bool digits = end > digitsFrom;
    if (end < text.size() && text[end] == '.') {
        const size_t fraction = ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        digits = digits || end > fraction;
    }
    if (!digits)
        return false;
    // Only the part scanned above is converted, so "12abc" gives 12, and forms such as exponents,
    // which strtod would accept, do not get through.
    out = std::strtod(text.substr(0, end).c_str(), nullptr);
    return true;
}

// A Boolean cell counts as true by this test: "1", "2" and "01" pass, while "0", "-1" and "yes" do
// not.
bool IsNonZeroDigits(const std::string& text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return text.find_first_not_of('0') != std::string::npos;
}

// Empty parts are kept, so "a,,b" gives three parts and an empty text gives one.
std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            return parts;
        from = comma + 1;
    }
}

// The cell's items that the statistic knows, in its order, then the others
// in the cell's order, each once; every distinct item then joins it.
std::string OrderCheckBoxItems(const std::string& text, HDBCSVFieldProperty& entry)
{
    const std::vector<std::string> cell = SplitAtCommas(text);
    std::vector<std::string> ordered;
    // Skips an item already taken, so a cell that names an item twice stores it once.
    const auto add = [&ordered](const std::string& item) {
        if (std::find(ordered.begin(), ordered.end(), item) == ordered.end())
            ordered.push_back(item);
    };
    // With A, B and C known, the cell "C,D,A" becomes "A,C,D", and D then joins the known items.
    // Records therefore list shared items in the same order.
    for (HStringList::Node* node = entry.items.GetHeadPosition(); node; node = node->pNext) {
        const std::string known = node->item.GetText() ? node->item.GetText() : "";
        if (std::find(cell.begin(), cell.end(), known) != cell.end())
            add(known);
    }
    for (const std::string& item : cell)
        add(item);
    std::string joined;
    for (const std::string& item : ordered) {
        if (!joined.empty())
            joined += ',';
        joined += item;
        entry.AddItem(item.c_str());
    }
    return joined;
}

void NoteTextInput(HDBCSVFieldProperties* statistics, uint32_t fid, int year)
{
    // Marks a date field once a year lies outside 2000 to the end-year setting: 1999 does, 2000
    // does not. ApplyCSVFieldProperties writes the mark to the field's "Text" property.
    if (statistics && (year < 2000 || year > GetEndYearSetting(nullptr)))
        statistics->GetOrAdd(fid).textInput = 1;
}

// A Calc field's result as the text a cell would hold: empty for no
// result, else the number with the field's decimals.
std::string CalcText(const HValue& result, HDBField* field)
{
    double number = 0;
    if (result.IsEmpty() || !GetValueAsDouble(result, 15, number))
        return std::string();
    char buffer[512];
    // The clamp bounds the precision, and so the length: the largest double has 309 digits before
    // the point, which with 15 decimals and a sign fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(field->GetProperty("Decimal")->GetInt(), 0, 15), number);
    return buffer;
}

bool IsTimeCalcResultType(int32_t type)
{
    return type == HDBFieldDefs::kDate || type == HDBFieldDefs::kTime || type == HDBFieldDefs::kDateTime ||
           type == HDBFieldDefs::kTimeSpan;
}

// What one row does to one field of the record.
struct RowContext {
    HObject* inner;
    HObject* record;
    // True when the record existed before this row; its earlier values then matter to the indexes
    // and to the change set.
    bool update;
    // True when the file has columns only for the fields named in the draft, rather than for all
    // fields of the database.
    bool merge;
    const HDBCSVFieldDraft& draft;
    // Null when nothing is to be collected, as in the second pass.
    HDBCSVFieldProperties* statistics;
};

// Takes the field's cell, stores or computes the value by the field's type, then brings the
// field's index up to date and, for an updated record, notes the old value. The order is fixed:
// the old value must be read before the store and the index moved after it.
void ImportField(const RowContext& row, HDBField* field, CellCursor& cells)
{
    const uint32_t fid = field->GetID();
    const int32_t type = TypeOf(field);
    HRecord* values = InterfaceOf<HRecord>(row.record);
    const bool indexed = IsIndexedField(field);
    // Before any change: the index moves from it and the composite indexes
    // follow the change set.
    const HValue old = row.update || type == HDBFieldDefs::kCalc || type == HDBFieldDefs::kTimeCalc
                           ? *values->GetValue(fid)
                           : HValue();
    // The cell is taken before the type is looked at. Calculated, numbering and relation fields
    // ignore its text, but leaving it in the cursor would shift the cells of the fields behind
    // them.
    const bool takesCell = !row.merge || row.draft.ContainsField(fid);
    const std::string text = takesCell ? cells.Next() : std::string();
    switch (type) {
    // The result goes through the same text path as a cell, so the stored number is rounded to the
    // field's decimals: with two, 3.14159 is stored as 3.14.
    case HDBFieldDefs::kCalc:
        if (HDBCalculator* calculator = FindCalculator(field))
            SetFieldValueFromText(row.record, field, type,
                                  CalcText(calculator->Calculate(row.record, fid, row.inner->GetObject("Fields")), field),
                                  row.statistics);
        break;
    case HDBFieldDefs::kTimeCalc:
        if (HDBTimeCalculator* calculator = FindTimeCalculator(field)) {
            const HValue result = calculator->Calculate(row.inner, row.record, fid);
            // A result type other than the four date and time kinds stores nothing, and a value
            // held from before is removed.
            if (result.IsEmpty() || !IsTimeCalcResultType(GetTimeCalcResultType(row.inner, field)))
                values->RemoveValue(fid);
            else
                values->SetValue(fid, result);
        }
        break;
    case HDBFieldDefs::kNumbering:
        // An updated record keeps the number it was given when it was made.
        if (!row.update)
            AssignNumberingValue(row.record, field, true);
        break;
    case HDBFieldDefs::kRelation:
    case HDBFieldDefs::kCurTimeCalc:
        break;
    default:
        // A new record has no value to clear. For an update an empty cell goes on to
        // SetFieldValueFromText, which removes the stored value.
        if (text.empty() && !row.update)
            break;
        // A merge leaves fields without a column untouched; without this test their empty text
        // would erase them.
        if (row.update && !takesCell)
            break;
        SetFieldValueFromText(row.record, field, type, text, row.statistics);
        break;
    }
    if (indexed)
        UpdateFieldIndex(row.inner, field, row.record, old, !row.update);
    // The old value is noted even when the field did not change; the composite indexes are handled
    // later, once the whole row is in.
    if (row.update)
        GetRecordChangeSet().AddChange(fid, old);
}

// The record a row writes, or null for a row this pass skips.
HObject* RecordOfRow(HObject* inner, CellCursor& cells, bool withNumber, bool numberedPass, bool& update)
{
    update = false;
    if (!withNumber)
        return NewRecordInDatabase(inner, 0);
    // The number is the row's first cell and is taken in both passes, so the cells that follow
    // line up whether or not the row is used.
    const std::string text = cells.Next();
    const int32_t number =
        IsIntegerText(text.c_str(), static_cast<int>(text.size())) ? std::atoi(text.c_str()) : 0;
    // With the cells "7", "" and "abc", the numbered pass takes the first row and the other pass
    // the remaining two, since a text that is no integer counts as 0.
    if (!numberedPass)
        return number > 0 ? nullptr : NewRecordInDatabase(inner, 0);
    if (number < 1)
        return nullptr;
    // A number already in use turns the row into an update of that record; otherwise the new
    // record gets the file's number.
    if (HObject* existing = FindRecordByNumber(inner, number)) {
        update = true;
        return existing;
    }
    return NewRecordInDatabase(inner, number);
}

bool MayNameCSVCreator()
{
    return GetGeneralSystem()->IsAdmin() || IsCommandLineJob();
}

} // namespace

// Stores a cell's text as a value of the field's type and collects statistics when they are given.
// Text that cannot be read has two outcomes: Number, Calc, AppAddress and AppFile keep the value
// they had, while URL, Boolean, Date, DateTime, Time and TimeSpan lose it.
void SetFieldValueFromText(HObject* record, HDBField* field, int32_t type, const std::string& text,
                           HDBCSVFieldProperties* statistics)
{
    const uint32_t fid = field->GetID();
    HRecord* values = InterfaceOf<HRecord>(record);
    const auto store = [&](const HValue& value) { values->SetValue(fid, value); };
    const auto remove = [&] { values->RemoveValue(fid); };
    // Clearing a field also clears what is kept beside its value: the hidden value of a Text or
    // URL field and the files of a File field.
    if (text.empty()) {
        remove();
        if (type == HDBFieldDefs::kText || type == HDBFieldDefs::kURL)
            RemoveHiddenValue(record, fid);
        else if (type == HDBFieldDefs::kFile)
            RemoveRecordFieldFiles(record, fid);
        return;
    }
    switch (type) {
    case HDBFieldDefs::kString:
    case HDBFieldDefs::kImage:
        store(HValue().SetString(text.c_str()));
        break;
    case HDBFieldDefs::kText:
        store(HValue().SetString(text.c_str()));
        RemoveHiddenValue(record, fid);
        break;
    case HDBFieldDefs::kNumber: {
        HBasicString<> trimmed(text.c_str());
        TrimSpaces(trimmed, true);
        double number = 0;
        // Spaces go first, because the grouping check accepts nothing but a sign, digits and
        // commas before the point: " 1,000 " becomes "1,000" and then "1000".
        const std::string digits = WithoutGroupingCommas(trimmed.GetText() ? trimmed.GetText() : "");
        if (ParseNumberText(digits.c_str(), static_cast<int>(digits.size()), kNumberDecimals, number)) {
            store(HValue().SetReal(number));
            NoteDecimals(statistics, fid, text);
        }
        break;
    }
    case HDBFieldDefs::kURL: {
        // The first comma parts the address from its label, so a label may hold commas but an
        // address may not.
        const size_t comma = text.find(',');
        const std::string address = text.substr(0, comma);
        const std::string label = comma == std::string::npos ? std::string() : text.substr(comma + 1);
        if (!address.empty() && IsAllowedLinkURL(address.c_str(), true))
            store(HValue().SetString(address.c_str()));
        else
            remove();
        if (label.empty()) {
            RemoveHiddenValue(record, fid);
        } else {
            SetHiddenValue(record, fid, HValue().SetString(label.c_str()));
            // One labelled link is enough to switch on the field's "Alias" property afterwards.
            if (statistics)
                statistics->GetOrAdd(fid).alias = 1;
        }
        break;
    }
    case HDBFieldDefs::kBoolean:
        // False is stored as no value at all, so a record holds either 1 or nothing.
        if (IsNonZeroDigits(text))
            store(HValue().SetInt(1));
        else
            remove();
        break;
    case HDBFieldDefs::kRadio:
    case HDBFieldDefs::kSelect:
    case HDBFieldDefs::kUser:
        store(HValue().SetString(text.c_str()));
        // Collects the texts that ApplyCSVFieldProperties later turns into the field's options, or
        // into user ids for a User field.
        if (statistics)
            statistics->GetOrAdd(fid).AddItem(text.c_str());
        break;
    case HDBFieldDefs::kDate: {
        HDate date = HDate::None();
        if (ParseDateString(text.c_str(), date)) {
            store(HValue().SetDate(date));
            NoteTextInput(statistics, fid, date.year);
        } else {
            remove();
        }
        break;
    }
    case HDBFieldDefs::kDateTime: {
        HDateTime dateTime = HDateTime::None();
        if (ParseDateTimeString(text.c_str(), dateTime, true)) {
            store(HValue().SetDateTime(dateTime));
            NoteTextInput(statistics, fid, dateTime.date.year);
        } else {
            remove();
        }
        break;
    }
    case HDBFieldDefs::kTime: {
        HTime time = HTime::None();
        if (ParseTimeString(text.c_str(), time))
            store(HValue().SetTime(time));
        else
            remove();
        break;
    }
    case HDBFieldDefs::kCalc: {
        double number = 0;
        // More lenient than a Number cell: the leading number is taken and what follows it is
        // ignored.
        if (LeadingDecimal(text, number))
            store(HValue().SetReal(number));
        NoteDecimals(statistics, fid, text);
        break;
    }
    case HDBFieldDefs::kTimeSpan: {
        HValue span;
        if (ParseTimeSpanValue(text.c_str(), span))
            store(span);
        else
            remove();
        break;
    }
    case HDBFieldDefs::kAppAddress:
    case HDBFieldDefs::kAppFile: {
        HValue parsed;
        parsed.Parse(text.c_str(), static_cast<int>(text.size()));
        // Only a text that parses as an integer is stored.
        if (parsed.GetTag() == HValue::kInteger)
            store(parsed);
        break;
    }
    case HDBFieldDefs::kCheckBoxList:
        // While statistics are collected, the item order comes from the cells seen so far;
        // otherwise FormatSelectValue works from the field itself.
        if (statistics) {
            store(HValue().SetString(OrderCheckBoxItems(text, statistics->GetOrAdd(fid)).c_str()));
        } else {
            HBasicString<> formatted;
            store(HValue().SetString(FormatSelectValue(text.c_str(), *field, formatted, true)));
        }
        break;
    default:
        break;
    }
}

// Imports up to kCSVImportBatchRows rows and returns 1 when the reader holds a further row, 0 when
// the file is done. The reader must stay open between calls, since it carries the position. The
// counter is raised for new and updated records alike and runs on across calls.
int ImportCSVRows(uint32_t did, HDBCSVReader& reader, bool withNumber, bool numberedPass, bool merge,
                  int32_t& counter, const HDBCSVFieldDraft& draft, HDBCSVFieldProperties* statistics)
{
    HObject* inner = GetDatabaseInner(did, 0);
    const std::vector<HDBField*> fields = GetDatabaseFields(inner);
    // These flags follow the column order of a row: number, CTime, Creator, MTime, Modifier, then
    // the fields. The reads below must keep that order.
    const bool hasCTime = draft.Contains("CTime");
    // A creator named by the file would give that user the creator's rights
    // on the record: only the administrator and the command-line job may.
    const bool hasCreatorColumn = draft.Contains("Creator");
    // The column and the permission are kept apart: a creator column that may not be used is still
    // taken from the row, and the acting user is then stamped as creator.
    const bool hasCreator = hasCreatorColumn && MayNameCSVCreator();
    const bool hasMTime = draft.Contains("MTime");
    const bool hasModifier = draft.Contains("Modifier");
    const bool createTimeIndex = HasCreateTimeIndex(inner);
    // Read once, so the new records of a batch share one creation time.
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const HDBRecordEditorHooks& tasks = GetDBRecordEditorHooks();
    for (int32_t row = 0; row < kCSVImportBatchRows; ++row) {
        if (!reader.FetchRow())
            return 0;
        if (counter >= kMaxCSVImportRecords)
            HTHROW(HQVException, kTooManyRecords);
        CellCursor cells(RowCells(reader));
        // Released before the row is judged, so that a row skipped below does not come back on the
        // next fetch.
        reader.ReleaseRow();
        bool update = false;
        HObject* record = RecordOfRow(inner, cells, withNumber, numberedPass, update);
        if (!record)
            continue;
        // Checked before the first change to the record. New records need no such check here.
        if (update)
            RequireRecordRight(did, HDBBaseAccess::kWrite, record);
        // The stamps come from this import, not from the file.
        if (hasCTime)
            cells.Next();
        const std::string creator = hasCreatorColumn ? cells.Next() : std::string();
        if (hasMTime)
            cells.Next();
        if (hasModifier)
            cells.Next();
        HValue worker;
        HValue status;
        if (update) {
            // The task values are saved before the row changes them, for taskAfterEdit to compare
            // or use once the record is written.
            if (tasks.keepTaskValues)
                tasks.keepTaskValues(inner, record, worker, status);
            // ImportField adds to this shared change set, so it must be emptied of the previous
            // record first.
            GetRecordChangeSet().Reset(record);
        } else {
            record->SetProperty("CTime", HValue().SetTimeStamp(now));
            // Before any index, so that the creator's copies take the
            // record along; a creator from the file moves it afterwards.
            if (!hasCreator) {
                SetUserIDAndName(record, "UID", "Creater", nullptr, nullptr);
                AddToCreatorIndex(inner, record);
            }
            // The empty old value and the true flag mark an entry that is added, not moved.
            if (createTimeIndex)
                UpdateCreateTimeIndex(inner, record, HValue(), true);
        }
        StampRecordModified(inner, record);
        const RowContext context{inner, record, update, merge, draft, statistics};
        // The field order of the database decides which cell belongs to which field; walking the
        // fields in another order would store values in the wrong ones.
        for (HDBField* field : fields)
            ImportField(context, field, cells);
        // Composite indexes span several fields, so they wait until the last field is stored. An
        // update works from the noted old values, a new record is entered afresh.
        if (update)
            GetRecordChangeSet().ApplyToCompositeIndexes(inner, record);
        else
            UpdateCompositeIndexes(inner, record, HValue(), {}, true);
        if (hasCreator)
            SetRecordCreatorByName(inner, record, creator.c_str());
        // Read back from the record, because a row without a number gets one only when its record
        // is made.
        const int32_t number = record->GetProperty("RNumber")->GetInt();
        if (update && tasks.taskAfterEdit)
            tasks.taskAfterEdit(did, number, 0, 0, worker, status);
        else if (!update && tasks.taskAfterAdd)
            tasks.taskAfterAdd(did, number, 0);
        ++counter;
    }
    // Looks ahead without releasing: the row found stays current and is the first one the next
    // call gets. A file that ends exactly with the batch is reported as done here.
    if (!reader.FetchRow())
        return 0;
    // Written into the request's transaction, never committed here: an
    // import that fails later (a duplicate, a refused record, the limit, a
    // killed process) must leave the store as it was, records deleted
    // before it included.
    ReloadDatabaseBatch(did);
    return 1;
}

// Imports the whole file and returns the number of records written. Numbered rows go first, so the
// file's own numbers are in place before rows without one receive theirs.
int32_t ImportCSVFile(uint32_t did, const char* path, const char* charset, bool header, bool merge,
                      const HDBCSVFieldDraft& draft, HDBCSVFieldProperties* statistics)
{
    const bool withNumber = draft.Contains("RNumber");
    int32_t counter = 0;
    for (const bool numberedPass : {true, false}) {
        // Without a number column the first pass has already made a record of each row, and a
        // second would import them again.
        if (!numberedPass && !withNumber)
            break;
        // A new reader for each pass starts at the file's first row; the header row is therefore
        // skipped in each pass too.
        HDBCSVReader reader;
        // Set before opening, so that the first character is already read with the right
        // converter.
        reader.SetCharset(charset);
        if (!reader.Open(path))
            HTHROW(HServerException, kFileDoesNotOpen);
        if (header && reader.FetchRow())
            reader.ReleaseRow();
        // The statistics come from the first pass: the second sees only
        // the rows without a number.
        HDBCSVFieldProperties* collected = numberedPass ? statistics : nullptr;
        while (ImportCSVRows(did, reader, withNumber, numberedPass, merge, counter, draft, collected) != 0) {
        }
        reader.Close();
    }
    return counter;
}

// Imports the draft's uploaded file without merging, so the file is expected to have a cell for
// each field of the new database. HServerException 101 when the draft key gives no file path.
int32_t ImportCSVIntoNewDatabase(uint32_t did, const char* draftKey, bool header, const char* charset)
{
    const HDBCSVFieldDraft draft(draftKey, false);
    HBasicString<> path;
    if (!HDBDraftKey(draftKey).GetFilePath(path))
        HTHROW(HServerException, kFileDoesNotOpen);
    HDBCSVFieldProperties statistics;
    const int32_t count = ImportCSVFile(did, path.GetText(), charset, header, false, draft, &statistics);
    // Only now are the largest decimals and the full item lists known, so the settings follow the
    // last row.
    ApplyCSVFieldProperties(did, statistics);
    // Reached only when the import went through; after an exception the uploaded file is not
    // queued for removal.
    GetGeneralSystem()->GetFileActions().QueueFileRemove(path.GetText());
    return count;
}

void ApplyCSVFieldProperties(uint32_t did, const HDBCSVFieldProperties& statistics)
{
    for (HDBField* field : GetDatabaseFields(GetDatabaseInner(did, 0))) {
        // A field for which the cells noted nothing has no entry and keeps its settings.
        const HDBCSVFieldProperty* entry = statistics.Find(field->GetID());
        if (!entry)
            continue;
        switch (TypeOf(field)) {
        case HDBFieldDefs::kNumber:
            field->SetProperty("Decimal", HValue().SetInt(entry->decimals));
            break;
        case HDBFieldDefs::kURL:
            field->SetProperty("Alias", HValue().SetInt(entry->alias));
            break;
        case HDBFieldDefs::kDate:
        case HDBFieldDefs::kDateTime:
            field->SetProperty("Text", HValue().SetInt(entry->textInput));
            break;
        case HDBFieldDefs::kRadio:
        case HDBFieldDefs::kSelect:
        case HDBFieldDefs::kCheckBoxList:
        case HDBFieldDefs::kUser: {
            const bool users = TypeOf(field) == HDBFieldDefs::kUser;
            // User fields keep their choices as ids under "UIDs", the other types as texts under
            // "Options".
            HVector* items = InterfaceOf<HVector>(
                GetChildObject(field, users ? "UIDs" : "Options", IFACE_VECTOR, "Items"));
            if (!items)
                break;
            auto* known = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
            for (HStringList::Node* node = entry->items.GetHeadPosition(); node; node = node->pNext) {
                const char* text = node->item.GetText() ? node->item.GetText() : "";
                if (!users) {
                    const HValue option = HValue().SetString(text);
                    // Options already there stay, and a text is not added a second time.
                    if (!items->Contains(option))
                        items->Add(option);
                    continue;
                }
                // The cells hold names but the field needs ids, so the users are walked anew for
                // each name. Letter case is ignored, and a name that fits no user adds nothing.
                for (HIterator* walk = known ? known->GetIterator() : nullptr; walk && walk->HasNext();) {
                    HObject* user = walk->GetNext();
                    const HValue id = HValue().SetInt(static_cast<int32_t>(user ? user->GetID() : 0));
                    if (user && StrICmp(user->GetProperty("Name")->GetString(), text) == 0 && !items->Contains(id))
                        items->Add(id);
                }
            }
            break;
        }
        // Other types have no setting to derive, even when something was noted: a Calc field keeps
        // its own "Decimal".
        default:
            break;
        }
    }
}

void CheckCSVImportDuplicates(uint32_t did, const HDBCSVFieldDraft* draft)
{
    for (HDBField* field : GetDatabaseFields(GetDatabaseInner(did, 0))) {
        // With a draft, only the fields it contains are checked, as the others got no values from
        // the file; a null draft checks each unique field.
        if (field->IsUnique() && (!draft || draft->ContainsField(field->GetID())))
            field->FindDuplicateValues(1);
    }
}

void ReportCSVImport(uint32_t did, int32_t count, bool commandLine)
{
    // An import that wrote no record leaves neither a notification nor a log entry.
    if (count <= 0)
        return;
    NotifyCSVImported(did, static_cast<uint32_t>(count));
    if (commandLine)
        HDBImportCommandLineCSVLogWriter(did, static_cast<uint32_t>(count)).Write();
    else
        HDBImportCSVLogWriter(did, static_cast<uint32_t>(count)).Write();
}
