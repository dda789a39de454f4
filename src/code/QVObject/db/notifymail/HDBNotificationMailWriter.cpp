// Notification mail texts (see HDBNotificationMailWriter.h).
#include "QVObject/db/notifymail/HDBNotificationMailWriter.h"

#include <cstdio>
#include <cstring>

#include "QVObject/common/PropertyText.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/viewers/DBFileValueOutput.h"
#include "QVObject/mailclient/SystemMail.h"
#include "objects/model/HCollection.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Stands in for an empty result of a calculated field, so the reader of the mail sees that the
// field needs attention instead of a blank.
constexpr const char* kCheckSettings = "設定を確認してください";
constexpr const char* kNobody = "ログイン前ユーザー";

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a stack buffer first and turns to the heap when the text does not fit. vsnprintf
// returns the full length without the closing zero, so 511 bytes still fit in the buffer and 512
// do not.
std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char small[512];
    va_list copy;
    // A va_list can be walked once, so the first attempt uses a copy and leaves args fresh for a
    // possible second pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string out;
    if (length < 0) {
        va_end(args);
        return out;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        out.assign(small, static_cast<size_t>(length));
    } else {
        // The extra byte is for the zero that vsnprintf writes. A text of 600 bytes is formatted
        // into 601, then cut back to 600 so that the zero is not part of the string.
        out.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return out;
}

// A text without a buffer becomes an empty string, since building a std::string from a null
// pointer is undefined.
std::string Str(const HBasicString<>& text) { return text.GetText() ? text.GetText() : ""; }

std::string NumberWithUnit(const HValue& value, HDBField& field)
{
    HBasicString<> number;
    FormatNumberValue(value, field.GetProperty("Decimal")->GetInt(), number);
    const std::string unit = PropertyText(&field, "Unit");
    // The unit is joined without a space. With unit "kg" and the number 5, a UnitPos of 0 gives
    // "5kg" and any other value gives "kg5".
    return field.GetProperty("UnitPos")->GetInt() != 0 ? unit + Str(number) : Str(number) + unit;
}

std::string UserName(uint32_t userID)
{
    HGeneralSystem* system = GetGeneralSystem();
    auto* users = system ? InterfaceOf<HCollection>(system->GetObject("Users")) : nullptr;
    HObject* user = users && userID ? users->GetByID(userID) : nullptr;
    return PropertyText(user, "Name");
}

} // namespace

// Makes a text fit for a subject line: a CR LF pair becomes one space, as does a lone CR or LF. A
// maxChars of 0 means no limit. The dots are not counted in the limit, so a cut text with 20
// allowed characters ends up 23 long.
std::string OneLine(const std::string& text, size_t maxChars, bool dots)
{
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            line += ' ';
            ++i;
        } else {
            line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
        }
    }
    if (maxChars == 0)
        return line;
    // The limit counts UTF-8 characters, not bytes. Each round steps over one lead byte and the
    // continuation bytes (10xxxxxx) after it, so a character is not cut in half: for "今日" with a
    // limit of 1, the position stops at byte 3 of 6.
    size_t at = 0, chars = 0;
    while (at < line.size() && chars < maxChars) {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
            ++at;
        ++chars;
    }
    // A text of exactly maxChars characters has reached its end here and gets no dots.
    if (at >= line.size())
        return line;
    return line.substr(0, at) + (dots ? "..." : "");
}

std::string HDBMailRecordValueGenerator::FormatTimeSpan(int32_t seconds, HDBField& field)
{
    // a field that shows no unit has no text of a span (and the formatter
    // refuses it): a mail is never lost for a setting
    const HTimeSpanUnits units = GetTimeSpanUnits(field);
    if (!units.day && !units.hour && !units.minute && !units.second)
        return "";
    HBasicString<> out;
    return Str(FormatTimeSpanValue(seconds, out, units));
}

