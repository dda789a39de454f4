// The free-text search part: splitting the search text into words and
// testing objects against the listed properties and record columns.
#include "objects/HSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BTreeTestSupport.h"
#include "objects/HRecord.h"

namespace {

// Runs HSearch through tables of search texts, first for the word list and then for the match
// result. TestSearch walks the linked word list from its head and copies the texts into a vector,
// so that one comparison checks both content and order. A search is filled in steps: items to look
// in, then the text, then ParseSearchText, then HitTest. The loops build a new search for each
// row, so no words or items carry over.
class TestSearch : public HSearch {
public:
    std::vector<std::string> Words()
    {
        std::vector<std::string> words;
        for (auto* word = GetWords().GetHeadPosition(); word; word = word->pNext)
            words.push_back(word->item.GetText());
        return words;
    }
};

using HSearchTest = StoreTest;

} // namespace

TEST(HSearch, ParseSearchTextSplitsAtBlanksAndKeepsQuotedPhrases)
{
    // The three bytes E3 80 80 are the full-width space U+3000, which splits like a blank, while a
    // tab stays inside its word. A quote also ends the word before it, so a"b c"d gives three
    // words; an empty pair of quotes gives none.
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"alpha beta", {"alpha", "beta"}},
        {"  alpha   beta ", {"alpha", "beta"}},
        {"会議\xE3\x80\x80資料", {"会議", "資料"}},
        {"\"two words\" three", {"two words", "three"}},
        {"a\"b c\"d", {"a", "b c", "d"}},
        {"\"unclosed phrase", {"unclosed phrase"}},
        {"\"\" x", {"x"}},
        {"tab\tstays", {"tab\tstays"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        TestSearch search;
        search.GetSearchText() = c.text;
        search.ParseSearchText();
        EXPECT_EQ(search.Words(), c.words) << c.text;
    }
}

TEST_F(HSearchTest, EveryWordMustOccurInAListedPropertyOrColumn)
{
    HRecord* record = dynamic_cast<HRecord*>(store.CreateObject("Record"));
    record->SetProperty("Name", "Project Alpha");
    record->SetProperty("Owner", "Suzuki");
    // Set but not listed as a search item below, so the text "secret" must miss.
    record->SetProperty("Hidden", "secret");
    record->SetValue(3, TextKey("Kyoto office"));
    // A number is matched by its decimal text: "23" hits inside "1234".
    record->SetValue(4, IntKey(1234));
    const struct {
        const char* text;
        bool parse;
        int hit;
    } cases[] = {
        {"alpha", true, 1},
        {"ALPHA suzuki", true, 1},
        {"alpha tanaka", true, 0},
        {"kyoto", true, 1},
        {"23", true, 1},
        {"secret", true, 0},
        {"project alpha", false, 1},  // unparsed: the whole text
        {"alpha project", false, 0},
        {"", true, 0},
    };
    for (const auto& c : cases) {
        TestSearch search;
        search.GetSearchItems().Add(TextKey("Name"));
        search.GetSearchItems().Add(TextKey("Owner"));
        search.GetSearchItems().Add(IntKey(3));
        search.GetSearchItems().Add(IntKey(4));
        search.GetSearchText() = c.text;
        // Without parsing, the text is matched as one phrase, so "alpha project" misses although
        // both words occur.
        if (c.parse)
            search.ParseSearchText();
        EXPECT_EQ(search.HitTest(record), c.hit) << c.text;
    }
}

TEST_F(HSearchTest, ColumnsAreSearchedOnlyInRecords)
{
    HTarget* object = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    object->SetProperty("Name", "plain");
    TestSearch search;
    // The object does hold "plain", but under a property that is not listed.
    search.GetSearchItems().Add(IntKey(1));
    search.GetSearchText() = "plain";
    search.ParseSearchText();
    EXPECT_EQ(search.HitTest(object), 0);
    EXPECT_EQ(search.GetItemValue(object, 1)->GetTag(), HValue::kEmpty);
    EXPECT_EQ(search.GetSearchItems().Add(HValue::GetNullValue()), 0);
}
