// The form import (see WorkFlowFormImport.h). Each row is read from the
// left through a table of settings per layout and item type, so the layouts
// differ only in their tables. A row is checked before it appends its step
// or item, and an item that fails later in its row is taken out again; the
// whole import sits in one savepoint, so a failed file leaves no form.
#include "QVObject/workflow/WorkFlowFormImport.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowFormExport.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Turns the rows of a CSV form export into one new form, written to the store as the rows are
// read. ImportWorkFlowForm checks access, opens a savepoint and passes rows to ImportFormRow; the
// first row fixes the layout, and the reader for that layout then decides from the row counter and
// the items marker what a row means. HFormImportState carries the counter, layout, form id and
// item id pairs from row to row, so rows must come in file order with a fresh state per file.
// Readers return 0 or an error code, and a single failed row rolls everything back.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kMissingValue = 10204;
constexpr int kBadDate = 10401;
constexpr int kBadRow = 16323;
constexpr int kBadType = 16324;
constexpr int kTooFewFields = 16325;
// The index of "RouteSearch" in the type table behind GetItemType; ReadImportedItem refuses it for
// layouts before 9.
constexpr int kRouteSearch = 9;
// Setting, rolling back and releasing must all use this one name, or the wrong savepoint or none
// would be ended.
constexpr const char* kSavepoint = "form_import";

// How one field of a row becomes a setting.
enum class Kind {
    kText,          // stored as the text
    kFlag,          // 1 when not empty, else not set
    kSeparator,     // the text, only when not empty
    kTyped,         // an integer text an integer, else the text
    kInteger,       // the leading decimal number, 0 for none
    kTime,          // a date and time as a time stamp, else not set
    kFolder,        // the folder of that name, when the user manages it
    kSize,          // 1-99, anything else 20
    kChoices,       // a count n, then n texts into the list
    kCurrent,       // "1" 1, "2" 2, else 0
    kDate,          // a date; an empty field sets nothing
    kDateOrCurrent, // a date and "Current" 0, or empty and "Current" 1
    kNumber,        // the number default
    kDecimal,       // typed, kept when it reads 0-2, else 0
    kFormula,       // "Operation" or "Sum" and its fields
};

// One column of a layout: the property to write and how its text is converted. A table of these is
// positional, so adding, dropping or moving an entry shifts the meaning of the fields after it.
struct Setting {
    const char* name;
    Kind kind;
};

// The fields of a row not read yet.
struct Cursor {
    // Held by reference, as are the strings Take points to, so the row must outlive the cursor and
    // stay unchanged while it is read.
    const HCsvRow& row;
    size_t next = 0;

    // Unsigned, so next must not exceed the row's size. Take stops at the end, and
    // ReadImportedItem starts at 3 only after it has checked for three fields.
    size_t Left() const { return row.size() - next; }
    // Null at the end of the row, which callers treat as "not given"; an empty field is a valid
    // pointer to an empty string.
    const std::string* Take() { return next < row.size() ? &row[next++] : nullptr; }
};

// Space and the control characters 9 to 13. Bytes of multi-byte characters fall outside both
// tests, so trimming cannot cut into such text.
bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The number of fields stays the same even when some become empty, because the readers go by
// position.
HCsvRow Trimmed(const HCsvRow& fields)
{
    HCsvRow trimmed;
    trimmed.reserve(fields.size());
    for (const std::string& field : fields) {
        size_t begin = 0;
        size_t end = field.size();
        while (begin < end && IsBlank(field[begin]))
            ++begin;
        while (end > begin && IsBlank(field[end - 1]))
            --end;
        trimmed.push_back(field.substr(begin, end - begin));
    }
    return trimmed;
}

// Tells whether nothing follows the first field, which itself is not looked at. A row of one field
// or none passes.
bool RestEmpty(const HCsvRow& fields)
{
    for (size_t i = 1; i < fields.size(); ++i)
        if (!fields[i].empty())
            return false;
    return true;
}

// Relies on HValue's own text conversion, so a text without a leading number gives 0 instead of an
// error.
int32_t IntegerOf(const std::string& text)
{
    return HValue().SetString(text.c_str()).GetInt();
}