std::string HDBMailRecordValueGenerator::FormatTimeCalc(const HValue& value, HDBField& field)
{
    HBasicString<> out;
    // The field's result type decides which part of the value is read, so the same stored value
    // prints as a date, a time, a moment or a span. An invalid date, time or moment gives an empty
    // text, as does an unknown result type.
    switch (GetTimeCalcResultTypeOf(&field)) {
    case kDateKind:
        if (const HDate* date = value.GetDate(); date && date->IsValid())
            return Str(FormatDateValue(*date, out));
        return "";
    case kTimeKind:
        if (const HTime* time = value.GetTime(); time && time->IsValid())
            return Str(FormatFieldTime(*time, out, field));
        return "";
    case kDateTimeKind:
        if (const HDateTime* moment = value.GetDateTime(); moment && moment->IsValid())
            return Str(FormatFieldDateTime(*moment, out, field));
        return "";
    case kTimeSpanKind:
        return FormatTimeSpan(value.GetInt(), field);
    case kDateSpanKind:
        return Str(FormatFieldDateSpan(value.GetInt(), out, field));
    default:
        return "";
    }
}

std::string HDBMailRecordValueGenerator::FormatApplicationItem(const HValue& value, int32_t type)
{
    // A value that holds text is shown as it is. Otherwise it is taken as the ID of an item in
    // another application, and ID 0 is not looked up.
    if (const char* text = value.GetText())
        return text;
    uint32_t owner = 0;
    bool readable = false;
    HObject* item = value.GetDWord() ? GetAppLinkedItem(type, value.GetDWord(), owner, readable) : nullptr;
    // An item that is reported as not readable gives an empty text, the same as a missing one, so
    // the mail does not reveal its title.
    if (item == nullptr || !readable)
        return "";
    if (type == HDBFieldDefs::kAppAddress)
        return PropertyText(item, "LongName");
    const std::string subject = PropertyText(item, "Subject");
    // An item without a subject is named by its file name.
    return subject.empty() ? PropertyText(item, "FileName") : subject;
}

// Finds the related record and the field to show from it, then calls GetValueText on that pair,
// which comes back here when that field is itself a lookup. The text is left in m_result by the
// innermost call and passed up unchanged. If two lookups point at each other, the ninth nested
// call finds the depth at 8 and returns an empty text, which becomes the result of the whole
// chain.
const std::string& HDBMailRecordValueGenerator::FormatRelation(HDBField& field, HObject* record)
{
    // a lookup of a lookup is followed, but never round a circle of them
    constexpr int kMaxLookupDepth = 8;
    m_result.clear();
    if (m_relationDepth >= kMaxLookupDepth)
        return m_result;
    HDBFieldValueGetter getter(&field);
    HObject* related = getter.GetRecord(record);
    HDBField* shown = related ? getter.GetField() : nullptr;
    if (shown == nullptr)
        return m_result;
    ++m_relationDepth;
    // The depth must go back down on an exception too. Otherwise later lookups made with this
    // generator would start deeper and reach the limit too early.
    try {
        GetValueText(related, shown);
    } catch (...) {
        --m_relationDepth;
        throw;
    }
    --m_relationDepth;
    return m_result;
}

