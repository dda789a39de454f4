// The free-text search part: splitting the search text into terms and
// testing objects against the listed properties, child name lists and
// record columns.
#include "objects/model/HSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BTreeTestSupport.h"
#include "objects/model/HRecord.h"
#include "objects/model/HValues.h"

namespace {

// Parsing may rewrite the search text as well as fill the word list, so the helpers let a test set
// the text, parse it and look at both results.
class TestSearch : public HSearch {
public:
    std::vector<std::string> Words()
    {
        std::vector<std::string> words;
        for (auto* word = GetWords().GetHeadPosition(); word; word = word->pNext)
            words.push_back(word->item.GetText());
        std::sort(words.begin(), words.end());
        return words;
    }
    void Parse(const char* text)
    {
        GetSearchText() = text;
        ParseSearchText();
    }
};

using HSearchTest = StoreTest;

// The UTF-8 bytes of the full-width space U+3000, which separates terms just as an ASCII space
// does. A tab does not.
const char kIdeographicSpace[] = "\xE3\x80\x80";

} // namespace

// The word list's order carries no meaning, so the words are compared sorted.
TEST(HSearch, ParseSearchTextCutsTermsAndKeepsALoneTermAsTheText)
{
    const std::string ideo = kIdeographicSpace;
    // Two or more terms fill the word list and leave the text as typed. A single term leaves the
    // list empty and becomes the text itself, trimmed and without its phrase quotes. A quote opens
    // a phrase at the start of a term and closes it before a separator or the end, so "a"b c" d
    // gives a"b c and d. An empty or unclosed phrase beside another term is dropped: x "unclosed
    // leaves x.
    const struct {
        std::string text;
        std::vector<std::string> words;
        std::string searchText;
    } cases[] = {
        {"report 2023", {"2023", "report"}, "report 2023"},
        {"\"sales report\" tokyo", {"sales report", "tokyo"}, "\"sales report\" tokyo"},
        {"  abc" + ideo, {}, "abc"},
        {"  abc ", {}, "abc"},
        {"abc", {}, "abc"},
        {"a", {}, "a"},
        {" a", {}, "a"},
        {"a\"b", {}, "a\"b"},
        {"a\"b c\"d", {"a\"b", "c\"d"}, "a\"b c\"d"},
        {"\"\"", {}, "\"\""},
        {"\"abc", {}, "\"abc"},
        {"\"unclosed phrase x", {}, "\"unclosed phrase x"},
        {"x \"unclosed", {}, "x"},
        {"\"\" x", {}, "x"},
        {"\"a b\"", {}, "a b"},
        {"\"a\"b c\" d", {"a\"b c", "d"}, "\"a\"b c\" d"},
        {"会議" + ideo + "資料", {"会議", "資料"}, "会議" + ideo + "資料"},
        {"tab\tstays", {}, "tab\tstays"},
        {"   ", {}, "   "},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        TestSearch search;
        search.Parse(c.text.c_str());
        EXPECT_EQ(search.Words(), c.words) << c.text;
        EXPECT_STREQ(search.GetSearchText().GetText(), c.searchText.c_str()) << c.text;
        // The collections parse again before each page: a lone phrase that
        // became the text must stay one term.
        search.ParseSearchText();
        EXPECT_EQ(search.Words(), c.words) << c.text;
        EXPECT_STREQ(search.GetSearchText().GetText(), c.searchText.c_str()) << c.text;
    }
}

TEST_F(HSearchTest, EveryWordMustOccurInAListedPropertyOrColumn)
{
    // Text keys in the search items name properties, and integer keys name numbered columns of a
    // record. "Hidden" is left out of the list on purpose, so its value must not be found.
    HRecord* record = dynamic_cast<HRecord*>(store.CreateObject("Record"));
    record->SetProperty("Name", "Project Alpha");
    record->SetProperty("Owner", "Suzuki");
    record->SetProperty("Hidden", "secret");
    record->SetProperty("Quoted", "say \"hi");
    record->SetValue(3, TextKey("Kyoto office"));
    record->SetValue(4, IntKey(1234));
    // Words may hit in different fields: ALPHA is found in Name and suzuki in Owner, ignoring
    // ASCII letter case. One word without a hit, such as tanaka, fails the object. Column 4 is
    // searched as text, so 23 is found inside 1234. A phrase must occur in its given word order.
    const struct {
        const char* text;
        int hit;
    } cases[] = {
        {"alpha", 1},
        {"ALPHA suzuki", 1},
        {"  alpha  ", 1},
        {"alpha tanaka", 0},
        {"kyoto", 1},
        {"23", 1},
        {"secret", 0},
        {"\"project alpha\"", 1},
        {"\"alpha project\"", 0},
        {"\"ｐｒｏｊｅｃｔ\"", 0},  // full-width letters are not folded
        {"\"\"", 0},
        {"\"hi", 0},  // an unclosed phrase is the literal text
        {"", 0},
    };
    for (const auto& c : cases) {
        TestSearch search;
        for (const HValue& field : {TextKey("Name"), TextKey("Owner"), IntKey(3), IntKey(4)})
            search.GetSearchItems().Add(field);
        search.Parse(c.text);
        EXPECT_EQ(search.HitTest(record), c.hit) << c.text;
    }
    // The other half of the unclosed phrase case: the quote is part of the literal text, so "hi is
    // found in a value that contains the quote itself.
    TestSearch quoted;
    quoted.GetSearchItems().Add(TextKey("Quoted"));
    quoted.Parse("\"hi");
    EXPECT_EQ(quoted.HitTest(record), 1);
}