// HValue's parser picks the tag from the text, so the result may be a number or still a text;
// callers that need a number test it with IsNumber.
HValue Typed(const std::string& text)
{
    HValue value;
    value.Parse(text.c_str(), static_cast<int>(text.size()));
    return value;
}

// An integer text stays an integer, a decimal number text becomes a real.
HValue TypedNumber(const std::string& text)
{
    HValue value = Typed(text);
    value.ConvertToDouble();
    return value;
}

// TypedNumber can hand back a value that is still text; this tells the two apart before a number
// default is stored.
bool IsNumber(const HValue& value)
{
    return value.GetTag() == HValue::kInteger || value.GetTag() == HValue::kReal;
}

// "12.000" and "12." read as "12"; other texts as they are.
std::string CutZeroDecimals(const std::string& text)
{
    // Texts with an exponent, a plus sign or letters, such as "1e3", are left alone.
    if (text.find_first_not_of("0123456789.-") != std::string::npos)
        return text;
    // Only zeros may follow the first point: "12.50" keeps its decimals because of the 5, and
    // "1.0.0" stays whole because of the second point.
    const size_t point = text.find('.');
    if (point == std::string::npos || text.find_first_not_of('0', point + 1) != std::string::npos)
        return text;
    return text.substr(0, point);
}

// The list is emptied first, so what the row adds is the whole content.
HVector* ValueList(HObject* owner, const char* name)
{
    auto* list = InterfaceOf<HVector>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
    list->RemoveAll();
    return list;
}

// Creates an object owned by owner and puts it at the end of list. Failure is thrown as 502, not
// returned as a row code, so callers can use the result without a null check.
HTarget* Append(HObject* list, HObject* owner)
{
    auto* object = InterfaceOf<HTarget>(CreateObjectByClassName("Object", owner));
    if (!object || !InterfaceOf<HCollection>(list)->AddTail(object))
        HTHROW(HServerException, kNotMade);
    return object;
}

// The form is looked up by its id each time instead of being kept as a pointer in the state; null
// means it is gone, which the row readers report as 502.
HTarget* FindImportedForm(uint32_t formID)
{
    return InterfaceOf<HTarget>(InterfaceOf<HCollection>(GetForms())->GetByID(formID));
}

// The form being filled; the readers have checked that it is there.
HTarget* FormBeingFilled(const HFormImportState& state)
{
    HTarget* form = FindImportedForm(state.formID);
    if (!form)
        HTHROW(HServerException, kNotMade);
    return form;
}

// An administrator may import into any folder, others only into one that ManagesFolder grants
// them.
bool ManagesFolderToImport(HObject* folder)
{
    return GetGeneralSystem()->IsAdmin() || ManagesFolder(folder);
}

// An unknown folder or one the user does not manage is no row error; the form is just left without
// that folder.
void PutIntoFolder(HTarget* form, const std::string& name)
{
    if (name.empty())
        return;
    auto* folders = InterfaceOf<HCollection>(GetFolders());
    for (HIterator* each = folders->GetIterator(); each->HasNext();) {
        HObject* folder = each->GetNext();
        const char* folderName = folder ? folder->GetProperty("Name")->GetText() : nullptr;
        // The comparison is exact, including upper and lower case.
        if (!folderName || name != folderName)
            continue;
        if (ManagesFolderToImport(folder))
            SetFormFolder(form, folder->GetID());
        // The first folder of the name decides. If the user does not manage it, a later folder of
        // the same name is not tried.
        return;
    }
}

// Turns an item id of the file into the id of the item made for it. Pairs are added as items are
// finished, so an id of the same or a later row gives 0.
uint32_t MappedItem(const HFormImportState& state, const std::string& text)
{
    return FindMappedItemID(static_cast<uint32_t>(IntegerOf(text)), state.itemIDs);
}

// A count n and n fields after it; 16325 when fewer are left.
int TakeCount(Cursor& cursor, const std::string& countText, size_t& count)
{
    const int32_t n = IntegerOf(countText);
    // With "3" in the count field and two fields left this is 16325. Once it passes, the caller
    // may take n fields without testing for null.
    if (n < 0 || static_cast<size_t>(n) > cursor.Left())
        return kTooFewFields;
    count = static_cast<size_t>(n);
    return 0;
}