// Turns a stored value into text by the field's type, without needing the record. Types not named
// here, lookups among them, give an empty text, so a new field type stays blank in mails until it
// gets a case.
std::string HDBMailRecordValueGenerator::FormatValue(const HValue& value, HDBField& field)
{
    const int32_t type = field.GetType();
    switch (type) {
    case HDBFieldDefs::kNumber:
    case HDBFieldDefs::kCalc:
        return NumberWithUnit(value, field);
    // A text that is not "0" but has the numeric value 0 also counts as checked.
    case HDBFieldDefs::kBoolean:
        // A stored 0 is unchecked, as everywhere else.
        return value.GetInt() != 0 || (value.GetText() && value.GetInt() == 0 && std::strcmp(value.GetText(), "0") != 0)
                   ? "on"
                   : "off";
    case HDBFieldDefs::kDate:
    case HDBFieldDefs::kDateTime: {
        // Text in a date value is the name of a relative date such as today or last week, not a
        // calendar date, so it is translated into words before the date itself is tried.
        if (const char* text = value.GetText())
            return FormatDateExpression(text);
        HBasicString<> out;
        if (type == HDBFieldDefs::kDate) {
            const HDate* date = value.GetDate();
            return date && date->IsValid() ? Str(FormatDateValue(*date, out)) : "";
        }
        const HDateTime* moment = value.GetDateTime();
        return moment && moment->IsValid() ? Str(FormatFieldDateTime(*moment, out, field)) : "";
    }
    case HDBFieldDefs::kTime: {
        const HTime* time = value.GetTime();
        HBasicString<> out;
        return time && time->IsValid() ? Str(FormatFieldTime(*time, out, field)) : "";
    }
    case HDBFieldDefs::kTimeSpan:
        return FormatTimeSpan(value.GetInt(), field);
    case HDBFieldDefs::kTimeCalc:
    case HDBFieldDefs::kCurTimeCalc:
        return FormatTimeCalc(value, field);
    case HDBFieldDefs::kAppAddress:
    case HDBFieldDefs::kAppFile:
        return FormatApplicationItem(value, type);
    case HDBFieldDefs::kCountButton: {
        HBasicString<> out;
        // A count is shown without decimals and followed by the counter for people, so 3 becomes
        // "3名".
        return Str(FormatNumberValue(value, 0, out)) + "名";
    }
    case HDBFieldDefs::kString:
    case HDBFieldDefs::kText:
    case HDBFieldDefs::kURL:
    case HDBFieldDefs::kRadio:
    case HDBFieldDefs::kSelect:
    case HDBFieldDefs::kUser:
    case HDBFieldDefs::kFile:
    case HDBFieldDefs::kImage:
    case HDBFieldDefs::kNumbering:
    case HDBFieldDefs::kCheckBoxList: {
        const char* text = value.GetString();
        return text ? text : "";
    }
    default:
        return "";
    }
}

// Formats a value that comes without a record, such as the comparison value of a condition. The
// returned reference is to the generator's own buffer, which the next call overwrites, so copy or
// use the text before asking for another.
const std::string& HDBMailRecordValueGenerator::GetValueTextOf(const HValue& value, HDBField* field)
{
    m_result.clear();
    if (field == nullptr)
        return m_result;
    const int32_t type = field->GetType();
    if (value.IsEmpty()) {
        // An empty value still has a text for these types: the calculated ones show the notice to
        // check the settings, and a count button shows zero people. Other types stay blank.
        if (type == HDBFieldDefs::kCalc || type == HDBFieldDefs::kTimeCalc)
            m_result = kCheckSettings;
        else if (type == HDBFieldDefs::kCountButton)
            m_result = "0名";
        return m_result;
    }
    // without a record there is nothing to look up or to count from
    if (type != HDBFieldDefs::kRelation && type != HDBFieldDefs::kCurTimeCalc)
        m_result = FormatValue(value, *field);
    return m_result;
}

// Handles the types that need the record itself (lookups, the distance from now, URLs with a
// label) and leaves the rest to GetValueTextOf. The result is in the same shared buffer and is
// cleared first, so a null record or field gives an empty text and not the previous one.
const std::string& HDBMailRecordValueGenerator::GetValueText(HObject* record, HDBField* field)
{
    m_result.clear();
    if (record == nullptr || field == nullptr)
        return m_result;
    const int32_t type = field->GetType();
    if (type == HDBFieldDefs::kRelation)
        return FormatRelation(*field, record);
    const HValue& value = RecordValueOf(record, field->GetID());
    if (type == HDBFieldDefs::kCurTimeCalc) {
        if (!value.IsEmpty()) {
            m_result = FormatTimeCalc(value, *field);
            return m_result;
        }
        // an unsaved value is the distance from the request's moment
        HDBTimeCalculator* calculator = FindTimeCalculator(field);
        // Without a calculator for the field the value stays empty, and the text becomes the
        // notice to check the settings.
        const HValue now = calculator ? calculator->CalculateCurrent(field, record) : HValue();
        m_result = now.IsEmpty() ? kCheckSettings : FormatTimeCalc(now, *field);
        return m_result;
    }
    if (type == HDBFieldDefs::kURL && !value.IsEmpty()) {
        const std::string url = value.GetString() ? value.GetString() : "";
        const HValue& linkText = GetHiddenValue(record, field->GetID());
        const char* label = linkText.IsEmpty() ? nullptr : linkText.GetString();
        // The label of a URL is stored apart from it, as a hidden value under the same field ID. A
        // label is put on its own line above the URL; in a subject, OneLine turns that line break
        // into a space.
        m_result = label && *label ? std::string(label) + "\n" + url : url;
        return m_result;
    }
    return GetValueTextOf(value, field);
}

