// Search drafts: the draft file written and read back (random drafts with
// every kind of value, cut and damaged files, the format as other writers
// lay it out), drafts kept only under the acting user's own keys, filling
// from saved queries and quick-search texts, and the condition factory
// finding through a draft what it finds through the same stored groups.
#include "QVObject/db/search/DBSearchDraft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "db/DBStoredSearchTestSupport.h"
#include "db/DraftFolderTestSupport.h"
#include "ThrownCode.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/search/DBSearchConditionParameter.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

namespace {

HValue Text(const char* text)
{
    return HValue().SetString(text);
}
HValue Int(int32_t number)
{
    return HValue().SetInt(number);
}

// A group's items as one line each: the six values' tags and text forms.
std::string Describe(HDBSearchDraftConditions& group)
{
    // A group without items gives the empty string, and an item ends in "\n", which Compacted and
    // the cut-file test rely on. The expected texts in the tests show the tags: 0 for an empty
    // value, 1 for an integer, 3 for a string, so "1:42|" and "3:42|" tell a number from the same
    // digits kept as text.
    std::string out;
    for (auto position = group.GetItems().GetHeadPosition(); position; position = position->pNext) {
        HDBSearchDraftCondition* item = HItems<HDBSearchDraftCondition>::ItemAt(position);
        for (const char* name : {"FID", "Text", "Expr", "DaySpanValue", "DaySpanExpr", "DayValue"}) {
            const HValue* value = item->GetProperty(name);
            out += std::to_string(value->GetTag()) + ":" + value->GetString() + "|";
        }
        out += "\n";
    }
    return out;
}

// The draft as its groups' flags and items.
std::vector<std::string> Groups(HDBSearchDraft& draft)
{
    // The result has nine entries in a fixed order that Compacted indexes into: 0 to 2 are the
    // items of groups 1 to 3, 3 to 5 their OR flags, 6 to 8 their Fuzzy flags. The first group's
    // flag is named "OR" without a number, while its fuzzy flag is "Fuzzy1".
    std::vector<std::string> groups;
    for (const char* name : {"Conditions", "Conditions2", "Conditions3"}) {
        auto* group = dynamic_cast<HDBSearchDraftConditions*>(draft.GetObject(name));
        groups.push_back(Describe(*group));
    }
    for (const char* name : {"OR", "OR2", "OR3", "Fuzzy1", "Fuzzy2", "Fuzzy3"})
        groups.push_back(draft.GetProperty(name)->IsEmpty() ? "0" : "1");
    return groups;
}

// The draft as saving keeps it: groups without items leave no trace, the
// others move up.
std::vector<std::string> Compacted(HDBSearchDraft& draft)
{
    const std::vector<std::string> all = Groups(draft);
    std::vector<std::string> items, ors, fuzzies;
    // A group's two flags travel with its items, so with items in group 2 alone the result has
    // them at index 0 and their flags at 3 and 6. The flags of a group without items are dropped
    // even when set.
    for (size_t group = 0; group < 3; ++group) {
        if (all[group].empty())
            continue;
        items.push_back(all[group]);
        ors.push_back(all[3 + group]);
        fuzzies.push_back(all[6 + group]);
    }
    // Padding back to three groups keeps the nine-entry layout, so the result compares directly
    // with that of Groups.
    while (items.size() < 3) {
        items.push_back("");
        ors.push_back("0");
        fuzzies.push_back("0");
    }
    items.insert(items.end(), ors.begin(), ors.end());
    items.insert(items.end(), fuzzies.begin(), fuzzies.end());
    return items;
}

std::string RandomText(std::mt19937& random)
{
    // The pieces include what the file format itself uses: "\n" ends a value line and "\t\n"
    // separates two groups. The two characters backslash and n stand beside a real line break
    // because the two must stay distinct after writing and reading. Digits, signs and a decimal
    // point can join into texts that look like numbers, and "\xE3\x80\x80" is the ideographic
    // space in UTF-8.
    static const char* const pieces[] = {"a",  "Z",   "\r", "\n", "\t", "\\",  "\\n", " ",          "42",
                                         "4.5", "0",  "-",  "\"", "日本", "ａ", "\xE3\x80\x80", "\t\n",
                                         "ts.", "da.", "CO", "\r\n"};
    std::string text;
    for (int count = static_cast<int>(random() % 6); count > 0; --count)
        text += pieces[random() % std::size(pieces)];
    return text;
}

HValue RandomValue(std::mt19937& random)
{
    // Remainders 4 and 5 both reach the default, so a third of the values are random texts.
    // Integers run from -1000000 to 999999.
    switch (random() % 6) {
    case 0:
        return HValue();
    case 1:
        return Int(static_cast<int32_t>(random() % 2000000) - 1000000);
    case 2: {
        // Days stop at 28, so the date is valid in whatever month is drawn.
        HDate date;
        date.Set(2000 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 12),
                 1 + static_cast<int>(random() % 28));
        return HValue().SetDate(date);
    }
    case 3:
        return HValue().SetTimeStamp(static_cast<int32_t>(random()));
    default:
        return Text(RandomText(random).c_str());
    }
}