// The formula kind and its fields: the terms of a sum, or an operation's
// operands (item ids of the file, kInteger) and constants (typed numbers,
// kNumber), each operand and constant set only when not empty.
int ReadFormula(HFormImportState& state, HObject* item, Cursor& cursor, const std::string& kindText)
{
    // The kind is compared without regard to case but stored as the file spells it. An empty kind
    // matches neither and fails the row.
    const bool sum = StrICmp(kindText.c_str(), "Sum") == 0;
    if (!sum && StrICmp(kindText.c_str(), "Operation") != 0)
        return kBadRow;
    item->SetProperty("CalcType", kindText.c_str());
    if (sum) {
        const std::string* countText = cursor.Take();
        size_t count = 0;
        // A row that ends right after "Sum" is accepted, and "SumTerms" is then not touched.
        if (!countText)
            return 0;
        if (const int code = TakeCount(cursor, *countText, count))
            return code;
        HVector* terms = ValueList(item, "SumTerms");
        // With pairs (5, 21) and (6, 22), the fields "2", "5", "9" give the terms 21 and 0: an
        // unknown id keeps its place as 0.
        for (size_t i = 0; i < count; ++i)
            terms->Add(IdValue(MappedItem(state, *cursor.Take())));
        return 0;
    }
    // An operation takes five fields in this order, filled or not. "5", "", "+", "", "1.5" sets
    // Operand1 to the new id of item 5, the operator, and Number2 to 1.5.
    const Setting operation[] = {{"Operand1", Kind::kInteger}, {"Number1", Kind::kNumber}, {"Operator", Kind::kText},
                                 {"Operand2", Kind::kInteger}, {"Number2", Kind::kNumber}};
    for (const Setting& setting : operation) {
        const std::string* field = cursor.Take();
        if (!field)
            break;
        // The operator is stored even when empty. An empty operand or constant stays unset, since
        // code that reads a formula tests for an empty operand to decide that the constant
        // applies.
        if (setting.kind == Kind::kText)
            item->SetProperty(setting.name, field->c_str());
        else if (field->empty())
            continue;
        else if (setting.kind == Kind::kInteger)
            item->SetProperty(setting.name, IdValue(MappedItem(state, *field)));
        else
            item->SetProperty(setting.name, TypedNumber(*field));
    }
    return 0;
}

