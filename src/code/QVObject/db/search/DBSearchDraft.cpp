// Search drafts (see DBSearchDraft.h).
#include "QVObject/db/search/DBSearchDraft.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "QVObject/common/PropertyText.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/records/DBDraftFile.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/search/DBSearchConditionParameter.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HSearch.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Holds groups of search conditions and fills them from a condition parameter, a stored query, a
// quick search text or a draft file. Each loader clears the draft first and adds its conditions
// through NewCondition or AddCondition, so loading replaces and never merges. Groups are numbered
// from 1 for callers but kept in arrays from 0, with an OR and a fuzzy flag beside each. Write and
// Read share one line format that goes by position, so a change to one needs the same change in
// the other. GetProperty and GetObject offer the groups under the names LoadFromQuery reads.
bool NameIs(const char* name, const char* expected)
{
    return name && CompareNoCase(name, expected, -1, -1) == 0;
}

const HValue& PropertyOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

// Besides an empty value only the integer 0 counts as not set; a text "0" counts as set.
bool IsSet(const HValue& value)
{
    return !value.IsEmpty() && (value.GetTag() != HValue::kInteger || value.GetInt() != 0);
}

// The names a stored search gives group 1 to 3.
struct GroupNames {
    char list[32] = "Conditions";
    char orFlag[32] = "OR";
    char fuzzy[32] = "Fuzzy1";

    // Group 1 keeps the defaults "Conditions", "OR" and "Fuzzy1", and group 2 gets "Conditions2",
    // "OR2" and "Fuzzy2". Only the fuzzy name carries a digit for group 1, which is why
    // GroupOfName needs bareIsFirst.
    explicit GroupNames(int32_t group)
    {
        if (group == 1)
            return;
        std::snprintf(list, sizeof list, "Conditions%d", group);
        std::snprintf(orFlag, sizeof orFlag, "OR%d", group);
        std::snprintf(fuzzy, sizeof fuzzy, "Fuzzy%d", group);
    }
};

// The group 1 to 3 a name ends in, the bare stem being group 1; 0 for
// anything else.
int32_t GroupOfName(const char* name, const char* stem, bool bareIsFirst)
{
    const size_t length = std::strlen(stem);
    if (!name || std::strlen(name) < length || CompareNoCase(name, stem, static_cast<int>(length),
                                                             static_cast<int>(length)) != 0)
        return 0;
    const char* rest = name + length;
    if (!*rest)
        return bareIsFirst ? 1 : 0;
    // With the stem "OR" and bareIsFirst, "OR" gives 1, "or3" gives 3, and both "OR1" and "OR23"
    // give 0. With the stem "Fuzzy" and no bare form, "Fuzzy1" gives 1 and "Fuzzy" gives 0.
    if ((rest[0] == '2' || rest[0] == '3' || (rest[0] == '1' && !bareIsFirst)) && !rest[1])
        return rest[0] - '0';
    return 0;
}

// A raw line break in a value would shift all the lines Read takes after it. The backslash is
// doubled so that a typed backslash followed by "n" does not read back as a line break.
void AppendEscaped(std::string& out, const char* text)
{
    for (const char* at = text ? text : ""; *at; ++at) {
        switch (*at) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default: out += *at; break;
        }
    }
}

// Unknown escapes stay as they are, so a backslash in a file of an older
// writer mostly reads back unchanged.
std::string Unescaped(std::string_view line)
{
    std::string text;
    text.reserve(line.size());
    for (size_t at = 0; at < line.size(); ++at) {
        // A backslash at the end of the line has no partner; the 0 matches no escape, so it is
        // kept as it is.
        const char next = at + 1 < line.size() ? line[at + 1] : '\0';
        const char* escaped = line[at] != '\\' ? nullptr
                              : next == '\\'   ? "\\"
                              : next == 'r'    ? "\r"
                              : next == 'n'    ? "\n"
                              : next == 't'    ? "\t"
                                               : nullptr;
        if (escaped) {
            text += escaped;
            // Skips the second character of the pair, so a doubled backslash followed by "n"
            // yields a backslash and an "n", not a line break.
            ++at;
        } else {
            text += line[at];
        }
    }
    return text;
}