TEST_F(HSearchTest, ColumnsAreSearchedOnlyInRecordsAndColumnZeroNever)
{
    HTarget* object = New();
    object->SetProperty("Name", "plain");
    TestSearch search;
    // The word is present in Name, but the list holds column 1 alone. An object that is not a
    // record has no columns, and asking it for one gives an empty value instead of an error.
    search.GetSearchItems().Add(IntKey(1));
    search.Parse("plain");
    EXPECT_EQ(search.HitTest(object), 0);
    EXPECT_EQ(search.GetItemValue(object, 1)->GetTag(), HValue::kEmpty);

    HRecord* record = dynamic_cast<HRecord*>(store.CreateObject("Record"));
    // A record accepts a value under number 0, yet the search does not match it, even when the
    // text is identical.
    record->SetValue(0, TextKey("plain"));
    EXPECT_EQ(search.MatchItem(record, 0, "plain"), 0);
}

TEST_F(HSearchTest, AnEmptyPropertyIsSearchedThroughItsChildNameList)
{
    HTarget* object = New();
    auto* names = New<HValues>();
    for (const char* name : {"Sato", "Tanaka"})
        names->Add(TextKey(name));
    ASSERT_EQ(object->SetObject("Members", names), 1);
    object->SetProperty("Owner", "Ito");

    TestSearch search;
    // "Members" has no property value here, so the search goes on to the child of that name and
    // tests the names listed in it.
    EXPECT_EQ(search.MatchProperty(object, "Members", "tanaka"), 1);
    EXPECT_EQ(search.MatchProperty(object, "Members", "kato"), 0);
    // An empty name and a name with neither property nor child both answer 0, without falling
    // through to other fields.
    EXPECT_EQ(search.MatchProperty(object, "", "Ito"), 0);
    EXPECT_EQ(search.MatchProperty(object, "Missing", "Ito"), 0);
    EXPECT_EQ(search.MatchProperty(object, "Owner", "Ito"), 1);

    // A property with a value is never searched as a child.
    class Both : public HObject {
    public:
        explicit Both(HObject* child) : m_child(child) { m_value.SetString("Ito"); }
        const HValue* GetProperty(const char*) override { return &m_value; }
        HObject* GetObject(const char*) override { return m_child; }

    private:
        HObject* m_child;
        HValue m_value;
    } both(names);
    // The text occurs in the child's names, so a 1 here would mean that the child was searched
    // although the property has a value.
    EXPECT_EQ(search.MatchProperty(&both, "Owner", "tanaka"), 0);
}

TEST_F(HSearchTest, NoListedFieldsNeverHit)
{
    HTarget* object = New();
    object->SetProperty("Name", "anything");
    TestSearch search;
    // The text equals the value of Name exactly. The miss comes from the empty field list, which
    // does not mean "search everything".
    search.Parse("anything");
    EXPECT_EQ(search.HitTest(object), 0);
}

TEST(HSearchItems, IsAVectorOfPropertyNamesBesideTheColumns)
{
    TestSearch search;
    HSearchItems& items = search.GetSearchItems();
    ASSERT_EQ(InterfaceOf<HVector>(&items), static_cast<HVector*>(&items));
    EXPECT_EQ(items.GetInterface(IFACE_COLLECTION), nullptr);
    // Names may repeat, and each repeat counts. Integer keys go to the separate column list, so
    // GetCount answers 3 for Name, Name and Mail while the column list holds the 7.
    EXPECT_EQ(items.Add(TextKey("Name")), 1);
    EXPECT_EQ(items.Add(TextKey("Name")), 1);
    EXPECT_EQ(items.Add(IntKey(7)), 1);
    EXPECT_EQ(items.Add(TextKey("Mail")), 1);
    EXPECT_EQ(items.GetCount(), 3);
    EXPECT_EQ(search.GetItemColumns().GetSize(), 1);

    // Nothing is removed, although property lookup itself ignores case. The same call with exact
    // spelling then removes one of the two entries.
    items.RemoveEqual(TextKey("name"));  // letter case counts
    EXPECT_EQ(items.GetCount(), 3);
    items.RemoveEqual(TextKey("Name"));  // the first only
    // Column 8 is not listed, so this must leave column 7 in place.
    items.RemoveEqual(IntKey(8));
    EXPECT_EQ(search.GetItemColumns().GetSize(), 1);
    items.RemoveEqual(IntKey(7));
    EXPECT_EQ(search.GetItemColumns().GetSize(), 0);

    std::vector<std::string> listed;
    // The iterator walks the names in the order of adding. One "Name" is left after the removal
    // above, followed by "Mail".
    for (HVectorIterator* it = items.GetIterator(); it->HasNext();)
        listed.push_back(it->GetNext()->GetString());
    EXPECT_EQ(listed, (std::vector<std::string>{"Name", "Mail"}));
}