void FillRandomly(HDBSearchDraft& draft, std::mt19937& random)
{
    // The flags are drawn separately from the items, and a group gets 0 to 3 items. Flagged groups
    // without items and gaps between used groups therefore both occur, which are the cases
    // Compacted has to model.
    draft.Clear();
    for (int32_t group = 1; group <= 3; ++group) {
        draft.SetOR(group, static_cast<int32_t>(random() % 2));
        draft.SetFuzzy(group, static_cast<int32_t>(random() % 2));
        for (int count = static_cast<int>(random() % 4); count > 0; --count) {
            HDBSearchDraftCondition* item = draft.NewCondition(group);
            item->SetFID(std::string(RandomValue(random).GetString()).c_str());
            item->SetText(std::string(RandomValue(random).GetString()).c_str());
            item->SetExpr(RandomText(random).c_str());
            // The extreme values are mixed in deliberately often, since a plain draw from the
            // generator would hardly ever hit them. DayValue is otherwise 0, 1 or 2, so zero,
            // which reads back from a file as an empty value, comes up often too.
            item->SetDaySpanValue(random() % 3 == 0 ? INT32_MIN : static_cast<int32_t>(random()));
            item->SetDaySpanExpr(RandomText(random).c_str());
            item->SetDayValue(random() % 3 == 0 ? UINT32_MAX : static_cast<uint32_t>(random() % 3));
        }
    }
}

// Every item of the draft, one line each, groups in order.
std::string AllItems(HDBSearchDraft& draft)
{
    // Flags are left out and the groups run together, so the result is the same wherever the group
    // borders lie.
    std::string items;
    const std::vector<std::string> groups = Groups(draft);
    for (size_t group = 0; group < 3; ++group)
        items += groups[group];
    return items;
}

TEST(DBSearchDraft, RandomDraftsComeBackAsWritten)
{
    // The seed is fixed and the standard defines the generator's output, so a failing round comes
    // back on the next run.
    std::mt19937 random(2026);
    for (int round = 0; round < 400; ++round) {
        HDBSearchDraft draft, back;
        FillRandomly(draft, random);
        const std::string file = draft.Write();
        back.Read(file);
        // The comparison is with the compacted draft because writing moves used groups up. Writing
        // the reread draft must then give the same bytes, as nothing is left to move.
        ASSERT_EQ(Groups(back), Compacted(draft)) << file;
        EXPECT_EQ(back.Write(), file);
    }
}

TEST(DBSearchDraft, ValuesReadBackFromTheirTextForms)
{
    HDBSearchDraft draft;
    draft.AddCondition(2, Int(123), Text("42"), "EQ");
    draft.AddCondition(2, Text("RNumber"), Text("4.5"), "GE");
    draft.AddCondition(2, Text("0123456789"), Text(""), "CO");
    const std::string file = draft.Write();
    // The file starts with the group's OR and Fuzzy flags. An item is an empty line followed by
    // six value lines: FID, Text, Expr, DaySpanValue, DaySpanExpr and DayValue. AddCondition
    // leaves a DaySpanValue of 1, and the empty DayValue is written as 0. Groups 1 and 3 have no
    // items and leave nothing in the file.
    EXPECT_EQ(file,
              "0\n0\n"
              "\n123\n42\nEQ\n1\n\n0\n"
              "\nRNumber\n4.5\nGE\n1\n\n0\n"
              "\n0123456789\n\nCO\n1\n\n0\n");
    HDBSearchDraft back;
    back.Read(file);
    EXPECT_EQ(back.GetLastUsedGroup(), 1) << "a lone group 2 loads back as group 1";
    // Types are not stored, so reading derives them from the text: "42" becomes an integer, while
    // "4.5" stays a string and so does "0123456789", whose leading zero an integer would lose. An
    // empty line and a DayValue of 0 both give an empty value.
    EXPECT_EQ(Describe(*dynamic_cast<HDBSearchDraftConditions*>(back.GetObject("Conditions"))),
              "1:123|1:42|3:EQ|1:1|0:|0:|\n"
              "3:RNumber|3:4.5|3:GE|1:1|0:|0:|\n"
              "3:0123456789|0:|3:CO|1:1|0:|0:|\n");
}