// The code is used as an index into the twelve names, so their order must match the codes of
// HDBDateSearch: 0 is today and 4 is last week. A code outside 0 to 11 gives an empty text.
std::string HDBMailRecordValueGenerator::FormatDateExpression(const char* name)
{
    static const char* const kNames[] = {"今日", "昨日", "明日", "今週", "先週", "来週",
                                         "今月", "先月", "来月", "今年", "昨年", "来年"};
    const int32_t code = HDBDateSearch::GetDateExprCode(name);
    return code >= 0 && code < 12 ? kNames[code] : "";
}

// Adds the day span, whose amount and unit are kept in the condition and not in the name. A value
// of 3 with the unit "DA" becomes "3日後" (3 days later). With an unknown unit the number stands
// alone.
std::string HDBNotificationMailRecordValueGenerator::FormatDateExpression(const char* name)
{
    if (HDBDateSearch::GetDateExprCode(name) != kExprDaySpan)
        return HDBMailRecordValueGenerator::FormatDateExpression(name);
    struct Unit {
        const char* expr;
        const char* word;
    };
    static const Unit kUnits[] = {{"DA", "日後"}, {"DB", "日前"}, {"MA", "月後"},
                                  {"MB", "月前"}, {"YA", "年後"}, {"YB", "年前"}};
    const std::string expr = m_condition.GetDaySpanExpr();
    for (const Unit& unit : kUnits)
        if (expr == unit.expr)
            return Printf("%ld%s", static_cast<long>(m_condition.GetDaySpanValue()), unit.word);
    return Printf("%ld", static_cast<long>(m_condition.GetDaySpanValue()));
}

const char* HDBMailWriter::GetKindName()
{
    // Indexed by the kind of the event, so the order must follow the kind constants.
    // kWorkerAssigned is the upper bound of the check below and has to remain the last entry.
    static const char* const kNames[] = {"レコード追加",     "レコード編集", "レコード削除",   "レコード一括削除",
                                         "レコード一括編集", "再ルックアップ", "CSV読み込み",   "レコードコピー",
                                         "メール読み込み",   "コメント書き込み", "レコード処理者割り当て"};
    const int32_t type = GetConditionType();
    // The type of the condition comes before the kind: a value condition names the event for both
    // added and edited records, a field condition for edited ones. Kinds outside the table give
    // null, which the subject leaves out.
    if ((GetKind() == kAdded || GetKind() == kEdited) && type == HDBNotificationCondition::kValueMatched)
        return "指定レコード値";
    if (GetKind() == kEdited && type == HDBNotificationCondition::kFieldChanged)
        return "指定フィールド更新";
    const int32_t kind = GetKind();
    return kind >= 0 && kind <= kWorkerAssigned ? kNames[kind] : nullptr;
}

HObject* HDBMailWriter::Inner() { return GetDatabaseInner(GetDatabaseID(), 1); }

HObject* HDBMailWriter::Record() { return FindRecordByNumber(Inner(), GetRecordNumber()); }

HObject* HDBMailWriter::Comment()
{
    return GetCommentID() ? FindRecordComment(Inner(), GetRecordNumber(), GetCommentID()) : nullptr;
}

HDBField* HDBMailWriter::Field(uint32_t fid) { return fid ? FindField(Inner(), fid) : nullptr; }

std::string HDBMailWriter::GetApplicationName() { return PropertyText(GetDatabase(GetDatabaseID()), "Name"); }