// One field into the target by the setting; 0 or the row's code.
int ReadSetting(HFormImportState& state, HObject* target, Cursor& cursor, const Setting& setting,
                const std::string& field)
{
    const char* name = setting.name;
    switch (setting.kind) {
    case Kind::kText:
        // An empty field is written too, as an empty text; kSeparator differs in just this point.
        target->SetProperty(name, field.c_str());
        break;
    case Kind::kFlag:
        // The content does not matter, so a field "0" sets the flag as well; a flag that is off
        // must be an empty field.
        if (!field.empty())
            target->SetProperty(name, HValue().SetInt(1));
        break;
    case Kind::kSeparator:
        if (!field.empty())
            target->SetProperty(name, field.c_str());
        break;
    case Kind::kTyped:
        target->SetProperty(name, Typed(field));
        break;
    case Kind::kInteger:
        target->SetProperty(name, HValue().SetInt(IntegerOf(field)));
        break;
    case Kind::kTime: {
        HDateTime moment;
        int32_t seconds = 0;
        const HDate& d = moment.date;
        const HTime& t = moment.time;
        // A text that is no date and time, or one MakeTimeT cannot convert, leaves the property
        // unset without failing the row, unlike an item's default date.
        if (ParseDateTime(field.c_str(), moment) &&
            MakeTimeT(seconds, d.year, d.month, d.day, t.hour, t.minute, t.second) != 0)
            target->SetProperty(name, HValue().SetTimeStamp(seconds));
        break;
    }
    case Kind::kFolder:
        PutIntoFolder(InterfaceOf<HTarget>(target), field);
        break;
    case Kind::kSize: {
        const int32_t size = IntegerOf(field);
        // "45" gives 45, while "0", "120" and a text without a number give 20.
        target->SetProperty(name, HValue().SetInt(size >= 1 && size <= 99 ? size : 20));
        break;
    }
    case Kind::kChoices: {
        size_t count = 0;
        // The count is checked before the list is touched, and the choices are then taken through
        // the shared cursor, so the next setting starts right after the last choice.
        if (const int code = TakeCount(cursor, field, count))
            return code;
        HVector* choices = ValueList(target, name);
        for (size_t i = 0; i < count; ++i)
            choices->Add(HValue().SetString(cursor.Take()->c_str()));
        break;
    }
    case Kind::kCurrent:
        target->SetProperty(name, HValue().SetInt(field == "1" ? 1 : field == "2" ? 2 : 0));
        break;
    case Kind::kDate:
    case Kind::kDateOrCurrent: {
        if (field.empty()) {
            // These layouts have no field of their own for "Current": an empty default date stands
            // for the current date, and a given date switches "Current" off.
            if (setting.kind == Kind::kDateOrCurrent)
                target->SetProperty("Current", HValue().SetInt(1));
            break;
        }
        HDate date;
        // Checked before the property is set; the returned 10401 makes ReadImportedItem remove the
        // whole item.
        if (!ParseDate(field.c_str(), date))
            return kBadDate;
        target->SetProperty(name, HValue().SetDate(date));
        if (setting.kind == Kind::kDateOrCurrent)
            target->SetProperty("Current", HValue().SetInt(0));
        break;
    }
    case Kind::kNumber: {
        // The zeros are cut before parsing so that "12.000" is stored as the integer 12 and not as
        // a real. Text that is no number sets no default and is not an error.
        const HValue number = TypedNumber(CutZeroDecimals(field));
        if (IsNumber(number))
            target->SetProperty(name, number);
        break;
    }
    case Kind::kDecimal: {
        const HValue decimal = Typed(field);
        const int32_t places = decimal.GetInt();
        // "2" is kept and "3" becomes 0; the range is tested on the integer reading, while the
        // typed value is what gets stored.
        target->SetProperty(name, places >= 0 && places <= 2 ? decimal : HValue().SetInt(0));
        break;
    }
    case Kind::kFormula:
        // The formula has a variable number of fields, which ReadFormula takes from the same
        // cursor, so the settings after it in the table line up again.
        return ReadFormula(state, target, cursor, field);
    }
    return 0;
}

// The settings in order while the row has fields; 0 or the first code.
int ReadSettings(HFormImportState& state, HObject* target, Cursor& cursor, std::initializer_list<Setting> settings)
{
    for (const Setting& setting : settings) {
        const std::string* field = cursor.Take();
        // A short row is valid: the remaining settings stay unset. Fields beyond the table are not
        // read.
        if (!field)
            return 0;
        // Settings made before the failing field stay on the target; undoing them is left to
        // ReadImportedItem for an item and to the rollback for the form.
        if (const int code = ReadSetting(state, target, cursor, setting, *field))
            return code;
    }
    return 0;
}

// Settings shared by the tables of several item types, so that their names and conversions are the
// same wherever they occur.
constexpr Setting kComment{"Comment", Kind::kText};
constexpr Setting kNecessary{"Necessary", Kind::kFlag};
constexpr Setting kFollow{"Follow", Kind::kFlag};
constexpr Setting kSeparator{"Separator", Kind::kSeparator};
constexpr Setting kUnit{"Unit", Kind::kText};
constexpr Setting kPos{"Pos", Kind::kFlag};