TEST(DBSearchDraft, FilesLaidOutByTheFormatAreRead)
{
    // In the third case the line holding just a tab ends group 1, and the next two lines, 0 and 1,
    // are group 2's OR and Fuzzy. Its item has an empty FID line, and its DaySpanValue of 0 reads
    // as empty. In the fourth case a flag of 7 counts as set, and 99999999999 is held at
    // 2147483647.
    const struct {
        const char* file;
        std::vector<std::string> groups;
    } cases[] = {
        {"", {"", "", "", "0", "0", "0", "0", "0", "0"}},
        {"garbage", {"", "", "", "0", "0", "0", "0", "0", "0"}},
        {"1\n0\n\n123\nabc\nCO\n1\n\n0\n\t\n0\n1\n\n\n42\nEQ\n0\n\n20261220\n",
         {"1:123|3:abc|3:CO|1:1|0:|0:|\n", "0:|1:42|3:EQ|0:|0:|1:20261220|\n", "", "1", "0", "0", "0", "1", "0"}},
        // Without the last "\n", with CR line ends kept in the values, and
        // numbers that overflow or spell none.
        {"7\n1\n\nF\r\nt\r\nCO\n99999999999\nx\n-1", {"3:F\r|3:t\r|3:CO|1:2147483647|3:x|1:-1|\n", "", "",
                                                        "1", "0", "0", "1", "0", "0"}},
        // A fourth block is not read.
        {"0\n0\n\n1\n\n\n\n\n\n\t\n0\n0\n\n2\n\n\n\n\n\n\t\n0\n0\n\n3\n\n\n\n\n\n\t\n1\n1\n\n4\n\n\n\n\n\n",
         {"1:1|0:|0:|0:|0:|0:|\n", "1:2|0:|0:|0:|0:|0:|\n", "1:3|0:|0:|0:|0:|0:|\n", "0", "0", "0", "0", "0",
          "0"}},
    };
    for (const auto& c : cases) {
        HDBSearchDraft draft;
        // Reading must replace what the draft held, even when the file is empty or has no usable
        // item.
        draft.AddCondition(1, Int(5), Text("left over"), "CO");
        draft.Read(c.file);
        EXPECT_EQ(Groups(draft), c.groups) << c.file;
    }
}

TEST(DBSearchDraft, ACutFileYieldsTheItemsReadSoFar)
{
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        // The whole file is read back for comparison instead of using the draft itself, so that
        // both sides have gone through the same text forms and the same moving up of groups.
        HDBSearchDraft draft, whole;
        FillRandomly(draft, random);
        const std::string file = draft.Write();
        whole.Read(file);
        const std::string items = AllItems(whole);
        // The cut positions are bytes and include 0 and the full length, so a cut may fall inside
        // a multi-byte character, an escape or a number. A DayValue line of 20261220 cut after
        // four bytes, for instance, would read as 2026.
        for (size_t cut = 0; cut <= file.size(); ++cut) {
            HDBSearchDraft part;
            part.Read(std::string_view(file).substr(0, cut));
            const std::string read = AllItems(part);
            // The last item read may end in a value line that was cut.
            const size_t settled = read.empty() ? 0 : read.find_last_of('\n', read.size() - 2) + 1;
            EXPECT_EQ(items.compare(0, settled, read, 0, settled), 0) << cut;
            // A cut may lose items but must not add any. Line breaks inside values are counted on
            // both sides as well.
            EXPECT_LE(std::count(read.begin(), read.end(), '\n'), std::count(items.begin(), items.end(), '\n'));
        }
    }
}

TEST(DBSearchDraft, DamagedFilesReadWithoutFailingAndSettleAfterOneRound)
{
    std::mt19937 random(11);
    // The characters that carry meaning in the format are favoured, with "\n" listed twice, and
    // \xE3\x80 is an unfinished UTF-8 sequence. One byte in four is drawn from the full byte range
    // instead, which includes zero bytes. The "- 1" keeps the array's closing zero out of the
    // choice.
    const char alphabet[] = "01\t\n\n\\rn-9a\r \xE3\x80";
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 200, '\0');
        for (char& byte : bytes)
            byte = random() % 4 == 0 ? static_cast<char>(random()) : alphabet[random() % (sizeof alphabet - 1)];
        HDBSearchDraft draft, again;
        draft.Read(bytes);
        // The first write need not match the damaged input, because reading may drop or normalise
        // parts of it. What it writes must be stable, though: reading and writing once more gives
        // the same bytes.
        const std::string file = draft.Write();
        again.Read(file);
        ASSERT_EQ(again.Write(), file) << bytes;
    }
}