std::string HDBMailWriter::GetRecordWord() { return PropertyText(GetDatabase(GetDatabaseID()), "Unit"); }

// Fills the template in two passes. The first replaces %L (application name), %R (record number)
// and %E (event name) from left to right; the second replaces the field placeholders such as %12F,
// walking the fields of the database. A record that cannot be found leaves the field placeholders
// empty.
std::string HDBMailWriter::MakeSubject()
{
    const std::string pattern = GetSubjectTemplate();
    std::string subject;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            subject += pattern[i];
            continue;
        }
        const char next = pattern[i + 1];
        if (next == 'L') {
            subject += GetApplicationName();
        } else if (next == 'R') {
            // A number outside this range, such as 0 for an event without a single record, removes
            // the placeholder and puts nothing in its place.
            if (GetRecordNumber() >= 1 && GetRecordNumber() <= 999999999)
                subject += std::to_string(GetRecordNumber());
        } else if (next == 'E') {
            if (const char* name = GetKindName())
                subject += name;
        } else {
            // An unknown code keeps its percent sign, and the next character is looked at again in
            // the next round. This leaves "%12F" whole for the second pass. It also means that a
            // doubled sign is no escape: "%%R" gives a percent sign followed by the record number.
            subject += '%';
            continue;
        }
        ++i;
    }
    HObject* record = Record();
    HDBMailRecordValueGenerator generator(Inner());
    EveryCollectionMember(Inner()->GetObject("Fields"), [&](HObject* member) {
        auto* field = dynamic_cast<HDBField*>(member);
        if (field == nullptr)
            return;
        // The percent sign and the F enclose the ID, so the placeholder of field 1 is not found
        // inside "%12F".
        const std::string placeholder = Printf("%%%luF", static_cast<unsigned long>(field->GetID()));
        if (subject.find(placeholder) == std::string::npos)
            return;
        // a field the recipient may not read is left out like a missing record
        std::string value;
        if (record && IsFieldShown(record, field->GetID()))
            value = OneLine(generator.GetValueText(record, field), 20, true);
        // The search goes on behind the inserted value. A value that itself contains the
        // placeholder of its field is therefore not replaced again, which would otherwise go on
        // without end.
        for (size_t at = subject.find(placeholder); at != std::string::npos;
             at = subject.find(placeholder, at + value.size()))
            subject.replace(at, placeholder.size(), value);
    });
    return subject;
}

// Joins the parts in a fixed order: event, link, record, comment, footer. A part that is switched
// off adds nothing, while the line feed and the footer are added in any case.
std::string HDBMailWriter::MakeBody()
{
    std::string body;
    if (IsEventShown())
        body += FormatEventText();
    if (IsURLShown())
        body += FormatURLText() + "\n";
    if (IsRecordShown())
        body += FormatRecordContents();
    if (IsCommentShown())
        body += FormatCommentContent();
    body += "\n";
    body += GetFooter();
    return body;
}

// The kinds that concern one record that still exists. A deletion is not among them, so its mail
// links to the application's view instead of a record and quotes no record contents.
bool HDBMailWriter::IsRecordKind()
{
    const int32_t kind = GetKind();
    return kind == kAdded || kind == kEdited || kind == kCommentAdded || kind == kWorkerAssigned;
}

// Makes the opening of the sentence, with the request's time and the logged-in user as its
// subject. It has no verb; the line that FormatEventText puts below completes it.
std::string HDBMailWriter::FormatActorText()
{
    HBasicString<> now;
    FormatRequestDateTime(now, false);
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system ? system->GetLoginUser() : nullptr;
    const std::string name = user ? PropertyText(user, "Name") : kNobody;
    return Str(now) + " に " + name + " さんが";
}

// The format must take two strings and an int, in this order: application name, record word,
// record number. Another order would make Printf read the arguments wrongly.
std::string HDBMailWriter::RecordLine(const char* format)
{
    return Printf(format, GetApplicationName().c_str(), GetRecordWord().c_str(), static_cast<int>(GetRecordNumber()));
}