// The fields of an item of the type after its id, name and type.
int ReadItemSettings(HFormImportState& state, HObject* item, Cursor& cursor, int type, int version)
{
    // Layouts 6 and 9 have a separate "Current" field before the default date; 4 and 5 express
    // both in one field.
    const bool withCurrent = version == 6 || version == 9;
    // The numbers are GetItemType's indexes: 0 String, 1 Text, 2 Date, 3 Boolean, 4 Radio, 5
    // Select, 6 File, 7 Number, 8 Calculation and, as the default, 9 RouteSearch. Reordering that
    // name table would read rows with the wrong settings.
    switch (type) {
    case 0:
        return ReadSettings(state, item, cursor,
                            {{"Size", Kind::kSize}, {"Default", Kind::kText}, kComment, kNecessary, kFollow,
                             kSeparator});
    case 1:
        return ReadSettings(state, item, cursor,
                            {{"Cols", Kind::kTyped}, {"Rows", Kind::kTyped}, {"Default", Kind::kText}, kComment,
                             kNecessary, kFollow, kSeparator});
    case 2:
        if (withCurrent)
            return ReadSettings(state, item, cursor,
                                {{"Current", Kind::kCurrent}, {"Default", Kind::kDate}, kComment, kNecessary, kFollow,
                                 kSeparator});
        return ReadSettings(state, item, cursor,
                            {{"Default", Kind::kDateOrCurrent}, kComment, kNecessary, kFollow, kSeparator});
    case 3:
        return ReadSettings(state, item, cursor, {{"Default", Kind::kFlag}, kComment, kFollow, kSeparator});
    case 4:
        return ReadSettings(state, item, cursor, {{"Items", Kind::kChoices}, kComment, kFollow, kSeparator});
    case 5:
        // The default choice of a select item is a field from layout 5 on. Reading it from a
        // version 4 row would take the comment as the default.
        if (version >= 5)
            return ReadSettings(state, item, cursor,
                                {{"Items", Kind::kChoices}, {"Default", Kind::kText}, kComment, kNecessary, kFollow,
                                 kSeparator});
        return ReadSettings(state, item, cursor, {{"Items", Kind::kChoices}, kComment, kNecessary, kFollow, kSeparator});
    case 6:
        return ReadSettings(state, item, cursor, {kComment, kNecessary, kFollow, kSeparator});
    case 7:
        return ReadSettings(state, item, cursor,
                            {{"Default", Kind::kNumber}, kUnit, kPos, kComment, {"Right", Kind::kFlag}, kNecessary,
                             kFollow, kSeparator});
    case 8:
        if (version < 5) {
            // Version 4 rows have no field for the decimals, so 0 is set here, the value
            // ReadSetting also falls back to.
            item->SetProperty("Decimal", HValue().SetInt(0));
            return ReadSettings(state, item, cursor,
                                {kUnit, kPos, kComment, {"CalcType", Kind::kFormula}, {"Right", Kind::kFlag},
                                 {"Hidden", Kind::kFlag}, kFollow, kSeparator});
        }
        return ReadSettings(state, item, cursor,
                            {kUnit, kPos, {"Decimal", Kind::kDecimal}, kComment, {"CalcType", Kind::kFormula},
                             {"Right", Kind::kFlag}, {"Hidden", Kind::kFlag}, kFollow, kSeparator});
    default:
        return ReadSettings(state, item, cursor,
                            {{"SearchType", Kind::kTyped}, kUnit, kPos, kComment, kNecessary, kFollow, kSeparator});
    }
}

// The form row: the name first (10204 when empty), then the layout's fields.
int ReadFormRow(HFormImportState& state, const HCsvRow& fields, bool withDetail)
{
    HTarget* form = FormBeingFilled(state);
    // The name is only tested here; the cursor starts at field 0 again and stores it through the
    // table.
    if (fields.empty() || fields[0].empty())
        return kMissingValue;
    Cursor cursor{fields};
    // Layouts from 5 on have "Detail" as an extra fourth field. Version 4 has the seven fields
    // below, the same number by which DetectLayout recognises such a row.
    if (withDetail)
        return ReadSettings(state, form, cursor,
                            {{"Name", Kind::kText}, {"Folder", Kind::kFolder}, {"Explain", Kind::kText},
                             {"Detail", Kind::kText}, {"MakeUID", Kind::kInteger}, {"MakeTime", Kind::kTime},
                             {"RenewUID", Kind::kInteger}, {"TimeStamp", Kind::kTime}});
    return ReadSettings(state, form, cursor,
                        {{"Name", Kind::kText}, {"Folder", Kind::kFolder}, {"Explain", Kind::kText},
                         {"MakeUID", Kind::kInteger}, {"MakeTime", Kind::kTime}, {"RenewUID", Kind::kInteger},
                         {"TimeStamp", Kind::kTime}});
}

// Row 3 of the layouts from 5 on. None of its fields is required, so an empty row is accepted.
int ReadSubjectRow(HFormImportState& state, const HCsvRow& fields)
{
    Cursor cursor{fields};
    return ReadSettings(state, FormBeingFilled(state), cursor,
                        {{"SubjectDefault", Kind::kText}, {"SubjectComment", Kind::kText},
                         {"SubjectNecessary", Kind::kFlag}});
}