TEST(DBSearchDraft, NamesGroupsAndSetters)
{
    HDBSearchDraft draft;
    // Groups are numbered from 1 to 3. Outside that range NewCondition returns null and the flag
    // setters have no effect.
    EXPECT_EQ(draft.NewCondition(0), nullptr);
    EXPECT_EQ(draft.NewCondition(4), nullptr);
    draft.SetOR(4, 1);
    draft.SetFuzzy(0, 1);
    draft.SetOR(2, 1);
    draft.SetFuzzy(3, 5);
    // The last used group is determined by items, so the flags just set on groups 2 and 3 do not
    // count. One item in group 2 raises it to 2 even though group 1 is empty.
    EXPECT_EQ(draft.GetLastUsedGroup(), 0);
    draft.NewCondition(2)->SetExpr("NE");
    EXPECT_EQ(draft.GetLastUsedGroup(), 2);
    const struct {
        const char* name;
        bool set;
    } flags[] = {{"or2", true}, {"OR", false}, {"Or3", false}, {"FUZZY3", true}, {"fuzzy1", false},
                 {"OR1", false}, {"OR4", false}, {"Fuzzy", false}, {"Fuzzy33", false}, {"", false}};
    // Flag names match without regard to case, but the whole name has to fit: "OR1" and "Fuzzy"
    // are not names of group 1's flags. An unknown name still yields a value, which reads as 0,
    // and the 5 given to SetFuzzy comes back as 1.
    for (const auto& flag : flags)
        EXPECT_EQ(draft.GetProperty(flag.name)->GetInt(), flag.set ? 1 : 0) << flag.name;
    EXPECT_EQ(draft.GetObject("conditions2"), draft.GetObject("Conditions2"));
    EXPECT_NE(draft.GetObject("CONDITIONS"), nullptr);
    for (const char* name : {"Conditions1", "Conditions4", "Condition", "Login"})
        EXPECT_EQ(draft.GetObject(name), nullptr) << name;

    HObject* group = draft.GetObject("Conditions2");
    // A group offers its items as a collection to be iterated and refuses the vector interface.
    // Going past the last item throws instead of returning null, so callers have to ask HasNext
    // first.
    EXPECT_EQ(group->GetInterface(IFACE_VECTOR), nullptr);
    HCollection* items = InterfaceOf<HCollection>(group);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetCount(), 1);
    HIterator* walk = items->GetIterator();
    HObject* item = walk->GetNext();
    EXPECT_STREQ(item->GetProperty("expr")->GetString(), "NE");
    EXPECT_TRUE(item->GetProperty("Login")->IsEmpty());
    EXPECT_FALSE(walk->HasNext());
    EXPECT_THROW(walk->GetNext(), HInvalidArgumentException);

    auto* condition = dynamic_cast<HDBSearchDraftCondition*>(item);
    // Setting 0 or an empty text clears a value that was set before. The date goes in as text and
    // must compare equal to a date value, so the text form loses nothing here.
    condition->SetDaySpanValue(3);
    condition->SetDaySpanValue(0);
    condition->SetExpr("");
    HDate date;
    date.Set(2026, 12, 20);
    condition->SetText(std::string(HValue().SetDate(date).GetString()).c_str());
    EXPECT_TRUE(condition->GetDaySpanValue().IsEmpty());
    EXPECT_TRUE(condition->GetExpr().IsEmpty());
    EXPECT_EQ(condition->GetText(), HValue().SetDate(date));

    draft.Clear();
    EXPECT_EQ(draft.GetLastUsedGroup(), 0);
    EXPECT_TRUE(draft.GetProperty("OR2")->IsEmpty());
}

TEST(DBSearchDraft, DateItemsNeedValidDatesAndTimes)
{
    HDate good, bad;
    good.Set(2026, 1, 5);
    bad.Set(2026, 2, 30);
    // A range becomes two items, AE for the start and BE for the end. If either date is missing or
    // invalid, as February 30 is, neither item is added, so no half-open range results.
    const struct {
        HDate from, to;
        std::string expected;
    } ranges[] = {
        {good, good, "0:|3:2026/1/5|3:AE|1:1|0:|0:|\n0:|3:2026/1/5|3:BE|1:1|0:|0:|\n"},
        {good, bad, ""},
        {bad, good, ""},
        {HDate::None(), good, ""},
    };
    for (const auto& range : ranges) {
        HDBSearchDraft draft;
        draft.AddDateRange(1, HValue(), range.from, range.to);
        EXPECT_EQ(Describe(*dynamic_cast<HDBSearchDraftConditions*>(draft.GetObject("Conditions"))),
                  range.expected);
    }
    // 24:00:00 is accepted as the end of the day, but one second more is refused, as are minute 60
    // and hundredth 100. A refused time adds no item at all.
    const struct {
        int hour, minute, second, hundredths;
        std::string expected;
    } times[] = {
        {9, 5, 7, 0, "1:7|3:2026/1/5 9:05:07|3:EQ|1:1|0:|0:|\n"},
        {24, 0, 0, 0, "1:7|3:2026/1/5 24:00:00|3:EQ|1:1|0:|0:|\n"},
        {24, 0, 1, 0, ""},
        {23, 60, 0, 0, ""},
        {23, 0, 0, 100, ""},
    };
    for (const auto& time : times) {
        HDateTime dateTime{good, {}};
        dateTime.time.Set(time.hour, time.minute, time.second, time.hundredths);
        HDBSearchDraft draft;
        draft.AddDateTimeEqual(1, Int(7), dateTime);
        EXPECT_EQ(Describe(*dynamic_cast<HDBSearchDraftConditions*>(draft.GetObject("Conditions"))), time.expected)
            << time.hour << ":" << time.second;
    }
    // A valid time does not make up for an invalid date: the draft stays without items.
    HDBSearchDraft draft;
    draft.AddDateTimeEqual(1, Int(7), HDateTime{bad, {10, 0, 0, 0}});
    EXPECT_EQ(draft.GetLastUsedGroup(), 0);
}