// Picks the sentence by the kind of event and, for added and edited records, by the type of the
// condition as well.
std::string HDBMailWriter::FormatEventText()
{
    const int32_t type = GetConditionType();
    const std::string app = GetApplicationName();
    const std::string word = GetRecordWord();
    std::string line;
    switch (GetKind()) {
    case kAdded:
        line = type == HDBNotificationCondition::kValueMatched ? FormatRecordValueText()
                                                               : RecordLine("「%s」に%s(No.%d)を追加しました");
        break;
    case kEdited:
        if (type == HDBNotificationCondition::kValueMatched)
            line = FormatRecordValueText();
        else if (type == HDBNotificationCondition::kFieldChanged)
            line = FormatFieldUpdatedText();
        else
            line = RecordLine("「%s」の%s(No.%d)を編集しました");
        break;
    case kDeleted:
        line = RecordLine("「%s」の%s(No.%d)を削除しました");
        break;
    case kBulkDeleted:
        line = Printf("「%s」の%sを一括削除しました", app.c_str(), word.c_str());
        break;
    case kBulkEdited:
        line = FormatBulkEditedText();
        break;
    case kReLookup:
        line = FormatReLookupText();
        break;
    case kCSVImported:
        line = Printf("「%s」へ CSV ファイルを読み込みました(%d %s)", app.c_str(), static_cast<int>(GetCount()), word.c_str());
        break;
    case kCopied:
        line = FormatCopiedText();
        break;
    case kMailImported:
        line = Printf("「%s」へメールを読み込みました(%d %s)", app.c_str(), static_cast<int>(GetCount()), word.c_str());
        break;
    case kCommentAdded:
        line = FormatCommentAddedText();
        break;
    case kWorkerAssigned:
        line = FormatAssignedText();
        break;
    default:
        break;
    }
    // The helpers return an empty line when the field, relation or comment they name cannot be
    // found. The whole event part is then dropped, so that no opening stands without its sentence.
    if (line.empty())
        return "";
    return FormatActorText() + "\n" + line + "\n";
}

std::string HDBMailWriter::FormatBulkEditedText()
{
    const std::string app = GetApplicationName();
    // Field ID 0 means that the replacement ran over all fields. A nonzero ID that no longer leads
    // to a field gives no text.
    if (GetFieldID() == 0)
        return Printf("「%s」の全フィールドで「%s」を「%s」に %d 個置換しました", app.c_str(), GetReplacedText().c_str(),
                      GetReplacementText().c_str(), static_cast<int>(GetCount()));
    HDBField* field = Field(GetFieldID());
    if (field == nullptr)
        return "";
    const std::string name = PropertyText(field, "Name");
    // A change sets a new value whatever was there before, so it has no searched text to name; a
    // replacement names both texts.
    if (IsChange())
        return Printf("「%s」の「%s」フィールドで「%s」に %d 個変更しました", app.c_str(), name.c_str(),
                      GetReplacementText().c_str(), static_cast<int>(GetCount()));
    return Printf("「%s」の「%s」フィールドで「%s」を「%s」に %d 個置換しました", app.c_str(), name.c_str(),
                  GetReplacedText().c_str(), GetReplacementText().c_str(), static_cast<int>(GetCount()));
}

std::string HDBMailWriter::FormatReLookupText()
{
    HObject* relation = FindFieldRelation(Inner(), GetRelationID());
    if (relation == nullptr)
        return "";
    return Printf("「%s」で再ルックアップ「%s」を実行しました", GetApplicationName().c_str(),
                  PropertyText(relation, "Name").c_str());
}

std::string HDBMailWriter::FormatCopiedText()
{
    const std::string source = PropertyText(GetDatabase(GetSourceDatabaseID()), "Name");
    const std::string word = GetRecordWord();
    return Printf("「%s」から「%s」へ%sをコピーしました(%d %s)", source.c_str(), GetApplicationName().c_str(),
                  word.c_str(), static_cast<int>(GetCount()), word.c_str());
}