// A new step of the form's route with its name, rule and an empty
// "Members".
HTarget* AppendStep(HTarget* form, const std::string& name, int32_t parallelType, bool decision)
{
    HTarget* step = Append(GetTitles(form, "List"), form);
    step->SetProperty("Name", name.c_str());
    step->SetProperty("Decision", HValue().SetInt(decision ? 1 : 0));
    step->SetProperty("ParallelType", HValue().SetInt(parallelType));
    // Made even for a step without handlers, because AddHandler fetches "Members" and appends to
    // it directly.
    GetChildObject(step, "Members", IFACE_COLLECTION, "List");
    return step;
}

// A default handler field: 0 (omitted) or an existing user becomes a
// member; whether it was an existing user.
bool AddHandler(HTarget* step, const std::string& field)
{
    // Empty fields, negative ids and ids of users that do not exist here add no member and do not
    // fail the row.
    if (field.empty())
        return false;
    const int32_t id = IntegerOf(field);
    if (id < 0 || (id != 0 && !SystemCollectionHolds("Users", static_cast<uint32_t>(id))))
        return false;
    Append(step->GetObject("Members"), step)->SetProperty("Default", HValue().SetInt(id));
    // The omitted handler 0 gets a member but does not count as a user, which matters for
    // "ForceUseDefault" in ReadRouteStep.
    return id != 0;
}

// The step's rule from the file's code: ParallelType and whether it is the
// decision step.
std::pair<int32_t, bool> RuleOf(HFormImportState& state, const std::string& codeText, int version)
{
    // The codes are those of FormExportParallelType, turned back. An empty field becomes -1 and so
    // takes the default path.
    const int32_t code = codeText.empty() ? -1 : IntegerOf(codeText);
    switch (code) {
    case 1:
        return {1, false};
    case 2:
        // Just one step can be the decision step: the first code 2 gives {0, true}, a later one
        // {0, false}.
        return {0, !state.decisionSeen};
    case 3:
        return {4, false};
    case 4:
        // Code 4 means ParallelType 2 in layout 9 alone; in 5 and 6 it is handled like an unknown
        // code.
        if (version == 9)
            return {2, false};
        break;
    default:
        break;
    }
    // Code 0 and unknown codes depend on the position: a step before the decision gets
    // ParallelType 0, one after it gets 4.
    return {state.decisionSeen ? 4 : 0, false};
}

int ReadRouteStep(HFormImportState& state, const HCsvRow& fields, int version)
{
    HTarget* form = FormBeingFilled(state);
    if (fields.empty() || fields[0].empty())
        return kMissingValue;
    static const std::string kNone;
    const auto [parallelType, decision] = RuleOf(state, fields.size() > 1 ? fields[1] : kNone, version);
    size_t handlers = 2;
    int32_t force = 0;
    if (version == 9) {
        const std::string* forceText = fields.size() > 2 ? &fields[2] : nullptr;
        // The field must be exactly "0" or "1". The test comes before AppendStep so that a refused
        // row leaves no step behind.
        if (!forceText || (*forceText != "0" && *forceText != "1"))
            return kBadRow;
        force = *forceText == "1" ? 1 : 0;
        handlers = 3;
    }
    HTarget* step = AppendStep(form, fields[0], parallelType, decision);
    // Set after RuleOf has read it, and never cleared again, so the steps that follow are seen as
    // coming after the decision.
    state.decisionSeen = state.decisionSeen || decision;
    bool existing = false;
    for (size_t i = handlers; i < fields.size(); ++i)
        existing = AddHandler(step, fields[i]) || existing;
    // Forcing the default handlers makes sense only with a real one, so the flag is stored as 0
    // when no handler field named an existing user.
    if (version == 9)
        step->SetProperty("ForceUseDefault", HValue().SetInt(existing ? force : 0));
    return 0;
}

// Version 4's route: pairs of a step name and one default handler; the
// last step decides.
int ReadRouteRowV4(HFormImportState& state, const HCsvRow& fields)
{
    HTarget* form = FormBeingFilled(state);
    HTarget* last = nullptr;
    // "A", "3", "", "4", "B", "5" makes the steps A with handler 3 and B with handler 5; a pair
    // without a name is skipped together with its handler.
    for (size_t i = 0; i < fields.size(); i += 2) {
        if (fields[i].empty())
            continue;
        last = AppendStep(form, fields[i], 0, false);
        if (i + 1 < fields.size())
            AddHandler(last, fields[i + 1]);
    }
    // The last step is known only after the loop, so all are added without a decision and this one
    // is changed. A row without names gives a form with no steps.
    if (last) {
        last->SetProperty("Decision", HValue().SetInt(1));
        state.decisionSeen = true;
    }
    return 0;
}