TEST(DBSearchDraft, QuickSearchTextsBecomeContainsItems)
{
    // The ideographic space splits words like a plain one, and quotes keep "a b" together. The
    // word 12 becomes an integer. An empty text still gives one item, with an empty value. The
    // first literal is written in two parts because a hex escape takes in as many hex digits as
    // follow, and d, e and f are hex digits.
    const struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"abc\xE3\x80\x80" "def", "0:|3:abc|3:CO|1:1|0:|0:|\n0:|3:def|3:CO|1:1|0:|0:|\n"},
        {"\"a b\" 12", "0:|3:a b|3:CO|1:1|0:|0:|\n0:|1:12|3:CO|1:1|0:|0:|\n"},
        {"  only ", "0:|3:only|3:CO|1:1|0:|0:|\n"},
        {"", "0:|0:|3:CO|1:1|0:|0:|\n"},
    };
    for (const auto& c : cases) {
        HDBSearchDraft draft;
        // The flag and the item in group 2 are there to be discarded: loading a search text
        // replaces the whole draft, not just group 1.
        draft.SetOR(1, 1);
        draft.AddCondition(2, Int(1), Int(1), "EQ");
        draft.LoadFromSearchText(c.text);
        EXPECT_EQ(Groups(draft), (std::vector<std::string>{c.expected, "", "", "0", "0", "0", "0", "0", "0"}))
            << c.text;
    }
}

// A search form of fixed groups; a group it is asked for that it does not
// have fails the test.
class FormParameter : public HDBSearchConditionParameter {
public:
    struct Item {
        const char* fid;
        const char* text;
        const char* expr;
        int login;
        int32_t daySpan;
        const char* daySpanExpr;
        int32_t day;
    };
    struct Group {
        int orFlag, fuzzy;
        std::vector<Item> items;
    };
    // The count is passed separately from the groups so that a form can claim more groups than it
    // has, as the cases with 5 and 4000000000 do.
    FormParameter(uint32_t count, std::vector<Group> groups) : m_count(count), m_groups(std::move(groups)) {}

    uint32_t GetGroupCount() override { return m_count; }
    int GetOR(uint32_t group) override { return At(group).orFlag; }
    int GetFuzzy(uint32_t group) override { return At(group).fuzzy; }
    uint32_t GetConditionCount(uint32_t group) override { return static_cast<uint32_t>(At(group).items.size()); }
    HBasicString<> GetFID(uint32_t group, uint32_t item) override { return TextOf(ItemAt(group, item).fid); }
    HBasicString<> GetText(uint32_t group, uint32_t item) override { return TextOf(ItemAt(group, item).text); }
    HBasicString<> GetExpr(uint32_t group, uint32_t item) override { return TextOf(ItemAt(group, item).expr); }
    int IsLogin(uint32_t group, uint32_t item) override { return ItemAt(group, item).login; }
    int32_t GetDaySpanValue(uint32_t group, uint32_t item) override { return ItemAt(group, item).daySpan; }
    HBasicString<> GetDaySpanExpr(uint32_t group, uint32_t item) override
    {
        return TextOf(ItemAt(group, item).daySpanExpr);
    }
    uint32_t GetDayValue(uint32_t group, uint32_t item) override { return ItemAt(group, item).day; }

private:
    Group& At(uint32_t group)
    {
        // Groups count from 1 and items from 0. The expectation names the group in the test
        // output, and at() then throws, since there is no group to return. For group 0 the
        // subtraction wraps to a huge index, which at() rejects too.
        EXPECT_TRUE(group >= 1 && group <= m_groups.size()) << group;
        return m_groups.at(group - 1);
    }
    Item& ItemAt(uint32_t group, uint32_t item) { return At(group).items.at(item); }
    // A null text stands for an empty one, which lets the form's items leave out values.
    static HBasicString<> TextOf(const char* text) { return HBasicString<>(text ? text : ""); }