std::string HDBMailWriter::FormatRecordValueText()
{
    // Indexed by the operator code of the condition, 0 to 18. Codes 2 to 5 have no sentence and so
    // give no event text. A sentence added at the end also needs the bound in the check below
    // raised.
    static const char* const kFormats[] = {
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」を含む値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」を含まない値を設定しました",
        nullptr, nullptr, nullptr, nullptr,
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」と同じ値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」と異なる値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」以降の値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」以前の値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」より大きい値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」以上の値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」より小さい値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」以下の値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」をチェック済みにしました",
        "「%s」:%s(No.%d)の\nフィールド「%s」を未チェックにしました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」のいずれかを含む値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」のいずれも含まない値を設定しました",
        "「%s」:%s(No.%d)の\nフィールド「%s」に「%s」のすべてを含む値を設定しました",
    };
    const int32_t code = GetOperatorCode();
    HDBField* field = Field(GetFieldID());
    if (field == nullptr || code < 0 || code > 18 || kFormats[code] == nullptr)
        return "";
    const std::string value = GetConditionValueText();
    // All sentences get the same five arguments in the same order. The two for checked and
    // unchecked boxes use the first four; printf ignores surplus arguments, so the value does no
    // harm there.
    return Printf(kFormats[code], GetApplicationName().c_str(), GetRecordWord().c_str(), static_cast<int>(GetRecordNumber()),
                  PropertyText(field, "Name").c_str(), value.c_str());
}

std::string HDBMailWriter::FormatFieldUpdatedText()
{
    HDBField* field = Field(GetFieldID());
    if (field == nullptr)
        return "";
    return Printf("「%s」:%s(No.%d)の\nフィールド「%s」を更新しました", GetApplicationName().c_str(),
                  GetRecordWord().c_str(), static_cast<int>(GetRecordNumber()), PropertyText(field, "Name").c_str());
}

std::string HDBMailWriter::FormatCommentAddedText()
{
    HObject* comment = Comment();
    if (comment == nullptr)
        return "";
    // The number shown is the comment's own "Number" property, not the ID it was found by.
    return Printf("「%s」の%s(No.%d)にコメント(No.%d)を追加しました", GetApplicationName().c_str(),
                  GetRecordWord().c_str(), static_cast<int>(GetRecordNumber()), comment->GetProperty("Number")->GetInt());
}

std::string HDBMailWriter::FormatAssignedText()
{
    return Printf("「%s」:%s(No.%d)の処理者を\n%s さんに割り当てました", GetApplicationName().c_str(),
                  GetRecordWord().c_str(), static_cast<int>(GetRecordNumber()), UserName(GetAssigneeID()).c_str());
}

// Links to the record for the kinds that concern one record and to the application's view for the
// rest. A nonzero link user asks for a link made for that user, and this one is returned without
// an outside address beside it.
std::string HDBMailWriter::FormatURLText()
{
    const bool recordLink = IsRecordKind();
    const uint32_t did = GetDatabaseID();
    const auto number = static_cast<uint32_t>(GetRecordNumber());
    const uint32_t linkUser = GetLinkUserID();
    HBasicString<> link;
    if (recordLink)
        MakeRecordURL(did, number, link, linkUser != 0, linkUser);
    else
        MakeViewURL(did, link, linkUser != 0, linkUser);
    // A personal short link stands alone; so does the ordinary one while
    // the installation has no address for outside access.
    if (linkUser != 0 || PropertyText(GetMailConfig(), "RemoteURL").empty())
        return Str(link);
    HBasicString<> external;
    if (recordLink)
        MakeExternalRecordURL(did, number, external);
    else
        MakeExternalViewURL(did, external);
    // With no inside link the outside one stands alone, without headings. When both exist, each is
    // put under its own heading.
    if (link.IsEmpty())
        return Str(external);
    return "アクセスURL\r\n" + Str(link) + "\r\nアクセスURL（外部）\r\n" + Str(external) + "\r\n";
}

std::string HDBMailWriter::FormatRecordContents()
{
    return FormatRecordContentsOf(Record());
}