// The rest of the row must be empty, so a step that happens to be named "[Items]" but has a rule
// code is still read as a step.
bool IsItemsMarker(const HCsvRow& fields)
{
    return !fields.empty() && fields[0] == FormExportItemsLabel() && RestEmpty(fields);
}

// Versions 5 to 9 after the header: form, subject, route, marker, items.
int ReadFormRowsFrom5(HFormImportState& state, const HCsvRow& fields, int version)
{
    // Rows 2 and 3 are fixed by position; after them come route steps in any number, until the
    // marker switches to items for the rest of the file.
    if (state.row == 2)
        return ReadFormRow(state, fields, true);
    if (state.row == 3)
        return ReadSubjectRow(state, fields);
    if (state.itemsMarkerSeen)
        return ReadImportedItem(state, version, fields, state.formID);
    if (IsItemsMarker(fields)) {
        state.itemsMarkerSeen = true;
        return 0;
    }
    return ReadRouteStep(state, fields, version);
}

// The first row: the layout from the header, or a version-4 form row.
int DetectLayout(HFormImportState& state, const HCsvRow& fields)
{
    // The header is compared as it stands in the file; trimming applies to the form row and to the
    // test for further fields.
    const std::string first = fields.empty() ? std::string() : fields[0];
    const HCsvRow trimmed = Trimmed(fields);
    if (first == FormExportVer()) {
        state.version = 9;
    } else if (first == "Tarvex QV WorkFlow") {
        state.version = 5;
    } else if (first.find("Tarvex Quaden WorkFlow 6") != std::string::npos) {
        const size_t point = first.find('.');
        // What follows the first point must be exactly "5": "6.5" gives layout 6, while "6", "6.0"
        // and "6.51" give layout 5.
        state.version = point != std::string::npos && first.compare(point + 1, std::string::npos, "5") == 0 ? 6 : 5;
    } else if (fields.size() == 7) {
        state.version = 4;
        return ReadFormRowsV4(state, trimmed);
    } else {
        return kBadRow;
    }
    // A header with more in it names an older file whose rows follow: the
    // header is passed over and the next row is the form row.
    if (!RestEmpty(trimmed)) {
        state.version = 4;
        // The counter restarts so that the next row is row 1 again. It passes through this
        // detection once more and must therefore have the seven fields of a version 4 form row.
        state.row = 0;
    }
    return 0;
}

// A failed rollback throws its own exception, which replaces the one that led here.
void RollBack(HSQLiteDatabase& store)
{
    if (!store.RollBackToSavepoint(kSavepoint))
        HTHROW(HDatabaseException, HFileException::genericException);
}

// True only for a name with at least one character; a form that never got a form row has none.
bool HasName(HObject* form)
{
    const char* name = form->GetProperty("Name")->GetText();
    return name && *name;
}

} // namespace

HTarget* BeginFormImport(HFormImportState& state)
{
    // Everything is reset, including the id pairs, so references cannot reach items of an earlier
    // import.
    state = HFormImportState();
    HTarget* form = Append(GetForms(), GetForms());
    state.formID = form->GetID();
    return form;
}

int ImportFormRow(HFormImportState& state, const HCsvRow& fields)
{
    // Counted before the row is read, so the first row is 1 and the readers can compare with fixed
    // row numbers.
    ++state.row;
    if (state.row == 1)
        return DetectLayout(state, fields);
    const HCsvRow trimmed = Trimmed(fields);
    switch (state.version) {
    case 9:
        return ReadFormRowsV9(state, trimmed);
    case 5:
    case 6:
        return ReadFormRowsV5(state, trimmed);
    case 4:
        return ReadFormRowsV4(state, trimmed);
    default:
        // Reached when the first row matched no layout: the version stays 0 and the rows after it
        // fail with 16323 as well.
        return kBadRow;
    }
}