    uint32_t m_count;
    std::vector<Group> m_groups;
};

TEST(DBSearchDraft, SearchFormsFillTheGroupsTheyHaveConditionsIn)
{
    // The second group has both flags set but no items, and the expected results show its flags as
    // 0. The third stays in place as group 3, since moving up happens on writing, not on loading a
    // form. The fourth lies beyond what a draft holds. The first item's login mark leaves its text
    // 42 as it is, unlike the Login property of a query item.
    const std::vector<FormParameter::Group> form = {
        {1, 1, {{"12", "42", "EQ", 1, 7, "DA", 3}, {nullptr, "a\tb", "CO", 0, 0, nullptr, 0}}},
        {1, 1, {}},
        {0, 1, {{"CTime", "", "LT", 0, -1, "MB", 0}}},
        {1, 1, {{"9", "never read", "EQ", 0, 0, nullptr, 0}}},
    };
    // A count of 4000000000 does not fit a signed 32-bit integer and must neither turn negative
    // nor lead to a request for a fourth group. A count of 0 still empties the draft.
    const struct {
        uint32_t count;
        std::vector<std::string> expected;
    } cases[] = {
        {5,
         {"1:12|1:42|3:EQ|1:7|3:DA|1:3|\n0:|3:a\tb|3:CO|0:|0:|0:|\n", "", "3:CTime|0:|3:LT|1:-1|3:MB|0:|\n", "1",
          "0", "0", "1", "0", "1"}},
        {1, {"1:12|1:42|3:EQ|1:7|3:DA|1:3|\n0:|3:a\tb|3:CO|0:|0:|0:|\n", "", "", "1", "0", "0", "1", "0", "0"}},
        {0, {"", "", "", "0", "0", "0", "0", "0", "0"}},
        {4000000000u,
         {"1:12|1:42|3:EQ|1:7|3:DA|1:3|\n0:|3:a\tb|3:CO|0:|0:|0:|\n", "", "3:CTime|0:|3:LT|1:-1|3:MB|0:|\n", "1",
          "0", "0", "1", "0", "1"}},
    };
    for (const auto& c : cases) {
        FormParameter parameter(c.count, form);
        HDBSearchDraft draft;
        draft.AddCondition(1, Int(1), Int(1), "NE");
        draft.LoadFromParameter(parameter);
        EXPECT_EQ(Groups(draft), c.expected) << c.count;
    }
}

