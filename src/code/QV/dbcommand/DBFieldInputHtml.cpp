// The record entry form's input per field type (see DBFieldInputHtml.h).
// Fixed markup is written as it stands; whatever comes from a field's
// settings, a record or the request goes through PutAttribute,
// PutValueAttribute, PutOption or PutHtmlEscaped.
#include "QV/dbcommand/DBFieldInputHtml.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "QV/server/HBrowserDetection.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/DBNumbering.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/viewers/DBFileValueOutput.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/HtmlOutput.h"
#include "script/ScriptNames.h"
#include "script/ScriptOutput.h"
#include "script/TextEscapes.h"

namespace {

// Key code 13 is Enter. Returning false cancels the key press, so Enter in a one-line input does
// not submit the whole form.
constexpr const char* kNoEnter = "return event.keyCode != 13;";

std::string ParameterText(const char* name)
{
    return RequestParameterText(name);
}

int32_t ParameterInt(const char* name)
{
    return GetRequestArgs().GetValue(name).GetInt();
}

// A property that is missing reads as the shared null value, so callers can chain GetInt or
// IsEmpty without a null check.
const HValue& Setting(HDBField& field, const char* name)
{
    const HValue* value = field.GetProperty(name);
    return value ? *value : HValue::GetNullValue();
}

// A setting that is missing, empty or 0 counts as off. Where presence alone matters, as for the
// units of a time span, the code tests IsEmpty itself.
bool IsSet(HDBField& field, const char* name)
{
    const HValue& value = Setting(field, name);
    return !value.IsEmpty() && value.GetInt() != 0;
}

bool IsSet(HDBField* field, const char* name)
{
    return IsSet(*field, name);
}

// Reads a property of the record object by name and needs a record that is not null. RecordValue
// below reads a field's value by field id and accepts null.
const HValue& RecordProperty(HObject* record, const char* name)
{
    const HValue* value = record->GetProperty(name);
    return value ? *value : HValue::GetNullValue();
}

// GetString may answer null, and building a std::string from null is undefined, so null becomes
// the empty text.
std::string Text(const HValue& value)
{
    const char* text = value.GetString();
    return text ? text : "";
}

std::string Text(const HBasicString<>& value)
{
    const char* text = value.GetText();
    return text ? text : "";
}

// A null record, an object without the HRecord interface and a field without a value all give the
// null value, so the writers need no separate path for them.
const HValue& RecordValue(HObject* record, uint32_t fid)
{
    HRecord* values = record ? InterfaceOf<HRecord>(record) : nullptr;
    const HValue* value = values ? values->GetValue(fid) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

// A missing list or one of another kind gives no items, so a choice field without options writes
// no choices instead of failing.
std::vector<std::string> ListTexts(HObject* owner, const char* name)
{
    std::vector<std::string> items;
    HVector* list = owner ? InterfaceOf<HVector>(owner->GetObject(name)) : nullptr;
    if (!list)
        return items;
    for (int32_t i = 0, count = list->GetCount(); i < count; ++i)
        items.push_back(Text(*list->GetAt(i)));
    return items;
}

// Writes the text as it is. Callers pass fixed markup and numbers; text from settings, records or
// the request goes through WriteEscaped or the Put functions.
void Write(const std::string& text)
{
    WriteOutput(text.c_str(), static_cast<int>(text.size()));
}

void WriteEscaped(const std::string& text)
{
    PutHtmlEscaped(text.c_str(), true, false, static_cast<int>(text.size()));
}

std::string Number(unsigned long n)
{
    return std::to_string(n);
}

// What counts is that "DR" has a value, not which number it is.
bool DraftRequested()
{
    return !GetRequestArgs().GetValue("DR").IsEmpty();
}

// Uses the time of the request instead of reading the clock, so that a date and a time taken in
// two calls belong to the same moment, even around midnight. The result is in the server's local
// time zone.
struct tm RequestLocalTime()
{
    const time_t seconds = GetGeneralSystem()->GetRequestTime();
    struct tm local {};
    localtime_r(&seconds, &local);
    return local;
}

HDate RequestDate()
{
    const struct tm local = RequestLocalTime();
    HDate date = HDate::None();
    // The C library counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become
    // January 2024.
    date.Set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return date;
}

HTime RequestTime()
{
    const struct tm local = RequestLocalTime();
    HTime time = HTime::None();
    time.Set(local.tm_hour, local.tm_min, local.tm_sec, 0);
    return time;
}

// The plain text input of String and Image fields, also the first input of
// a URL field.
void WriteTextInput(HDBField& field, const std::string& fid, const HValue& value)
{
    PutInputStart(kInputText);
    // The input is named by the bare field id, so the posted value comes back under that number.
    // The page's scripts find the element by "vn_fld" and the id, for example vn_fld7.
    PutNumberAttribute("name", static_cast<long>(field.GetID()));
    Write(" id=\"vn_fld" + fid + "\"");
    PutAttribute("onKeyPress", kNoEnter);
    PutNumberAttribute("size", Setting(field, "Size").GetInt());
    PutNumberAttribute("maxlength", Setting(field, "MaxLength").GetInt());
    PutValueAttribute(Text(value).c_str());
    Write(">");
}

void WriteTextArea(HDBField& field, const std::string& fid, HObject* record, int32_t mode, const HValue& value)
{
    Write("<textarea name=" + fid + " id=vn_editor" + fid);
    PutNumberAttribute("cols", Setting(field, "Cols").GetInt());
    PutNumberAttribute("rows", Setting(field, "Rows").GetInt());
    Write(" wrap=virtual>");
    // A rich text keeps its markup in the record's hidden value, which the
    // editor loads itself; the plain value is then left out.
    bool leaveOut = IsSet(field, "RichEdit") && record && !(mode == kInputReuse && IsSet(field, "NotReuse")) &&
                    !GetHiddenValue(record, field.GetID()).IsEmpty();
    // A "DisableHtmlMsg" setting other than 0 puts the plain text back, although a hidden rich
    // value exists. A reused record whose field has "NotReuse" does not get this far, because the
    // old record's rich text must not count for it.
    if (leaveOut) {
        HObject* config = GetGeneralSystem()->GetObject("Config");
        const HValue* disabled = config ? config->GetProperty("DisableHtmlMsg") : nullptr;
        if (disabled && !disabled->IsEmpty() && disabled->GetInt() != 0)
            leaveOut = false;
    }
    if (!leaveOut)
        WriteEscaped(Text(value));
    Write("</textarea>");
}

void WriteNumberInput(HDBField& field, const std::string& fid, const HValue& value)
{
    // "UnitPos" puts the unit before the input, otherwise it follows. The two tests on this flag
    // exclude each other, so the unit is written once.
    const bool unitFirst = IsSet(field, "UnitPos");
    const std::string unit = Text(Setting(field, "Unit"));
    if (unitFirst)
        WriteEscaped(unit);
    PutInputStart(kInputText);
    PutNumberAttribute("name", static_cast<long>(field.GetID()));
    Write(" id=\"vn_fld" + fid + "\"");
    PutAttribute("onKeyPress", kNoEnter);
    PutAttribute("size", "20");
    const int32_t decimals = Setting(field, "Decimal").GetInt();
    // A field with decimals may take 16 characters instead of 15, so the decimal point does not
    // cost a digit.
    PutAttribute("maxlength", decimals >= 1 ? "16" : "15");
    HBasicString<> formatted;
    // The value is shown with the field's number of decimals, not in the form in which it is
    // stored.
    FormatNumberValue(value, decimals, formatted);
    PutValueAttribute(formatted.GetText());
    Write(">");
    if (!unitFirst)
        WriteEscaped(unit);
}

void WriteURLInput(HDBField& field, const std::string& fid, HObject* record, int32_t mode, const HValue& value)
{
    // Without "Alias" this is a plain text input. With it a second input follows, named by the
    // field id and "_Alias", for the text shown in place of the address.
    if (!IsSet(field, "Alias")) {
        WriteTextInput(field, fid, value);
        return;
    }
    // The inline edit form puts a label above each of the two inputs; the other forms separate
    // them by a line break.
    const bool inlineForm = StrICmp(ParameterText("Page").c_str(), "AjaxDBInlineEditForm") == 0;
    auto label = [](const char* text) {
        PutTagStart("div");
        PutAttribute("class", "inlineEditFormLabel");
        Write(">");
        Write(text);
        Write("</div>");
    };
    if (inlineForm)
        label("URL");
    WriteTextInput(field, fid, value);
    if (inlineForm)
        label("リンク名");
    else
        Write("<br>");
    Write("<input type=text name=\"" + fid + "_Alias\"");
    PutAttribute("onKeyPress", kNoEnter);
    PutNumberAttribute("size", Setting(field, "Size").GetInt());
    PutNumberAttribute("maxlength", Setting(field, "MaxLength").GetInt());
    // The alias of a stored record is kept as the field's hidden value. A new record, or a reused
    // one whose field has "NotReuse", starts with the default alias instead.
    const bool useDefault = !record || (mode == kInputReuse && IsSet(field, "NotReuse"));
    PutValueAttribute(Text(useDefault ? Setting(field, "DefaultAlias") : GetHiddenValue(record, field.GetID())).c_str());
    Write("> ");
}

void WriteBooleanInput(HDBField& field, const std::string& fid, const HValue& value)
{
    PutInputStart(kInputCheckbox);
    PutNumberAttribute("name", static_cast<long>(field.GetID()));
    PutAttribute("id", ("vn_check" + fid).c_str());
    // The posted value is the fixed "1". A browser sends nothing for a box that is not checked, so
    // the value attribute cannot carry the state; PutChecked does.
    PutAttribute("value", "1");
    PutChecked(value.GetInt() != 0);
    Write(">");
}

// The wrapper, input and label of one radio button or check box of a list.
void WriteListChoice(HDBField& field, int type, const std::string& name, const std::string& id,
                     const std::string& item, bool checked)
{
    // Chooses both the opening and the closing tag of the wrapper, so the two must keep using the
    // same flag. Vertical lists get one block per choice, others flow in the line without breaking
    // inside a choice.
    const bool vertical = IsSet(field, "VerticalDirection");
    Write(vertical ? "<div class=\"nobr\">" : "<nobr class=\"inlineblockNobr\">");
    PutInputStart(type);
    PutAttribute("name", name.c_str());
    PutAttribute("id", id.c_str());
    PutValueAttribute(item.c_str());
    PutChecked(checked);
    Write(">");
    // The label's target must equal the input's id written above, or a click on the text would no
    // longer toggle the choice.
    Write("<label for=\"");
    WriteEscaped(id);
    Write("\" onMouseOver=\"vn_labelOver(this)\" onMouseOut=\"vn_labelOut(this)\">");
    WriteEscaped(item);
    Write("</label>");
    Write(vertical ? "</div>" : "</nobr>\n");
}

void WriteRadioInput(HDBField& field, const std::string& fid, const HValue& value)
{
    const std::string shown = Text(value);
    // All buttons share the field id as name, which lets the browser allow just one of them. The
    // ids count from 1: field 7 with two options gives vn_radio7-1 and vn_radio7-2.
    long n = 0;
    for (const std::string& item : ListTexts(&field, "Options")) {
        ++n;
        WriteListChoice(field, kInputRadio, fid, "vn_radio" + fid + "-" + std::to_string(n), item, shown == item);
    }
}

void WriteCheckBoxListInput(HDBField& field, const std::string& fid, const HValue& value)
{
    // An integer other than 0 means every option is checked; it comes from the "DefaultCheckAll"
    // setting that ChooseShownValue picks for new records. Otherwise the value is a text with the
    // checked options separated by commas.
    const bool all = value.GetTag() == HValue::kInteger && value.GetInt() != 0;
    std::vector<std::string> shown;
    if (!all) {
        const std::string text = Text(value);
        size_t start = 0;
        // Splits at the commas. "a,b" gives "a" and "b", and "a," gives "a" and an empty part,
        // because a start equal to the length is still allowed. The empty text gives no parts at
        // all.
        while (start <= text.size() && !text.empty()) {
            const size_t comma = text.find(',', start);
            shown.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    long n = 0;
    for (const std::string& item : ListTexts(&field, "Options")) {
        ++n;
        // Each box has its own name, the field id and the option's position, for example 7-2. The
        // position therefore ties a posted box to its option, and the order of "Options" matters.
        const std::string number = fid + "-" + std::to_string(n);
        bool checked = all;
        for (const std::string& one : shown)
            checked = checked || one == item;
        WriteListChoice(field, kInputCheckbox, number, "vn_checkbox" + number, item, checked);
    }
}

void WriteSelectInput(HDBField& field, const std::string& fid, const HValue& value)
{
    Write("<select name=" + fid + " id=\"vn_fld" + fid + "\">\n");
    const std::string shown = Text(value);
    // The current value goes first, as a select box with no option marked shows its first one. It
    // stays there even when it is no longer among the options, and it appears a second time if it
    // still is. Without a value the blank choice "--" comes first.
    if (!shown.empty())
        PutOption(shown.c_str(), shown.c_str(), false);
    PutOption("", "--", false);
    for (const std::string& item : ListTexts(&field, "Options"))
        PutOption(item.c_str(), item.c_str(), false);
    Write("</select>");
}

HObject* SystemMember(const char* list, uint32_t id)
{
    HObject* members = GetGeneralSystem()->GetObject(list);
    HCollection* collection = members ? InterfaceOf<HCollection>(members) : nullptr;
    // Id 0 stands for no member and gives null, as does a missing list.
    return collection && id ? collection->GetByID(id) : nullptr;
}

std::string PropertyText(HObject* object, const char* name)
{
    // A null object gives the empty text, so callers can pass the result of a lookup without
    // testing it.
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? Text(*value) : std::string();
}

// A user as the combo box lists one: the name as value and label, the
// reading for the search, and the category where one is given.
void WriteUserOption(HObject* user, const char* category)
{
    const std::string name = PropertyText(user, "Name");
    const std::string yomi = PropertyText(user, "Yomi");
    // Without a category both the attribute's name and its value are passed as null.
    PutOptionWithAttributes(name.c_str(), name.c_str(), false, "data-tx-combobox-yomi", yomi.c_str(),
                            category ? "data-tx-combobox-category" : nullptr, category);
}

void WriteUserInput(HDBField& field, const std::string& fid, HObject* record, int32_t mode, const HValue& value)
{
    Write("<select class=\"combobox\" name=" + fid + " id=\"vn_fld" + fid + "\">\n");
    HObject* login = GetGeneralSystem()->GetLoginUser();
    const bool valid = IsUpToDate(&field);
    const bool reuseFresh = mode == kInputReuse && IsSet(&field, "NotReuse");
    // Puts the current value first, so the box shows it. A stored record's value is text and is
    // written as it stands, even if no such user exists any more. For a new record the value is a
    // default: 12 means the user with id 12, "login" the logged-in user, and any other text is
    // shown as it is.
    if (!value.IsEmpty()) {
        const std::string text = Text(value);
        if (record && !reuseFresh) {
            PutOptionWithAttributes(text.c_str(), text.c_str(), false, "data-tx-combobox-category", "default", nullptr,
                                    nullptr);
        } else if (value.GetTag() == HValue::kInteger && value.GetInt() >= 1 && !DraftRequested()) {
            if (HObject* user = valid ? SystemMember("Users", value.GetDWord()) : nullptr)
                WriteUserOption(user, "default");
        } else if (text == "login") {
            // The default "login" yields nothing when the field does not admit the logged-in user,
            // so the box then starts with the blank choice.
            if (valid && login && IsUserInUserField(&field, login))
                WriteUserOption(login, "default");
        } else {
            PutOptionWithAttributes(text.c_str(), text.c_str(), false, "data-tx-combobox-category", "default", nullptr,
                                    nullptr);
        }
    }
    PutOption("", "--", false);
    if (valid) {
        // The logged-in user comes before the listed ones and is left out of the single users
        // below, to avoid a second entry. Members of a group are listed in full, so the same user
        // may appear again there.
        if (login && IsUserInUserField(&field, login))
            WriteUserOption(login, nullptr);
        // Tells that the last thing written was a group, so that a single user after it is set
        // apart by a line. User 5, group 20 and user 6 give user 5, the group's heading, its
        // members, the line and user 6.
        bool afterGroup = false;
        HVector* ids = InterfaceOf<HVector>(field.GetObject("UIDs"));
        for (int32_t i = 0, count = ids ? ids->GetCount() : 0; i < count; ++i) {
            const uint32_t id = ids->GetAt(i)->GetDWord();
            // An id is looked up among the users first and among the groups only when no user has
            // it.
            if (HObject* user = SystemMember("Users", id)) {
                if (user == login)
                    continue;
                if (afterGroup)
                    PutOption("", "--------", false);
                WriteUserOption(user, nullptr);
                afterGroup = false;
                continue;
            }
            HObject* group = SystemMember("Groups", id);
            auto* target = group ? InterfaceOf<HTarget>(group) : nullptr;
            const std::vector<HObject*> members = MembersOf(target ? target->GetRelation("Users") : nullptr);
            // An unknown or empty group writes no heading and leaves afterGroup as it was.
            if (members.empty())
                continue;
            const std::string groupName = PropertyText(group, "Name");
            // The heading has an empty value, so choosing it posts no user. HTML lets an option
            // end without a closing tag where the next one starts.
            Write("<option value=\"\">--(");
            WriteEscaped(groupName);
            Write(")\n");
            for (HObject* member : members)
                WriteUserOption(member, groupName.c_str());
            afterGroup = true;
        }
    }
    const bool taskWorker = field.GetRelation("TaskRoot") != nullptr;
    HObject* creator = record ? SystemMember("Users", RecordProperty(record, "UID").GetDWord()) : nullptr;
    // A field with a "TaskRoot" relation also offers the record's creator, even one whom the field
    // does not list. The label adds the caption in brackets while the value stays the bare name. A
    // reused record has no creator to offer yet.
    if (taskWorker && record && mode != kInputReuse && creator) {
        PutOption("", "--", false);
        const std::string name = PropertyText(creator, "Name");
        const std::string caption = ParameterText("RegisterCaption");
        const std::string label = name + "(" + caption + ")";
        PutOptionWithAttributes(name.c_str(), label.c_str(), false, "data-tx-combobox-yomi",
                                PropertyText(creator, "Yomi").c_str(), "data-tx-combobox-category", caption.c_str());
    }
    Write("</select>");
    // The button that enters the logged-in user is written for those who may be chosen above: a
    // user the field admits, or the creator of the record.
    if (taskWorker && login && (IsUserInUserField(&field, login) || (creator && creator == login))) {
        // The name ends up in a script string inside an HTML attribute, so it is escaped twice.
        // The browser undoes the attribute first and then the string, hence the script escape
        // comes first here and PutAttribute adds the other.
        HBasicString<> name(PropertyText(login, "Name").c_str());
        EscapeJavaScriptString(name);
        PutTagStart("input");
        PutAttribute("class", "vr_stdButton");
        PutAttribute("type", "button");
        PutValueAttribute(ParameterText("MySelfCaption").c_str());
        PutAttribute("onClick", ("setWorkerSelf('" + fid + "', '" + std::string(name.GetText()) + "');").c_str());
        Write(">");
    }
}

// The draft record's files of the field that the form marked for removal.
bool MarkedForRemoval(HObject* draftRecord, const std::string& fid, uint32_t fileID)
{
    // The draft keeps the marked file ids in a list named by the field, for example "Delete_7".
    // Without a draft or such a list nothing is marked.
    HObject* list = draftRecord ? draftRecord->GetObject(("Delete_" + fid).c_str()) : nullptr;
    HVector* ids = list ? InterfaceOf<HVector>(list) : nullptr;
    return ids && ids->Contains(HValue().SetInt(static_cast<int32_t>(fileID)));
}

void WriteFileInput(HDBField& field, const std::string& fid, HObject* record, int32_t mode)
{
    // Files are listed for a stored record in edit mode. In the other modes, and for a field
    // without files, this writes nothing.
    HCollection* items = mode == kInputEdit && record ? GetFileItems(record, field.GetID(), false) : nullptr;
    if (!items)
        return;
    const uint32_t did = GetDatabaseIDOf(&field);
    const int32_t number = RecordProperty(record, "RNumber").GetInt();
    // The files come from the stored record; the draft adds just the check marks the user had
    // already set, so that they survive when the form is shown again.
    HObject* draft = DraftRequested() ? GetGeneralSystem()->GetDraftObject(false) : nullptr;
    HObject* draftRecord = draft ? draft->GetObject("Record") : nullptr;
    for (HIterator* walk = items->GetIterator(); walk && walk->HasNext();) {
        HObject* item = walk->GetNext();
        if (!item)
            continue;
        const uint32_t fileID = item->GetID();
        const std::string file = std::to_string(fileID);
        const std::string name = PropertyText(item, "FileName");
        PutTagStart("input");
        PutAttribute("type", "hidden");
        // Names join the field id and the file id, so several files of one field stay apart in the
        // post: field 7 and file 3 give 7_NAME_3 and 7_DELETE_3.
        PutAttribute("name", (fid + "_NAME_" + file).c_str());
        PutValueAttribute(name.c_str());
        Write(">");
        const std::string form = fid + "_" + std::to_string(number) + "_" + file + "_form";
        PutFileLink(did, static_cast<uint32_t>(number), field.GetID(), fileID, name.c_str(), form.c_str(),
                    *item->GetProperty("ExifOrientation"), nullptr);
        Write("&nbsp;");
        // The size is shown when the file is present on disk, and it is taken from the item, not
        // from the disk. It is rounded up to whole KB: 1 byte and 1024 bytes show 1 KB, 1025 bytes
        // show 2 KB. Widening to long before the addition keeps sizes near the int limit from
        // overflowing where long has 64 bits.
        HBasicString<> path;
        struct stat status {};
        const int32_t size = item->GetProperty("Size")->GetInt();
        if (MakeRecordFilePath(path, did, static_cast<uint32_t>(number), field.GetID(), fileID) && size >= 0 &&
            stat((std::string(GetGeneralSystem()->GetFileDirectory()) + "/" + path.GetText()).c_str(), &status) == 0)
            Write("<nobr> " + std::to_string((static_cast<long>(size) + 1023) / 1024) + " KB</nobr>");
        Write(" : ");
        const std::string id = "vn_delete" + fid + "_" + file;
        PutTagStart("input");
        PutAttribute("type", "checkbox");
        PutAttribute("name", (fid + "_DELETE_" + file).c_str());
        PutAttribute("id", id.c_str());
        PutNumberAttribute("value", static_cast<long>(fileID));
        PutChecked(MarkedForRemoval(draftRecord, fid, fileID));
        Write(">");
        PutTagStart("label");
        PutAttribute("for", id.c_str());
        PutAttribute("onMouseOver", "vn_labelOver(this);");
        PutAttribute("onMouseOut", "vn_labelOut(this);");
        Write(">");
        WriteEscaped(ParameterText("DeleteCaption"));
        Write("</label><br>\n");
    }
}

// The company (AppAddress) or cabinet file (AppFile) of the value: its link
// when the user may read it, and the buttons that pick another one or
// clear it, disabled when the application is not usable.
void WriteAppLinkInput(HDBField& field, const std::string& fid, const HValue& value)
{
    const bool address = field.GetType() == HDBFieldDefs::kAppAddress;
    const bool usable = HQVModules().IsUsable(address ? "Address" : "File");
    const char* buttonClass = usable ? "vr_stdButton" : "vr_stdButton vr_stdButtonDisabled";
    const uint32_t id = value.GetDWord();
    uint32_t owner = 0;
    bool readable = false;
    // The call fills the owner, which the link needs, and whether the user may read the item. Id 0
    // means nothing is linked and skips the lookup.
    HObject* item = id ? GetAppLinkedItem(field.GetType(), id, owner, readable) : nullptr;
    // The hidden input carries the linked id through the post; what is visible below is display
    // and buttons.
    Write("<input type=hidden name=\"" + fid + "\" id=\"vn_fld" + fid + "\"");
    PutValueAttribute(Text(value).c_str());
    Write(">");
    Write("<table cellspacing=\"0\"><tr><td>");
    PutTagStart("div");
    PutAttribute("style", "width:270px; border:1px solid #cccccc; background:#ffffff;");
    Write(">");
    const std::string images = Text(LookupValue("IMG_PATH"));
    // There are three cases. A readable item gets its icon and link, an item the user may not read
    // gets a notice that shows neither name nor id, and without an item the box stays empty.
    if (item && readable) {
        const char* script = GetGeneralServer()->GetScriptFileName();
        const std::string href = std::string(script ? script : "") +
                                 (address ? "?page=AddressCompanyView&BID=" + std::to_string(owner) +
                                                "&aCID=" + std::to_string(id)
                                          : "?page=FileView&fCID=" + std::to_string(owner) + "&fFID=" +
                                                std::to_string(id));
        PutTagStart("a");
        PutAttribute("href", href.c_str());
        PutAttribute("target", "_blank");
        Write(">");
        PutTagStart("img");
        PutAttribute("align", "absmiddle");
        PutAttribute("style", "border: 0px none;");
        PutAttribute("src", (images + (address ? "/company16.png" : "/file16.png")).c_str());
        Write(">");
        std::string shown = PropertyText(item, address ? "LongName" : "Subject");
        // A cabinet file without a subject is shown by its file name, so that the link has some
        // text to click.
        if (!address && shown.empty())
            shown = PropertyText(item, "FileName");
        WriteEscaped(shown);
        Write("</a>");
    } else if (item) {
        PutTagStart("font");
        PutAttribute("size", "2");
        Write(">");
        Write(address ? "※この会社情報を閲覧する権限はありません。" : "※このファイルを閲覧する権限はありません。");
        Write("</font>");
    }
    Write("<br></div></td><td><div>");
    const std::string did = std::to_string(GetDatabaseIDOf(&field));
    // The script gets the database id and the field id as plain numbers, which tells the selection
    // window where its result belongs.
    const std::string pick = std::string("javascript:PreSubmitFile( this.form ); ") +
                             (address ? "openAddressSelectCompany( " : "openFileSelect( ") + did + ", " + fid + " );";
    // The buttons are written even when the application cannot be used, but then carry the
    // disabled attribute and the greyed class. Both follow the same flag, so look and behaviour
    // agree.
    auto button = [&](const char* label, const std::string& onClick) {
        Write("<input type=button");
        PutValueAttribute(label);
        PutAttribute("class", buttonClass);
        PutAttribute("align", "left");
        if (!usable)
            PutAttribute("disabled", "disabled");
        PutAttribute("onclick", onClick.c_str());
        Write(">");
    };
    // The test is whether an item exists, not whether it is readable, so a user who sees just the
    // notice can still replace or clear the link.
    if (item) {
        button("← 変更する…", pick);
        Write(" ");
        button("クリアする", "javascript:PreSubmitFile( this.form ); clearAppData( " + fid + " );");
    } else {
        button(address ? "← アドレス帳から取り込む…" : "← ファイル管理から取り込む…", pick);
    }
    Write("</div></td></tr></table>");
}

// The kind of value a search lookup searches the related database for.
const char* SearchLookupKind(HDBField& field)
{
    // For dates the kind depends on "Text", the setting that makes the form write one text input
    // instead of separate selects for the parts. Field types not named here search by their plain
    // value.
    switch (field.GetType()) {
    case HDBFieldDefs::kDate:
    case HDBFieldDefs::kDateTime:
        return IsSet(field, "Text") ? "text" : "datetime";
    case HDBFieldDefs::kTime:
        return "datetime";
    case HDBFieldDefs::kTimeSpan:
        return "timespan";
    case HDBFieldDefs::kCheckBoxList:
        return "checkboxlist";
    default:
        return "value";
    }
}

void WriteLookupButton(HDBField& field, HDBFieldRelation& relation, bool inlineForm, bool submitFlag)
{
    const std::string relationID = std::to_string(relation.GetID());
    const std::string relatedDID = std::to_string(relation.GetProperty("RDID")->GetDWord());
    const std::string name = PropertyText(&relation, "Name");
    // A search lookup opens its own window and is named "SL" with the relation's id; the ordinary
    // lookup below is named "RL". The submit flag plays no part in this branch.
    if (relation.GetProperty("SearchLookup")->GetInt() != 0) {
        PutTagStart("input");
        if (inlineForm)
            PutAttribute("disabled", "disabled");
        else
            PutAttribute("class", "vr_stdButton");
        PutAttribute("type", "button");
        PutAttribute("Name", ("SL" + relationID).c_str());
        PutValueAttribute((name + "(検索)").c_str());
        PutAttribute("onclick", ("javascript:PreSubmitFile( this.form ); openSearchLookup( " + relatedDID + ", " +
                                 relationID + ", " + std::to_string(field.GetID()) + ", '" + SearchLookupKind(field) +
                                 "' );")
                                    .c_str());
        Write(">");
        return;
    }
    Write("&nbsp;<input");
    PutAttribute("Name", ("RL" + relationID).c_str());
    PutValueAttribute(name.c_str());
    // In the inline edit form the button is visible but disabled, and WriteLookupButtons adds a
    // message that says so.
    if (inlineForm) {
        PutAttribute("type", "button");
        PutAttribute("disabled", "disabled");
    } else if (!submitFlag) {
        // Although of type submit, the button does not send the form while scripts run: the
        // handler starts the search and its "return false" cancels the submission.
        PutAttribute("type", "submit");
        PutAttribute("class", "vr_stdButton");
        PutAttribute("onclick", ("SearchRelationRecord( '" + relationID + "', '" + relatedDID + "' );return false;").c_str());
    } else {
        // With the submit flag the button has no action of its own, so the page has to attach one.
        PutAttribute("type", "button");
        PutAttribute("class", "vr_stdButton");
    }
    Write(">");
}

// The shown date or time: the value's, unless a new record takes the
// request's when the field asks for the current one.
bool TakesCurrent(HDBField& field, int32_t mode)
{
    // A draft already holds what the user entered, so the current time must not overwrite it.
    if (DraftRequested())
        return false;
    // A reused record counts as new for this field just when "NotReuse" is set; otherwise the
    // copied value stays. Edit mode never takes the current time.
    const bool fresh = mode == kInputAdd || mode == kInputPre || (mode == kInputReuse && IsSet(field, "NotReuse"));
    return fresh && IsSet(field, "Current");
}

HDate ValueDate(const HValue& value)
{
    // Accepts a plain date or the date half of a date and time. Any other kind of value gives the
    // none date, which the writers show as blank.
    if (const HDate* date = value.GetDate())
        return *date;
    if (const HDateTime* both = value.GetDateTime())
        return both->date;
    return HDate::None();
}

HTime ValueTime(const HValue& value)
{
    if (const HTime* time = value.GetTime())
        return *time;
    if (const HDateTime* both = value.GetDateTime())
        return both->time;
    return HTime::None();
}

void WriteCurrentButton(const std::string& onClick)
{
    PutTagStart("input");
    PutAttribute("class", "vr_stdButton");
    PutAttribute("type", "button");
    PutValueAttribute(ParameterText("CurrentCaption").c_str());
    // The script is put between double quotes without escaping, so it must not contain any. The
    // callers build it from fixed text and the numeric field id; WriteCalendarPicker, whose script
    // has quotes, uses PutAttribute instead.
    Write(" onClick=\"" + onClick + "\"");
    Write(">");
}

void WriteDateSelects(HDBField& field, const std::string& fid, const HDate& date)
{
    // The list runs from "StartYear", or 2000, to "EndYear", or seven years after the request: in
    // 2024 the default ends at 2031. An end before 1993, such as 1990, is replaced by 2000.
    const int32_t startYear = Setting(field, "StartYear").IsEmpty() ? 2000 : Setting(field, "StartYear").GetInt();
    int32_t endYear = RequestDate().year + 7;
    if (!Setting(field, "EndYear").IsEmpty())
        endYear = Setting(field, "EndYear").GetInt();
    if (endYear < 1993)
        endYear = 2000;
    PutDateSelect(fid.c_str(), date, true, startYear, endYear, nullptr, true);
}

void WriteCalendarPicker(const std::string& target)
{
    if (ParameterInt("HideCalendarPichker") != 0)
        return;
    PutTagStart("img");
    PutAttribute("align", "absmiddle");
    PutAttribute("onClick", ("Display(\"" + target + "\")").c_str());
    PutAttribute("src", (Text(LookupValue("IMG_PATH")) + "/calendarPicker16.png").c_str());
    Write(">");
}

void WriteDateInput(HDBField& field, const std::string& fid, int32_t mode, const HValue& value)
{
    const HDate date = TakesCurrent(field, mode) ? RequestDate() : ValueDate(value);
    // The single text input is named "Text" with the field id, for example Text7, while the
    // selects take the bare id as their base. The two forms thus post under different names.
    if (IsSet(field, "Text")) {
        Write("<input type=text name=\"Text" + fid + "\" size=25 maxlength=20 id=\"vn_fld" + fid + "\"");
        PutAttribute("onKeyPress", kNoEnter);
        // Without a valid date the value attribute is left out and the input starts empty.
        if (date.IsValid()) {
            // The fixed part has 11 characters and each number at most 11, so the text with its
            // end mark takes 45 bytes at the most.
            char text[48];
            std::snprintf(text, sizeof text, " value=\"%d/%d/%d\"", date.year, date.month, date.day);
            Write(text);
        }
        Write(">\n");
        WriteCurrentButton("currentDateText( null, this.form.Text" + fid + " )");
    } else {
        WriteDateSelects(field, fid, date);
        WriteCurrentButton("currentDate( null, this.form.elements, " + fid + " )");
        WriteCalendarPicker("fieldDate" + fid);
    }
    Write("\n");
}

void WriteTimeInput(HDBField& field, const std::string& fid, int32_t mode, const HValue& value)
{
    const bool fresh = mode == kInputAdd || mode == kInputPre || (mode == kInputReuse && IsSet(field, "NotReuse"));
    HTime time = ValueTime(value);
    if (!DraftRequested() && fresh)
        time = IsSet(field, "Current") ? RequestTime() : HTime::None();
    // One setting decides both whether the seconds select is written and what the button's script
    // is told, so the script does not look for a select that is missing.
    const bool seconds = IsSet(field, "Second");
    PutTimeSelect(fid.c_str(), time, true, false, 1, nullptr, seconds);
    WriteCurrentButton("currentTime( null, this.form.elements, " + fid + ", " + (seconds ? "true" : "false") + " )");
    Write("\n");
}

void WriteDateTimeInput(HDBField& field, const std::string& fid, int32_t mode, const HValue& value)
{
    // A value holding a date alone gives a none time, and the other way round, so each half can be
    // blank by itself.
    HDateTime both{ValueDate(value), ValueTime(value)};
    if (TakesCurrent(field, mode))
        both = HDateTime{RequestDate(), RequestTime()};
    const bool seconds = IsSet(field, "Second");
    const std::string secondsFlag = seconds ? "true" : "false";
    if (IsSet(field, "Text")) {
        Write("<input type=text name=\"Text" + fid + "\" size=25 maxlength=20 id=\"vn_fld" + fid + "\"");
        PutAttribute("onKeyPress", kNoEnter);
        // The text form needs both halves: a value with a date but no time leaves the input empty,
        // whereas the selects below would still show the date.
        if (both.date.IsValid() && both.time.IsValid()) {
            char text[64];
            if (seconds)
                std::snprintf(text, sizeof text, " value=\"%d/%d/%d %02d:%02d:%02d\"", both.date.year, both.date.month,
                              both.date.day, both.time.hour, both.time.minute, both.time.second);
            else
                std::snprintf(text, sizeof text, " value=\"%d/%d/%d %02d:%02d\"", both.date.year, both.date.month,
                              both.date.day, both.time.hour, both.time.minute);
            Write(text);
        }
        Write(">\n");
        WriteCurrentButton("currentDateTimeText( this.form.Text" + fid + ", " + secondsFlag + " )");
        // The example of the expected format is shown unless the page sets the parameter to
        // something other than 0.
        if (ParameterInt("HideDateTimeExample") == 0)
            Write(seconds ? " (yyyy/mm/dd hh:mm:ss)\n" : " (yyyy/mm/dd hh:mm)\n");
    } else {
        WriteDateSelects(field, fid, both.date);
        PutTimeSelect(fid.c_str(), both.time, true, false, 1, nullptr, seconds);
        WriteCurrentButton("currentDateTime( this.form.elements, " + fid + ", " + secondsFlag + " )");
        WriteCalendarPicker("fieldDateTime" + fid);
    }
    Write("\n");
}

void WriteTimeSpanInput(HDBField& field, const std::string& fid, const HValue& value)
{
    struct Unit {
        const char* flag;
        const char* word;
        const char* maxLength;
        const char* label;
        long seconds;
    };
    // The order from the largest unit to the smallest matters, because each unit takes its whole
    // share from what the ones before it have left.
    static const Unit kUnits[] = {
        {"UnitDay", "Day", "5", "日", 86400},
        {"UnitHour", "Hour", "6", "時間", 3600},
        {"UnitMinute", "Minute", "8", "分", 60},
        {"UnitSecond", "Second", "10", "秒", 1},
    };
    const bool hasValue = !value.IsEmpty();
    // A span is stored in seconds. 93784 with all units shows 1 day, 2 hours, 3 minutes and 4
    // seconds. With hours and minutes alone it shows 26 and 3, and the last 4 seconds are not
    // shown.
    long rest = hasValue ? static_cast<long>(value.GetInt()) : 0;
    // An absent unit leaves its share to the next present one; what the
    // smallest present unit cannot hold is dropped.
    for (const Unit& unit : kUnits) {
        // The unit counts as present when its setting has a value, whatever that value is.
        if (Setting(field, unit.flag).IsEmpty())
            continue;
        const long part = rest / unit.seconds;
        rest -= part * unit.seconds;
        PutInputStart(kInputText);
        PutAttribute("name", (fid + "_" + unit.word).c_str());
        // A field without a value leaves the inputs blank, so it can be told from a span of 0
        // seconds, which shows 0 in each.
        if (hasValue)
            PutValueAttribute(std::to_string(part).c_str());
        Write(std::string(" id=\"vn_fld") + unit.word + fid + "\"");
        PutAttribute("onKeyPress", kNoEnter);
        PutAttribute("size", "10");
        PutAttribute("maxlength", unit.maxLength);
        Write(">");
        Write(unit.label);
        Write("&nbsp;");
    }
}

void WriteNumberingInput(HDBField& field, HObject* record, int32_t mode)
{
    // A numbering field has no input, just text. A stored record shows its number. In the other
    // cases the prefix and suffix are shown with their date tokens filled in from the request's
    // time, and stars take the number's place.
    if (mode == kInputEdit && record) {
        WriteEscaped(Text(RecordValue(record, field.GetID())));
        return;
    }
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    WriteEscaped(ExpandDateTokens(Text(Setting(field, "Prefix")).c_str(), now));
    Write("<b>*****</b>");
    WriteEscaped(ExpandDateTokens(Text(Setting(field, "Suffix")).c_str(), now));
}

void WriteSettingsWarning()
{
    PutTagStart("font");
    PutAttribute("size", "+1");
    Write(">");
    Write("<b>設定を確認してください</b></font>");
}

bool IsNumberLike(HDBField* field)
{
    // A null field gets type -1, which matches no field type, so a deleted operand field fails the
    // test like one of a wrong type.
    const int32_t type = field ? field->GetType() : -1;
    return type == HDBFieldDefs::kNumber || type == HDBFieldDefs::kCalc;
}

// A formula as the form shows it, from its settings' "CalcType":
// "Operation" the two operand texts (empty: broken) and the operator's
// symbol, "Sum" the names of the listed fields, each of which must pass
// the test; any other kind no text. False when the settings are broken.
bool DescribeFormula(HObject* inner, HObject* settings, const std::function<std::string(int)>& operand,
                     const std::function<bool(HDBField*)>& summable, std::string& text)
{
    text.clear();
    const std::string kind = Text(*settings->GetProperty("CalcType"));
    if (kind == "Operation") {
        const std::string first = operand(1);
        const std::string second = operand(2);
        // An unknown operator has no symbol and makes the settings broken, just as an empty
        // operand does.
        const char* symbol = HDBOperatorDefs::GetSymbol(Text(*settings->GetProperty("Operator")).c_str());
        if (first.empty() || second.empty() || !symbol)
            return false;
        text = "(" + first + ") " + symbol + " (" + second + ")";
        return true;
    }
    if (kind == "Sum") {
        HVector* ids = InterfaceOf<HVector>(settings->GetObject("SumFields"));
        if (!ids)
            return false;
        const char* plus = HDBOperatorDefs::GetSymbol("Plus");
        // One listed field that is gone or fails the test breaks the whole sum. The text may then
        // hold the part built so far, so callers use it only after true.
        for (int32_t i = 0, count = ids->GetCount(); i < count; ++i) {
            HDBField* summed = inner ? FindField(inner, ids->GetAt(i)->GetDWord()) : nullptr;
            if (!summed || !summable(summed))
                return false;
            // The sign goes in front of every name but the first: fields A and B give (A) and (B)
            // with the plus symbol between them.
            if (!text.empty())
                text += std::string(" ") + plus + " ";
            text += "(" + Text(*summed->GetProperty("Name")) + ")";
        }
    }
    // A kind other than the two above, or a sum over an empty list, is not broken but has no text,
    // and WriteFormulaNote then writes nothing.
    return true;
}

// The formula of a Calc field; false when its settings are broken.
bool DescribeCalc(HDBField& field, HObject* calc, std::string& text)
{
    HObject* inner = GetDatabaseInnerOf(&field);
    // An operand is either a field or a constant. With "Operand1" empty and "Number1" 100 the text
    // is "100"; with a field id there it is the field's name. A field that is missing or holds no
    // number gives the empty text, which DescribeFormula takes as broken.
    const auto operand = [&](int which) {
        const std::string n = std::to_string(which);
        const HValue* named = calc->GetProperty(("Operand" + n).c_str());
        if (!named || named->IsEmpty())
            return Text(*calc->GetProperty(("Number" + n).c_str()));
        HDBField* operandField = inner ? FindField(inner, named->GetDWord()) : nullptr;
        return IsNumberLike(operandField) ? Text(*operandField->GetProperty("Name")) : std::string();
    };
    return DescribeFormula(inner, calc, operand, IsNumberLike, text);
}

// A formula as the form shows it: a note icon and the label, both titled
// with the text (an old Netscape shows an image's "alt" as its tip).
void WriteFormulaNote(const std::string& text, const char* label)
{
    if (text.empty())
        return;
    PutTagStart("img");
    PutAttribute("border", "0");
    PutAttribute("src", (Text(LookupValue("IMG_PATH")) + "/vn_comment16.png").c_str());
    PutAttribute(HBrowserDetection::ForRequest().IsNS4() ? "alt" : "title", text.c_str());
    Write(">");
    PutTagStart("span");
    PutAttribute("title", text.c_str());
    Write(">");
    Write(label);
    Write("</span>");
}

void WriteCalcInput(HDBField& field)
{
    HObject* calc = field.GetObject("Calc");
    std::string text;
    // The warning covers a field with no calculation settings as well as one whose settings no
    // longer fit its fields.
    if (!calc || !DescribeCalc(field, calc, text)) {
        WriteSettingsWarning();
        return;
    }
    WriteFormulaNote(text, "[自動計算]");
}

bool IsTimeOperandField(HDBField* field)
{
    // A time calculation may itself be an operand, but one based on the current time is not
    // accepted. A null field falls to the default through type -1.
    switch (field ? field->GetType() : -1) {
    case HDBFieldDefs::kDate:
    case HDBFieldDefs::kTime:
    case HDBFieldDefs::kDateTime:
    case HDBFieldDefs::kTimeSpan:
    case HDBFieldDefs::kTimeCalc:
        return true;
    default:
        return false;
    }
}

// A time calculation's constant of the operand's kind as text; empty when
// the stored constant is not of that kind.
std::string TimeConstantText(const char* kind, const HValue& constant)
{
    // Each kind checks the constant's type before reading it, since the getters answer a pointer
    // that is followed at once. A kind not listed, like a constant of the wrong type, gives the
    // empty text and so breaks the formula.
    HBasicString<> out;
    if (StrICmp(kind, "date") == 0)
        return constant.GetTag() == HValue::kDate ? Text(FormatDateValue(*constant.GetDate(), out)) : std::string();
    if (StrICmp(kind, "time") == 0)
        return constant.GetTag() == HValue::kTime ? Text(FormatTimeValue(*constant.GetTime(), out, false))
                                                  : std::string();
    if (StrICmp(kind, "datetime") == 0)
        return constant.GetTag() == HValue::kDateTime
                   ? Text(FormatDateTimeValue(*constant.GetDateTime(), out, false))
                   : std::string();
    if (StrICmp(kind, "timespan") == 0)
        return constant.GetTag() == HValue::kInteger
                   ? Text(FormatTimeSpanValue(constant.GetInt(), out, HTimeSpanUnits{true, true, true, true}))
                   : std::string();
    if (StrICmp(kind, "datespan") == 0) {
        // A span of dates is stored as a text of three numbers: years, months and days. The
        // numbers 1, 2 and 3 become 1年2月3日, and a text that does not parse counts as broken.
        int64_t parts[3] = {0, 0, 0};
        if (constant.GetTag() != HValue::kString || !ParseNumberTriple(constant.GetText(), parts))
            return std::string();
        return std::to_string(parts[0]) + "年" + std::to_string(parts[1]) + "月" + std::to_string(parts[2]) + "日";
    }
    // The current time needs no stored constant, so this kind gives a fixed text without looking
    // at one.
    if (StrICmp(kind, "current") == 0)
        return "現在日時";
    return std::string();
}

// The formula of a TimeCalc or CurTimeCalc field; false when its settings
// are broken.
bool DescribeTimeCalc(HDBField& field, HObject* calculator, std::string& text)
{
    HObject* inner = GetDatabaseInnerOf(&field);
    const auto operand = [&](int which) {
        const std::string n = std::to_string(which);
        // The type of the operand tells its meaning: a text is the kind of a constant kept under
        // "Const1" or "Const2", anything else is a field id. The text test must come first, or a
        // kind would be looked up as a field.
        const HValue& named = *calculator->GetProperty(("Operand" + n).c_str());
        if (named.GetTag() == HValue::kString)
            return TimeConstantText(named.GetText(), *calculator->GetProperty(("Const" + n).c_str()));
        HDBField* operandField = inner && !named.IsEmpty() ? FindField(inner, named.GetDWord()) : nullptr;
        return IsTimeOperandField(operandField) ? Text(*operandField->GetProperty("Name")) : std::string();
    };
    // Only lengths of time can be added up, so a time calculation counts here just when its own
    // result is a span and not a date or a time.
    const auto summable = [&](HDBField* summed) {
        return summed->GetType() == HDBFieldDefs::kTimeSpan ||
               (summed->GetType() == HDBFieldDefs::kTimeCalc && GetTimeCalcResultType(inner, summed) == kTimeSpanKind);
    };
    return DescribeFormula(inner, calculator, operand, summable, text);
}

void WriteTimeCalcInput(HDBField& field)
{
    HObject* calculator = field.GetObject("TimeCalc");
    std::string text;
    if (!calculator || !DescribeTimeCalc(field, calculator, text)) {
        WriteSettingsWarning();
        return;
    }
    WriteFormulaNote(text, field.GetType() == HDBFieldDefs::kTimeCalc ? "[時間計算]" : "[期間計算(現在日時)]");
}

void WriteCountButton(const HValue& value)
{
    const std::string title = std::to_string(value.GetInt()) + "名";
    PutTagStart("img");
    PutAttribute("border", "0");
    PutAttribute("src", (Text(LookupValue("IMG_PATH")) + "/vn_comment16.png").c_str());
    PutAttribute("title", title.c_str());
    Write(">");
    PutTagStart("span");
    PutAttribute("title", title.c_str());
    Write(">[カウントボタン]</span>");
}

} // namespace

int32_t ReadInputMode(const char* text)
{
    // Any text other than the three names, including a mistyped one, means edit mode. Letter case
    // does not matter.
    if (StrICmp(text, "Add") == 0)
        return kInputAdd;
    if (StrICmp(text, "Reuse") == 0)
        return kInputReuse;
    if (StrICmp(text, "Pre") == 0)
        return kInputPre;
    return kInputEdit;
}

HValue ChooseShownValue(HDBField& field, HObject*& record, int32_t mode, const HValue& argument)
{
    // A draft wins over everything else, because it holds what the user last entered. The caller's
    // record is replaced by the draft's, so the writers then read hidden values from the draft
    // too. If the draft has no record, the pointer becomes null: new records go on to the argument
    // or default, the other modes to an empty value.
    if (DraftRequested()) {
        if (HObject* draft = GetGeneralSystem()->GetDraftObject(false)) {
            record = draft->GetObject("Record");
            if (record)
                return RecordValue(record, field.GetID());
        }
    }
    if (mode == kInputAdd || mode == kInputPre) {
        if (!argument.IsEmpty())
            return argument;
        // A check box list keeps its default as a flag for all options, which
        // WriteCheckBoxListInput recognises by its integer type.
        return Setting(field, field.GetType() == HDBFieldDefs::kCheckBoxList ? "DefaultCheckAll" : "Default");
    }
    if (!record)
        return HValue();
    // Must come before the argument is looked at: with "NotReuse" the field's default wins even
    // over a value the page passes in.
    if (mode == kInputReuse && IsSet(field, "NotReuse"))
        return Setting(field, "Default");
    if (!argument.IsEmpty())
        return argument;
    return RecordValue(record, field.GetID());
}

void WriteFieldInput(HDBField& field, HObject* record, int32_t mode, const HValue& argument)
{
    // A field the user may not read gives away neither its input nor a value.
    if (!IsObjectReadable(&field))
        return;
    // Kept because the next line may swap the record for the draft's. Numbering and file fields
    // need the stored record, for its number and its files.
    HObject* given = record;
    const HValue value = ChooseShownValue(field, record, mode, argument);
    // Consists of digits alone, which is why the writers put it into names, ids and scripts
    // without quoting or escaping.
    const std::string fid = Number(field.GetID());
    switch (field.GetType()) {
    case HDBFieldDefs::kText:
        WriteTextArea(field, fid, record, mode, value);
        break;
    case HDBFieldDefs::kNumber:
        WriteNumberInput(field, fid, value);
        break;
    case HDBFieldDefs::kURL:
        WriteURLInput(field, fid, record, mode, value);
        break;
    case HDBFieldDefs::kBoolean:
        WriteBooleanInput(field, fid, value);
        break;
    case HDBFieldDefs::kRadio:
        WriteRadioInput(field, fid, value);
        break;
    case HDBFieldDefs::kSelect:
        WriteSelectInput(field, fid, value);
        break;
    case HDBFieldDefs::kCheckBoxList:
        WriteCheckBoxListInput(field, fid, value);
        break;
    case HDBFieldDefs::kDate:
        WriteDateInput(field, fid, mode, value);
        break;
    case HDBFieldDefs::kTime:
        WriteTimeInput(field, fid, mode, value);
        break;
    case HDBFieldDefs::kDateTime:
        WriteDateTimeInput(field, fid, mode, value);
        break;
    case HDBFieldDefs::kTimeSpan:
        WriteTimeSpanInput(field, fid, value);
        break;
    case HDBFieldDefs::kNumbering:
        WriteNumberingInput(field, given, mode);
        break;
    case HDBFieldDefs::kCalc:
        WriteCalcInput(field);
        break;
    case HDBFieldDefs::kCountButton:
        WriteCountButton(value);
        break;
    // A relation field has nothing to enter, so it writes no input.
    case HDBFieldDefs::kRelation:
        break;
    case HDBFieldDefs::kUser:
        WriteUserInput(field, fid, record, mode, value);
        break;
    case HDBFieldDefs::kFile:
        WriteFileInput(field, fid, given, mode);
        break;
    case HDBFieldDefs::kTimeCalc:
    case HDBFieldDefs::kCurTimeCalc:
        WriteTimeCalcInput(field);
        break;
    case HDBFieldDefs::kAppAddress:
    case HDBFieldDefs::kAppFile:
        WriteAppLinkInput(field, fid, value);
        break;
    // String and image fields end up here, and so does any type without a case of its own.
    default:
        WriteTextInput(field, fid, value);
        break;
    }
}

void WriteLookupButtons(HDBField& field, const char* formView, bool submitFlag)
{
    const bool inlineForm = StrICmp(ParameterText("Page").c_str(), "AjaxDBInlineEditForm") == 0;
    const uint32_t did = GetDatabaseIDOf(&field);
    HObject* inner = GetDatabaseInnerOf(&field);
    if (!inner)
        return;
    // Only the lookups the form view shows count.
    HVector* shown = nullptr;
    // The list stays null for no form view or "all", and null means below that every lookup
    // counts. Otherwise it holds the field ids the form view shows.
    if (formView && *formView && StrICmp(formView, "all") != 0)
        shown = GetFIDList(RequireFormView(inner, static_cast<uint32_t>(std::strtoul(formView, nullptr, 10))));
    for (HObject* member : MembersOf(inner->GetObject("FieldRelations"))) {
        auto* relation = dynamic_cast<HDBFieldRelation*>(member);
        // Relations of the whole database are walked, so those that start from another field, or
        // whose link is not available, are passed over.
        if (!relation || relation->GetProperty("FID")->GetDWord() != field.GetID() ||
            !IsFieldRelationLinkAvailable(did, relation->GetID()))
            continue;
        HObject* relatedInner = relation->GetRelatedInner();
        bool button = false;
        bool reference = false;
        // One usable lookup field is enough for the relation's button, and the break keeps it from
        // being written twice. Usable means that the form view shows it, the user may read the
        // related field and may write the lookup field.
        for (HObject* entry : MembersOf(relation->GetRelation("LookupFields"))) {
            auto* lookup = dynamic_cast<HDBField*>(entry);
            if (!lookup || (shown && !shown->Contains(HValue().SetInt(static_cast<int32_t>(lookup->GetID())))))
                continue;
            HDBField* related = relatedInner ? FindField(relatedInner, lookup->GetProperty("RFID")->GetDWord()) : nullptr;
            if (!related || !IsObjectReadable(related))
                continue;
            // A lookup field of the relation type earns the link to the related database even when
            // the user may not write it and no button appears.
            if (lookup->GetType() == HDBFieldDefs::kRelation)
                reference = true;
            if (IsObjectWritable(lookup)) {
                WriteLookupButton(field, *relation, inlineForm, submitFlag);
                button = true;
                break;
            }
        }
        // A relation that offers the user neither a button nor such a field leaves no trace in the
        // form.
        if (button || reference) {
            const char* script = GetGeneralServer()->GetScriptFileName();
            Write("&nbsp;");
            PutTagStart("a");
            PutAttribute("href", (std::string(script ? script : "") + "?page=DBView&DID=" +
                                  std::to_string(relation->GetProperty("RDID")->GetDWord()))
                                     .c_str());
            PutAttribute("target", "_blank");
            Write(">[参照]</a>");
        }
        if (inlineForm && button) {
            PutTagStart("div");
            PutAttribute("class", "inline-edit-lookup-message");
            Write(">ルックアップは実行できません</div>");
        }
    }
}