void AppendLine(std::string& out, const HValue& value)
{
    // An empty value still writes its line, since Read tells the values apart only by their
    // position.
    const std::string text = value.GetString() ? value.GetString() : "";
    AppendEscaped(out, text.c_str());
    out += '\n';
}

// A decimal text as a 64-bit number; 0 when it spells none.
int64_t NumberOf(std::string_view line)
{
    // from_chars accepts neither leading spaces nor a plus sign, so both are passed over by hand.
    // Characters after the digits are ignored: "12x" gives 12.
    size_t at = 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    if (at < line.size() && line[at] == '+')
        ++at;
    int64_t number = 0;
    const auto [end, error] = std::from_chars(line.data() + at, line.data() + line.size(), number);
    (void)end;
    // from_chars leaves number unchanged on overflow, so the sign in the text decides which limit
    // is returned.
    if (error == std::errc::result_out_of_range)
        return line.substr(at).starts_with('-') ? std::numeric_limits<int64_t>::min()
                                                 : std::numeric_limits<int64_t>::max();
    return error == std::errc() ? number : 0;
}

int32_t Clamped32(int64_t number)
{
    // Out-of-range numbers stop at the limits and do not wrap: 3000000000 becomes 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(number, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The lines of a text, each without its "\n"; the last line may lack one.
class LineReader {
public:
    // Keeps only a view, and the lines handed out are views too, so the text must outlive both.
    explicit LineReader(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line)
    {
        if (m_at >= m_text.size())
            return false;
        const size_t end = m_text.find('\n', m_at);
        const size_t stop = end == std::string_view::npos ? m_text.size() : end;
        line = m_text.substr(m_at, stop - m_at);
        // May end up one past the size when the last line has no "\n"; the check at the top of
        // Next then ends the reading. "a\n" gives one line, not a second empty one.
        m_at = stop + 1;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// The words of a quick search, cut as the search collections cut them.
class SearchWords : public HSearch {
public:
    explicit SearchWords(const char* text)
    {
        // ParseSearchText takes no argument, so the text has to be in place before the call.
        GetSearchText() = text ? text : "";
        ParseSearchText();
    }
};

} // namespace

const HValue* HDBSearchDraftCondition::GetProperty(const char* name)
{
    // The table holds addresses of this condition's own members, so the pointer returned is good
    // only while the condition lives and shows later changes. An unknown name gives the shared
    // null value, not a null pointer.
    const struct {
        const char* name;
        const HValue* value;
    } properties[] = {{"FID", &m_fid},           {"Text", &m_text},
                      {"Expr", &m_expr},         {"DaySpanValue", &m_daySpanValue},
                      {"DaySpanExpr", &m_daySpanExpr}, {"DayValue", &m_dayValue}};
    for (const auto& property : properties) {
        if (NameIs(name, property.name))
            return property.value;
    }
    return &HValue::GetNullValue();
}

void HDBSearchDraftCondition::SetParsed(HValue& value, const char* text)
{
    if (!text || !*text)
        value.Clear();
    else
        value.Parse(text, static_cast<int>(std::strlen(text)));
}

// Stores the text as it stands, where SetParsed hands it to HValue::Parse. Both clear the value
// for a null or empty text.
void HDBSearchDraftCondition::SetPlain(HValue& value, const char* text)
{
    if (!text || !*text)
        value.Clear();
    else
        value.SetString(text);
}

void HDBSearchDraftCondition::SetNumber(HValue& value, int32_t number)
{
    // 0 is kept as an empty value, so a count of 0 and an unset count cannot be told apart.
    if (number == 0)
        value.Clear();
    else
        value.SetInt(number);
}

void* HDBSearchDraftConditions::GetInterface(int kind)
{
    // The cast has to come before the conversion to void*: the caller turns the pointer back into
    // an HCollection, whose address may differ from that of the whole object.
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

// The collection is its own iterator with a single position, so a second GetIterator restarts a
// walk still under way; nested walks over one group do not work.
HIterator* HDBSearchDraftConditions::GetIterator()
{
    m_position = m_items.GetHeadPosition();
    return this;
}

HObject* HDBSearchDraftConditions::GetNext()
{
    // The position is null after DeleteAll and for an empty group, so asking for an item then
    // throws and does not return null.
    if (!m_position)
        HTHROW(HInvalidArgumentException);
    return m_items.GetNextItem(m_position);
}

void HDBSearchDraftConditions::DeleteAll()
{
    m_items.DeleteAll();
    // The old position would point into a list node that is gone.
    m_position = nullptr;
}

const HValue* HDBSearchDraft::GetProperty(const char* name)
{
    // A flag that is off reads as the null value, not as 0, and any non-zero flag reads as the
    // shared true value.
    if (const int32_t group = GroupOfName(name, "OR", true))
        return m_or[group - 1] ? &GetTrueValue() : &HValue::GetNullValue();
    if (const int32_t group = GroupOfName(name, "Fuzzy", false))
        return m_fuzzy[group - 1] ? &GetTrueValue() : &HValue::GetNullValue();
    return &HValue::GetNullValue();
}

HObject* HDBSearchDraft::GetObject(const char* name)
{
    // An unknown name becomes group 0, for which Group returns null.
    return Group(GroupOfName(name, "Conditions", true));
}

HDBSearchDraftConditions* HDBSearchDraft::Group(int32_t group)
{
    // The one range check for callers' group numbers: the setters, NewCondition and AddCondition
    // rely on it and ignore a group outside 1 to kGroups.
    return group >= 1 && group <= kGroups ? &m_groups[group - 1] : nullptr;
}

HDBSearchDraftCondition* HDBSearchDraft::NewCondition(int32_t group)
{
    HDBSearchDraftConditions* conditions = Group(group);
    return conditions ? conditions->AddNew() : nullptr;
}

void HDBSearchDraft::SetOR(int32_t group, int32_t value)
{
    if (Group(group))
        m_or[group - 1] = value;
}

void HDBSearchDraft::SetFuzzy(int32_t group, int32_t value)
{
    if (Group(group))
        m_fuzzy[group - 1] = value;
}

void HDBSearchDraft::AddCondition(int32_t group, const HValue& fid, const HValue& text, const char* expr)
{
    HDBSearchDraftCondition* condition = NewCondition(group);
    if (!condition)
        return;
    // Copied at once: a non-text value's text form lives in a shared buffer.
    const std::string fidText = fid.GetString() ? fid.GetString() : "";
    condition->SetFID(fidText.c_str());
    const std::string textText = text.GetString() ? text.GetString() : "";
    condition->SetText(textText.c_str());
    condition->SetExpr(expr);
    condition->SetDaySpanValue(1);
}

// The two conditions make a range only while the group is joined by AND; the OR flag is not
// touched here. If either date is invalid nothing is added, so no half-open range arises.
void HDBSearchDraft::AddDateRange(int32_t group, const HValue& fid, const HDate& from, const HDate& to)
{
    if (!from.IsValid() || !to.IsValid())
        return;
    HBasicString<> text;
    AddCondition(group, fid, HValue().SetString(FormatDateValue(from, text)), "AE");
    AddCondition(group, fid, HValue().SetString(FormatDateValue(to, text)), "BE");
}

void HDBSearchDraft::AddDateTimeEqual(int32_t group, const HValue& fid, const HDateTime& dateTime)
{
    if (!dateTime.IsValid())
        return;
    HBasicString<> text;
    AddCondition(group, fid, HValue().SetString(FormatDateTimeValue(dateTime, text, true)), "EQ");
}

int32_t HDBSearchDraft::GetLastUsedGroup()
{
    // Searches from the top, so the result is a group number and not a count: with conditions in
    // groups 1 and 3 it is 3.
    for (int32_t group = kGroups; group >= 1; --group) {
        if (m_groups[group - 1].GetCount() > 0)
            return group;
    }
    return 0;
}

void HDBSearchDraft::Clear()
{
    for (int32_t group = 0; group < kGroups; ++group) {
        m_or[group] = 0;
        m_fuzzy[group] = 0;
        m_groups[group].DeleteAll();
    }
}

void HDBSearchDraft::LoadFromParameter(HDBSearchConditionParameter& parameter)
{
    Clear();
    // Groups beyond kGroups are dropped, which also ensures that NewCondition below finds its
    // group.
    const uint32_t groups = std::min<uint32_t>(parameter.GetGroupCount(), kGroups);
    for (uint32_t group = 1; group <= groups; ++group) {
        const uint32_t count = parameter.GetConditionCount(group);
        // An empty group keeps its cleared flags, and the groups after it keep their numbers.
        if (count == 0)
            continue;
        const auto number = static_cast<int32_t>(group);
        SetOR(number, parameter.GetOR(group));
        SetFuzzy(number, parameter.GetFuzzy(group));
        for (uint32_t index = 0; index < count; ++index) {
            HDBSearchDraftCondition* condition = NewCondition(number);
            // The text returned is a temporary that lives to the end of this statement, long
            // enough for the setter to take it over.
            condition->SetFID(parameter.GetFID(group, index).GetText());
            condition->SetText(parameter.GetText(group, index).GetText());
            condition->SetExpr(parameter.GetExpr(group, index).GetText());
            condition->SetDaySpanValue(parameter.GetDaySpanValue(group, index));
            condition->SetDaySpanExpr(parameter.GetDaySpanExpr(group, index).GetText());
            condition->SetDayValue(parameter.GetDayValue(group, index));
        }
    }
}

void HDBSearchDraft::LoadFromQuery(HObject* query)
{
    Clear();
    if (!query)
        return;
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    const std::string userName = PropertyText(user, "Name");
    for (int32_t group = 1; group <= kGroups; ++group) {
        const GroupNames names(group);
        SetOR(group, PropertyOf(query, names.orFlag).GetInt());
        SetFuzzy(group, PropertyOf(query, names.fuzzy).GetInt());
        HObject* list = query->GetObject(names.list);
        // The first missing list ends the whole load: without "Conditions2", "Conditions3" is not
        // looked at. The flags of the group that stops it are already set by then.
        if (!InterfaceOf<HCollection>(list))
            return;
        EveryCollectionMember(list, [&](HObject* item) {
            HDBSearchDraftCondition* condition = NewCondition(group);
            condition->SetFID(PropertyText(item, "FID").c_str());
            const bool login = IsSet(PropertyOf(item, "Login"));
            // A login condition is resolved now: it gets the name of the user logged in at load
            // time in place of its stored text. The draft keeps no login mark, so a draft saved
            // afterwards holds that name as ordinary text.
            condition->SetText(login ? userName.c_str() : PropertyText(item, "Text").c_str());
            condition->SetExpr(PropertyText(item, "Expr").c_str());
            condition->SetDaySpanValue(PropertyOf(item, "DaySpanValue").GetInt());
            condition->SetDaySpanExpr(PropertyText(item, "DaySpanExpr").c_str());
            condition->SetDayValue(PropertyOf(item, "DayValue").GetDWord());
        });
    }
}

// Each word becomes its own "CO" condition without a field. Clear has left the OR flag of group 1
// at 0, so the words are joined by AND and a record must contain all of them.
void HDBSearchDraft::LoadFromSearchText(const char* text)
{
    Clear();
    SearchWords words(text);
    const HValue none;
    // When the parsing yields no words, the whole search text becomes the single condition, so the
    // draft always ends up with at least one.
    if (words.GetWords().GetCount() == 0) {
        AddCondition(1, none, HValue().SetString(words.GetSearchText()), "CO");
        return;
    }
    for (auto* node = words.GetWords().GetHeadPosition(); node; node = node->pNext)
        AddCondition(1, none, HValue().SetString(node->item), "CO");
}

void HDBSearchDraft::Load(const char* keyText)
{
    LoadRead(keyText);
}

bool HDBSearchDraft::LoadRead(const char* keyText)
{
    // Clearing comes before the checks, so a failed load leaves an empty draft and not the
    // previous conditions.
    Clear();
    // A null text would make a new key.
    if (!keyText)
        return false;
    std::string bytes;
    if (!ReadDraftFile(HDBDraftKey(keyText), bytes, kFileLimit))
        return false;
    Read(bytes);
    return true;
}

void HDBSearchDraft::Save(const char* keyText)
{
    if (!keyText || !*keyText)
        return;
    const HDBDraftKey key(keyText);
    // A key without a slot or text names no draft, so nothing is written, and the caller is not
    // told.
    if (key.GetSlot() == 0 || key.GetText().GetLength() == 0)
        return;
    WriteDraftFile(key, Write());
}

std::string HDBSearchDraft::Write()
{
    std::string out;
    bool first = true;
    for (int32_t group = 0; group < kGroups; ++group) {
        const auto& items = m_groups[group].GetItems();
        // Empty groups leave no trace and group numbers are not written, so conditions in groups 1
        // and 3 read back as groups 1 and 2.
        if (items.GetCount() == 0)
            continue;
        // The tab line stands only between groups; after the last one the text simply ends, which
        // Read takes as the end.
        if (!first)
            out += "\t\n";
        first = false;
        out += m_or[group] ? "1\n" : "0\n";
        out += m_fuzzy[group] ? "1\n" : "0\n";
        for (auto position = items.GetHeadPosition(); position; position = position->pNext) {
            const HDBSearchDraftCondition* item = HItems<HDBSearchDraftCondition>::ItemAt(position);
            out += '\n';
            AppendLine(out, item->GetFID());
            AppendLine(out, item->GetText());
            AppendLine(out, item->GetExpr());
            out += std::to_string(item->GetDaySpanValue().GetInt()) + '\n';
            AppendLine(out, item->GetDaySpanExpr());
            out += std::to_string(item->GetDayValue().GetDWord()) + '\n';
        }
    }
    return out;
}

// Running out of lines is the normal end, so each early return keeps what has been read so far.
// Groups beyond kGroups are left unread.
void HDBSearchDraft::Read(std::string_view text)
{
    Clear();
    LineReader lines(text);
    std::string_view line;
    if (!lines.Next(line))
        return;
    for (int32_t group = 1; group <= kGroups; ++group) {
        SetOR(group, NumberOf(line) != 0);
        if (!lines.Next(line))
            return;
        SetFuzzy(group, NumberOf(line) != 0);
        if (!lines.Next(line))
            return;
        // Here line is the one before a condition: a lone tab ends the group, and anything else,
        // normally the empty line, starts a condition. The tab is looked for only at this place,
        // never among the values.
        while (line != "\t") {
            // All six lines are collected before the condition is created, so a text cut off in
            // the middle adds no half-filled condition.
            std::string_view values[6];
            for (std::string_view& value : values) {
                if (!lines.Next(value))
                    return;
            }
            HDBSearchDraftCondition* condition = NewCondition(group);
            condition->SetFID(Unescaped(values[0]).c_str());
            condition->SetText(Unescaped(values[1]).c_str());
            condition->SetExpr(Unescaped(values[2]).c_str());
            condition->SetDaySpanValue(Clamped32(NumberOf(values[3])));
            condition->SetDaySpanExpr(Unescaped(values[4]).c_str());
            // Write puts this out unsigned, so it goes through 64 bits without Clamped32, which
            // would cut values above 2147483647.
            condition->SetDayValue(static_cast<uint32_t>(NumberOf(values[5])));
            if (!lines.Next(line))
                return;
        }
        // Steps from the tab line to the next group's OR line, which the top of the loop expects
        // in line.
        if (!lines.Next(line))
            return;
    }
}