class DBSearchDraftFileTest : public DraftFolderTest {
protected:
    void SetUp() override
    {
        DraftFolderTest::SetUp();
        // The owner has to be acting before a test makes its key, since drafts are kept under the
        // acting user. The line break in the text makes the saved file depend on escaping.
        As(owner);
        draft.AddCondition(1, Int(3), Text("line\r\nbreak"), "CO");
    }
    static std::string PathOf(const HDBDraftKey& key)
    {
        HBasicString<> path;
        return key.GetFilePath(path) ? path.GetText() : "";
    }
    static std::string ReadAll(const std::string& path)
    {
        // Binary mode keeps line ends as they are on disk, so the result compares byte for byte
        // with Write. A file that cannot be opened gives an empty string, the same as an empty
        // file.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    HDBSearchDraft draft;
};

TEST_F(DBSearchDraftFileTest, TheOwnerSavesAndLoadsUnderTheKey)
{
    const HDBDraftKey key(nullptr);
    draft.Save(key.GetText().GetText());
    EXPECT_EQ(ReadAll(PathOf(key)), draft.Write());
    HDBSearchDraft back;
    back.Load(key.GetText().GetText());
    // The groups compare without Compacted because the draft uses just group 1, so nothing moves
    // up.
    EXPECT_EQ(Groups(back), Groups(draft));

    // Saving a draft without items replaces the earlier content, so the old conditions do not come
    // back on the next load.
    HDBSearchDraft empty;
    empty.Save(key.GetText().GetText());
    EXPECT_EQ(ReadAll(PathOf(key)), "") << "a draft without items leaves an empty file";
    back.Load(key.GetText().GetText());
    EXPECT_EQ(back.GetLastUsedGroup(), 0);

    back.AddCondition(1, Int(1), Int(1), "EQ");
    back.Load(nullptr);
    EXPECT_EQ(back.GetLastUsedGroup(), 0) << "no key loads nothing";
}

TEST_F(DBSearchDraftFileTest, KeysThatNameNoFileWriteNothing)
{
    // Saving under such a text is silently skipped, with no exception, and loading empties the
    // draft. The last text would climb out of the draft folder if it were taken as part of a path.
    for (const char* text : {"", "x", "4abc", "1../../x"}) {
        draft.Save(text);
        HDBSearchDraft back;
        back.AddCondition(1, Int(1), Int(1), "EQ");
        back.Load(text);
        EXPECT_EQ(back.GetLastUsedGroup(), 0) << text;
    }
    draft.Save(nullptr);
    const std::string slot = scratch.Path() + "/DB/File/1";
    // Both outcomes are fine: the folder was not created, or it exists without a file in it.
    EXPECT_TRUE(!std::filesystem::exists(slot) || std::filesystem::is_empty(slot));
}

TEST_F(DBSearchDraftFileTest, AnotherUsersDraftCannotBeReadOrOverwritten)
{
    // The key is made while the owner is acting; the loop then uses that same key as other users.
    // The cast gives both list entries one type, which the braced list in the loop needs.
    const HDBDraftKey key(nullptr);
    const std::string path = PathOf(key);
    draft.Save(key.GetText().GetText());
    const std::string saved = ReadAll(path);
    for (HTarget* other : {second, static_cast<HTarget*>(nullptr)}) {
        SCOPED_TRACE(other ? "another user" : "a guest");
        As(other);
        HDBSearchDraft theirs;
        // Loading and saving answer differently: a foreign key loads as an empty draft without an
        // error, while saving throws code 101 and leaves the owner's file as it was.
        theirs.Load(key.GetText().GetText());
        EXPECT_EQ(theirs.GetLastUsedGroup(), 0);
        theirs.AddCondition(1, Int(9), Text("overwritten"), "EQ");
        EXPECT_EQ(ThrownCode<HServerException>([&] { theirs.Save(key.GetText().GetText()); }), 101);
        EXPECT_EQ(ReadAll(path), saved);
    }
}

TEST_F(DBSearchDraftFileTest, OversizedOrMissingFilesLeaveTheDraftEmpty)
{
    const HDBDraftKey key(nullptr);
    HDBSearchDraft back;
    back.AddCondition(1, Int(1), Int(1), "EQ");
    back.Load(key.GetText().GetText());
    EXPECT_EQ(back.GetLastUsedGroup(), 0) << "no file yet";

    draft.Save(key.GetText().GetText());
    // The line breaks are appended to a valid draft, so the file is certain to exceed the limit,
    // and reading just its beginning would show up as an item. The temporary stream closes at the
    // end of the statement, so the bytes are on disk before Load runs.
    std::ofstream(PathOf(key), std::ios::app) << std::string(HDBSearchDraft::kFileLimit, '\n');
    back.Load(key.GetText().GetText());
    EXPECT_EQ(back.GetLastUsedGroup(), 0);
}

TEST_F(DBSearchDraftFileTest, AFolderThatCannotBeMadeIs101)
{
    // A plain file stands where the draft folder's parent should be, so no folder can be created
    // beneath it.
    std::ofstream(scratch.Path() + "/plain") << "x";
    system.fileDirectory = scratch.Path() + "/plain";
    const HDBDraftKey key(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { draft.Save(key.GetText().GetText()); }), 101);
}

class DBSearchDraftQueryTest : public DBStoredSearchTest {
protected:
    void SetUp() override
    {
        DBStoredSearchTest::SetUp();
        name = NewField("String");
        amount = NewField("Number");
        const struct {
            const char* name;
            int32_t amount;
        } rows[] = {{"apple", 5}, {"banana", -2}, {"cherry", 12}, {"りんご", 0}, {"APPLE pie", 5}};
        // The records are numbered from 1 in the order of the rows, and the expected hits are
        // these numbers: "1,5" means "apple" and "APPLE pie".
        int32_t number = 1;
        for (const auto& row : rows) {
            HDBRecord* record = NewRecord();
            record->SetProperty("RNumber", number++);
            record->SetValue(name->GetID(), Text(row.name));
            record->SetValue(amount->GetID(), Int(row.amount));
            records.push_back(record);
        }
    }
    // The query and the draft enter the factory through the same call as a plain HObject, so a
    // difference in hits comes from the objects and not from the way they are searched.
    std::string Hits(HObject* search) { return DBStoredSearchTest::Hits(factory.CreateFromSearchDraft(did, search, false, 0)); }

    HDBField* name = nullptr;
    HDBField* amount = nullptr;
};