// Writes a heading and then a block per listed field, in the order of the list: "[Name]", the
// value on the next line, and an empty line. A null record gives no heading either.
std::string HDBMailWriter::FormatRecordContentsOf(HObject* record)
{
    if (record == nullptr)
        return "";
    std::string text = "\n" + GetRecordWord() + "内容:\n";
    HDBMailRecordValueGenerator generator(Inner());
    for (uint32_t fid : GetListedFields()) {
        // The right to read is asked first. A field that may not be shown is skipped together with
        // its name, and so is a listed field that no longer exists.
        HDBField* field = IsFieldShown(record, fid) ? Field(fid) : nullptr;
        if (field == nullptr)
            continue;
        text += "[" + PropertyText(field, "Name") + "]\n" + generator.GetValueText(record, field) + "\n\n";
    }
    return text;
}

std::string HDBMailWriter::FormatCommentContent()
{
    // A comment is looked up only when its record is found, so a missing record hides the comment
    // too.
    HObject* comment = Record() ? Comment() : nullptr;
    if (comment == nullptr)
        return "";
    return "\nコメント内容:\n" + PropertyText(comment, "Comment");
}

// The notification writer's data ---------------------------------------------

HDBNotificationMailWriter::HDBNotificationMailWriter(int32_t kind, HDBNotificationCondition& condition)
    : m_kind(kind), m_condition(condition)
{
}

int32_t HDBNotificationMailWriter::GetConditionType() { return m_condition.GetEventType(); }

std::string HDBNotificationMailWriter::GetSubjectTemplate() { return m_condition.GetSubject(); }

bool HDBNotificationMailWriter::IsEventShown() { return m_condition.GetProperty("Event")->GetInt() != 0; }

bool HDBNotificationMailWriter::IsURLShown() { return m_condition.GetProperty("URL")->GetInt() != 0; }

bool HDBNotificationMailWriter::IsRecordShown()
{
    // The setting alone is not enough: a bulk edit or an import has no single record to quote, so
    // its mail stays without contents even when the setting is on.
    return IsRecordKind() && m_condition.GetProperty("Record")->GetInt() != 0;
}

bool HDBNotificationMailWriter::IsCommentShown()
{
    // Besides the setting, the event must be a new comment and the comment must be marked as
    // readable for this mail.
    return m_kind == kCommentAdded && m_commentReadable && m_condition.GetProperty("RecordComment")->GetInt() != 0;
}

std::string HDBNotificationMailWriter::GetFooter() { return m_condition.GetFooter(); }

// For conditions on a value or on a changed field, the field is the one named in the condition.
// For the others it is the field of the event itself, as the bulk edit text uses it.
uint32_t HDBNotificationMailWriter::GetFieldID()
{
    const int32_t type = GetConditionType();
    return type == HDBNotificationCondition::kValueMatched || type == HDBNotificationCondition::kFieldChanged
               ? m_condition.GetFID()
               : m_fid;
}

std::string HDBNotificationMailWriter::GetConditionValueText()
{
    // The text is made once and kept. A flag marks this because an empty text is a valid result
    // and could not tell "made" from "not yet made". It is set before the work, so an exception on
    // the first call leaves the text empty for later calls.
    if (!m_valueTextMade) {
        m_valueTextMade = true;
        HDBField* field = Field(m_condition.GetFID());
        if (field != nullptr && GetConditionType() == HDBNotificationCondition::kValueMatched) {
            HDBNotificationMailRecordValueGenerator generator(Inner(), m_condition);
            m_valueText = generator.GetValueTextOf(m_condition.GetValue(), field);
        }
    }
    return m_valueText;
}

int32_t HDBNotificationMailWriter::GetOperatorCode() { return m_condition.GetOperatorCode(); }

bool HDBNotificationMailWriter::IsFieldShown(HObject* record, uint32_t fid)
{
    (void)record;
    // Decided by the set of readable field IDs held in the writer, not by the record. An ID
    // missing from the set is hidden in both the subject and the body, so an empty set shows no
    // field values.
    return m_readable.count(fid) != 0;
}