int ReadFormRowsV4(HFormImportState& state, const HCsvRow& fields)
{
    if (!FindImportedForm(state.formID))
        return kNotMade;
    if (state.row == 1)
        return ReadFormRow(state, fields, false);
    // This layout holds the whole route in row 2 and has no items marker, so items start at row 3.
    if (state.row == 2)
        return ReadRouteRowV4(state, fields);
    return ReadImportedItem(state, 4, fields, state.formID);
}

int ReadFormRowsV5(HFormImportState& state, const HCsvRow& fields)
{
    if (!FindImportedForm(state.formID))
        return kNotMade;
    // Layouts 5 and 6 share the row order and differ only in the date items.
    return ReadFormRowsFrom5(state, fields, state.version == 6 ? 6 : 5);
}

int ReadFormRowsV9(HFormImportState& state, const HCsvRow& fields)
{
    if (!FindImportedForm(state.formID))
        return kNotMade;
    return ReadFormRowsFrom5(state, fields, 9);
}

int ReadImportedItem(HFormImportState& state, int version, const HCsvRow& fields, uint32_t formID)
{
    HTarget* form = FindImportedForm(formID);
    if (!form)
        return kNotMade;
    if (fields.size() < 3)
        return kBadRow;
    // An id of 0 or an empty field means the item cannot be referred to; it is still imported.
    const uint32_t fileID = fields[0].empty() ? 0 : static_cast<uint32_t>(IntegerOf(fields[0]));
    if (fields[1].empty())
        return kMissingValue;
    // The type is checked before the item is appended, so an unknown one leaves nothing to take
    // back.
    const int type = GetItemType(fields[2].c_str());
    if (type < 0 || (type == kRouteSearch && version < 9))
        return kBadType;
    HObject* items = GetChildObject(form, "Items", IFACE_COLLECTION, "List");
    HTarget* item = Append(items, form);
    item->SetProperty("Name", fields[1].c_str());
    item->SetProperty("Type", fields[2].c_str());
    // The id, name and type are already used; the type's own settings start at the fourth field.
    Cursor cursor{fields, 3};
    if (const int code = ReadItemSettings(state, item, cursor, type, version)) {
        // Some settings may already be stored, so the whole item goes, and its file id is not
        // paired either.
        InterfaceOf<HCollection>(items)->RemoveByID(item->GetID());
        return code;
    }
    // Paired only now, so that an item never refers to itself.
    if (fileID != 0)
        state.itemIDs.emplace_back(fileID, item->GetID());
    return 0;
}

HTarget* ImportWorkFlowForm(const char* path, const char* encoding, std::vector<HCsvRowFailure>& failures)
{
    // The refusals come before the savepoint and before failures is cleared, so they leave both
    // the store and the caller's list as they were.
    RequireWorkFlowLogin();
    if (!GetGeneralSystem()->GetObject("WorkFlow"))
        HTHROW(HServerException, kNotFound);
    RequireWorkFlowManager();
    auto* store = dynamic_cast<HSQLiteDatabase*>(GetRoot()->GetStore());
    if (!store)
        HTHROW(HServerException, kNotFound);
    failures.clear();
    HFormImportState state;
    int32_t rows = 0;
    // Must come before BeginFormImport, which already appends the new form to the store.
    store->SetSavepoint(kSavepoint);
    try {
        BeginFormImport(state);
        failures = ImportCsvRows(path, encoding, false, [&](const HCsvRow& row) {
            ++rows;
            return ImportFormRow(state, row);
        });
        // Catches a file that ended before its form row, for instance an empty one. It is reported
        // under the row after the last: 3 rows read give row 4.
        if (failures.empty() && !HasName(FormBeingFilled(state)))
            failures.push_back({rows + 1, kMissingValue});
    } catch (...) {
        RollBack(*store);
        throw;
    }
    // Outside the try block, so that the exception thrown here does not roll back a second time.
    // The caller finds the failed rows in failures.
    if (!failures.empty()) {
        RollBack(*store);
        HTHROW(HWorkFlowException, kBadRow);
    }
    if (!store->ReleaseSavepoint(kSavepoint))
        HTHROW(HDatabaseException, HFileException::genericException);
    // Looked up again by id after the savepoint is released.
    return FormBeingFilled(state);
}