TEST_F(DBSearchDraftQueryTest, TheFactoryFindsThroughADraftWhatItFindsThroughTheQuery)
{
    struct Condition {
        unsigned group;
        bool byName;
        const char* text;
        const char* expr;
    };
    // With the texts "a" and 5, the name matches records 1, 2 and 5 and the amount matches 1 and
    // 5. Joined by AND this gives "1,5", with OR set "1,2,5". Full-width letters find the plain
    // ones when the group's Fuzzy flag is set, and nothing without it.
    const struct {
        std::vector<Condition> items;
        std::vector<std::pair<const char*, int>> flags;
        std::string expected;
    } cases[] = {
        {{}, {}, "-"},
        {{{1, true, "apple", "CO"}}, {}, "1,5"},
        {{{1, true, "ａｐｐｌｅ", "CO"}}, {}, ""},
        {{{1, true, "ａｐｐｌｅ", "CO"}}, {{"Fuzzy1", 1}}, "1,5"},
        {{{1, true, "a", "CO"}, {1, false, "5", "EQ"}}, {}, "1,5"},
        {{{1, true, "a", "CO"}, {1, false, "5", "EQ"}}, {{"OR", 1}}, "1,2,5"},
        {{{1, false, "0", "GE"}, {2, true, "e", "CO"}, {2, true, "り", "CO"}}, {{"OR2", 1}}, "1,3,4,5"},
        {{{1, false, "0", "GE"}, {2, true, "e", "CO"}, {3, false, "12", "LT"}}, {}, "1,5"},
        // Group 3 without group 2 is not read by either.
        {{{1, false, "0", "GE"}, {3, true, "zzz", "EQ"}}, {}, "1,3,4,5"},
        {{{1, false, "line\r\nbreak", "NE"}}, {}, "1,2,3,4,5"},
        {{{1, true, "ＡＰＰＬＥ", "SW"}}, {{"Fuzzy1", 1}}, "1,5"},
    };
    for (const auto& c : cases) {
        // One source query serves all the cases, so the lists and flags of the previous case have
        // to go first.
        for (const char* list : {"Conditions", "Conditions2", "Conditions3"})
            source->RemoveObject(list);
        for (const char* flag : {"OR", "OR2", "OR3", "Fuzzy1", "Fuzzy2", "Fuzzy3"})
            source->RemoveProperty(flag);
        std::string described;
        for (const Condition& item : c.items) {
            Item(item.group, item.byName ? Id(name) : Id(amount), Text(item.text), item.expr);
            described += std::string(item.text) + item.expr + " ";
        }
        for (const auto& [flag, value] : c.flags)
            source->SetProperty(flag, value);
        SCOPED_TRACE(described);
        // The query's own hits are checked first and stop the test if wrong, since the draft's
        // results would mean little then. The draft is searched both directly and after writing
        // and reading. In the case with groups 1 and 3, a loaded group 3 would move up to group 2
        // in the file, and "zzz" would then leave no hits.
        ASSERT_EQ(Hits(source), c.expected);
        HDBSearchDraft draft, back;
        draft.LoadFromQuery(source);
        EXPECT_EQ(Hits(&draft), c.expected);
        back.Read(draft.Write());
        EXPECT_EQ(Hits(&back), c.expected);
    }
}

TEST_F(DBSearchDraftQueryTest, QueriesFillEveryValueAndStopAtAMissingGroup)
{
    // The Login mark makes loading put the acting user's name in place of the stored text, so
    // "someone" must not appear in the draft.
    HTarget* first = Item(1, Text("Creater"), Text("someone"), "EQ");
    first->SetProperty("Login", 1);
    first->SetProperty("DaySpanValue", -30);
    first->SetProperty("DaySpanExpr", "DAY");
    first->SetProperty("DayValue", 20261220);
    Item(3, Id(name), Text("x"), "CO");
    source->SetProperty("OR", 1);
    source->SetProperty("Fuzzy2", 1);
    source->SetProperty("OR3", 1);

    HDBSearchDraft draft;
    As(owner);
    draft.LoadFromQuery(source);
    // Loading stops at group 2, which has no list, so group 3's item and its OR flag are missing.
    // Group 2's Fuzzy flag is still taken over, unlike the flags of an empty group in a search
    // form.
    EXPECT_EQ(Groups(draft), (std::vector<std::string>{"3:Creater|3:owner|3:EQ|1:-30|3:DAY|1:20261220|\n", "", "",
                                                         "1", "0", "0", "0", "1", "0"}));
    As(nullptr);
    draft.LoadFromQuery(source);
    EXPECT_EQ(Describe(*dynamic_cast<HDBSearchDraftConditions*>(draft.GetObject("Conditions"))),
              "3:Creater|0:|3:EQ|1:-30|3:DAY|1:20261220|\n")
        << "a guest's own name is empty";
    // A null query empties the draft, just as a null key does in Load.
    draft.LoadFromQuery(nullptr);
    EXPECT_EQ(draft.GetLastUsedGroup(), 0);
}

} // namespace
