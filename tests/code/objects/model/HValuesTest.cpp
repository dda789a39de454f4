// Value vectors: what is refused on the way in, positions at and past the
// ends, equality by tag and value, the descending order of the project
// vector, iteration (also while removing), and the stored payload.
#include "objects/model/HValues.h"

#include <gtest/gtest.h>

#include <string>

#include "StoreFixture.h"
#include "ValueRecordReader.h"
#include "objects/model/HProjectValues.h"

namespace {

// SetInt answers the value itself, so a temporary can be filled and returned in one expression.
// The tests use the same chaining with SetReal and SetString.
HValue Int(int32_t n)
{
    return HValue().SetInt(n);
}

// Gives the tests vectors that are already stored, so that a modified mark seen later comes from
// the test's own call.
class HValuesTest : public StoreTest {
protected:
    // A new vector of the class, attached as a child of the root and clean.
    template <class T = HValues>
    T* Stored(std::initializer_list<int32_t> numbers = {})
    {
        // The counter belongs to the fixture and is shared by both vector classes, so names run on
        // in call order: the first vector of a test is V1 and the next V2, whatever their class.
        // The reload test finds its vectors by these names. The check is an EXPECT because an
        // ASSERT can't be used in a function that returns a value.
        T* vector = New<T>();
        EXPECT_EQ(Root()->SetObject(("V" + std::to_string(++m_count)).c_str(), vector), 1);
        for (int32_t n : numbers)
            vector->Add(Int(n));
        // Attaching and adding both happen before this commit. Without it IsModified would already
        // be true when a test begins, and the checks for a clean vector would fail.
        store.Commit(0);
        return vector;
    }

private:
    int m_count = 0;
};

// Writes a blank after each element, so an empty text still shows: "" before 1 and 2 gives " 1 2
// ". The tag is lost, and integer 3 and text "3" look alike, so tests that care about the tag
// check it separately.
std::string Elements(HVector* vector)
{
    std::string out;
    for (int32_t i = 0; i < vector->GetCount(); ++i)
        out += std::string(vector->GetAt(i)->GetString()) + " ";
    return out;
}

} // namespace

TEST_F(HValuesTest, AnswersTheVectorKindThroughItsVectorPart)
{
    HValues* values = Stored();
    EXPECT_EQ(InterfaceOf<HVector>(values), static_cast<HVector*>(values));
    EXPECT_EQ(InterfaceOf<HPersist>(values), static_cast<HPersist*>(values));
    EXPECT_EQ(values->GetInterface(IFACE_TARGET), nullptr);
    EXPECT_STREQ(values->ClassName(), "Items");
    EXPECT_STREQ(Stored<HProjectValues>()->ClassName(), "ProjectValues");
}

TEST_F(HValuesTest, InsertAtPlacesOrRefusesByIndexAndValue)
{
    HValue object;
    object.SetObject(Root());
    struct Case {
        int32_t index;
        HValue value;
        int answer;
        const char* after;
    } cases[] = {
        {0, Int(9), 1, "9 1 2 "},
        {1, Int(9), 1, "1 9 2 "},
        {2, Int(9), 1, "1 2 9 "},   // at the end: appended
        {10, Int(9), 1, "1 2 9 "},  // past the end: appended
        {-1, Int(9), 1, "1 2 9 "},  // negative: appended
        {0, HValue(), 0, "1 2 "},
        {0, object, 0, "1 2 "},
        {0, HValue().SetString(""), 1, " 1 2 "},  // an empty text has tag 3
    };
    // Each row starts from a fresh, clean {1, 2}. A refused value must leave both the elements and
    // the modified mark alone, which is why the mark is compared with the answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        HValues* values = Stored({1, 2});
        EXPECT_EQ(values->InsertAt(c.index, c.value), c.answer);
        EXPECT_EQ(values->IsModified(), c.answer == 1);
        EXPECT_EQ(Elements(values), c.after);
    }
}

TEST_F(HValuesTest, SetAtAndRemoveAtRefuseIndexesOutsideTheVector)
{
    struct Case {
        int32_t index;
        int setAnswer;
        const char* afterSet;
        int removeAnswer;
        const char* afterRemove;
    } cases[] = {
        {-1, 0, "1 2 ", 0, "1 2 "},
        {0, 1, "7 2 ", 1, "2 "},
        {1, 1, "1 7 ", 1, "1 "},
        {2, 0, "1 2 ", 0, "1 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        HValues* values = Stored({1, 2});
        EXPECT_EQ(values->SetAt(c.index, Int(7)), c.setAnswer);
        EXPECT_EQ(Elements(values), c.afterSet);
        EXPECT_EQ(values->IsModified(), c.setAnswer == 1);
        // RemoveAt gets a vector of its own, because a successful SetAt has already marked the
        // first one modified. Index 2 equals the count and is refused by both methods, while
        // InsertAt appends there.
        HValues* other = Stored({1, 2});
        EXPECT_EQ(other->RemoveAt(c.index), c.removeAnswer);
        EXPECT_EQ(Elements(other), c.afterRemove);
        EXPECT_EQ(other->IsModified(), c.removeAnswer == 1);
    }
    // The index is valid here, so the refusal comes from the null value alone.
    EXPECT_EQ(Stored({1})->SetAt(0, HValue()), 0);
}

TEST_F(HValuesTest, GetAtOutsideTheVectorAnswersTheSharedNullValue)
{
    HValues* values = Stored({4});
    // Addresses are compared, not contents: both ends must answer the one shared object, so
    // callers get a usable pointer even for a bad index.
    EXPECT_EQ(values->GetAt(-1), &HValue::GetNullValue());
    EXPECT_EQ(values->GetAt(1), &HValue::GetNullValue());
    EXPECT_EQ(values->GetItem(0)->GetInt(), 4);
}

TEST_F(HValuesTest, EqualityNeedsTheSameTagAndValue)
{
    // With the two values added below, the vector is 3, 1, 3, 1.0, "1". The three forms of one are
    // therefore found at 1, 3 and 4, each by its own tag.
    HValues* values = Stored({3, 1, 3});
    values->Add(HValue().SetReal(1.0));
    values->Add(HValue().SetString("1"));
    EXPECT_EQ(values->IndexOf(Int(1)), 1);
    EXPECT_EQ(values->IndexOf(HValue().SetReal(1.0)), 3);
    EXPECT_EQ(values->IndexOf(HValue().SetString("1")), 4);
    EXPECT_EQ(values->IndexOf(Int(2)), -1);
    EXPECT_TRUE(values->Contains(Int(3)));
    EXPECT_FALSE(values->Contains(HValue().SetTimeStamp(3)));
    // Removes both integers equal to 3, at index 0 and index 2, and not just the first match.
    values->RemoveEqual(Int(3));
    EXPECT_EQ(Elements(values), "1 1.000000 1 ");
    EXPECT_TRUE(values->IsModified());
}

TEST_F(HValuesTest, RemoveEqualWithoutAMatchLeavesTheVectorClean)
{
    HValues* values = Stored({1, 2});
    values->RemoveEqual(Int(5));
    EXPECT_FALSE(values->IsModified());
}

TEST_F(HValuesTest, RemoveAllEmptiesAndMarksModified)
{
    HValues* values = Stored({1, 2});
    values->RemoveAll();
    EXPECT_TRUE(values->IsEmpty());
    EXPECT_TRUE(values->IsModified());
    EXPECT_FALSE(values->GetIterator()->HasNext());
}

TEST_F(HValuesTest, ProjectValuesStayInDescendingOrderWithEqualValuesInArrivalOrder)
{
    HProjectValues* values = Stored<HProjectValues>();
    values->Add(Int(3));
    values->Add(Int(5));
    values->Add(HValue().SetString("3"));  // a text tag sorts above integers
    values->Add(Int(3));
    // Traced: 3, then 5 3, then "3" 5 3, and the last integer goes behind its equal. The leading 3
    // is the text.
    EXPECT_EQ(Elements(values), "3 5 3 3 ");
    EXPECT_EQ(values->GetAt(0)->GetTag(), HValue::kString);
    // Adding 4 shifts this element from index 2 to index 3, but its address must stay the same, so
    // a pointer taken from GetAt survives a later insertion.
    const HValue* first3 = values->GetAt(2);
    values->Add(Int(4));
    EXPECT_EQ(Elements(values), "3 5 4 3 3 ");
    EXPECT_EQ(values->GetAt(3), first3);
    EXPECT_EQ(values->Add(HValue()), 0);
    EXPECT_EQ(values->GetCount(), 5);
}

TEST_F(HValuesTest, ProjectValuesOfThreeFiveThree)
{
    // Stored calls Add on the project vector itself, so the numbers are sorted as they arrive.
    HProjectValues* values = Stored<HProjectValues>({3, 5, 3});
    EXPECT_EQ(Elements(values), "5 3 3 ");
}

TEST_F(HValuesTest, IterationWalksEveryElementThenThrows)
{
    HValues* values = Stored({4, 5});
    HVectorIterator* iterator = values->GetIterator();
    std::string seen;
    while (iterator->HasNext())
        seen += std::to_string(iterator->GetNext()->GetInt());
    EXPECT_EQ(seen, "45");
    EXPECT_THROW(iterator->GetNext(), HInvalidArgumentException);
    // Asking the vector for its iterator again starts a new walk, even after the last one ran off
    // the end.
    EXPECT_TRUE(values->GetIterator()->HasNext());  // restarts
}

TEST_F(HValuesTest, RemovingTheElementUnderTheIterationPositionContinuesWithTheNext)
{
    HValues* values = Stored({1, 2, 3, 2});
    HVectorIterator* iterator = values->GetIterator();
    ASSERT_EQ(iterator->GetNext()->GetInt(), 1);
    // The walk stands before index 1. Removing the 2 there moves 3 into its place, and the
    // position must not advance, or 3 would be skipped.
    values->RemoveAt(1);  // the element the next GetNext would answer
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_EQ(iterator->GetNext()->GetInt(), 3);
    // The remaining 2 was the only element still ahead, so removing it ends the walk.
    values->RemoveEqual(Int(2));
    EXPECT_FALSE(iterator->HasNext());
    EXPECT_EQ(Elements(values), "1 3 ");
}

TEST_F(HValuesTest, ElementsSurviveAReloadAndThePayloadIsCountThenValues)
{
    HValues* values = Stored({7});
    values->Add(HValue().SetString("八"));
    HProjectValues* project = Stored<HProjectValues>({1, 2});
    // Stored committed the first vector before the text was added, so this second commit is needed
    // to bring the text into the records.
    store.Commit(0);
    EXPECT_EQ(DecodeValueRecordInPython(store.GetRecords().at(values->GetID())),
              "{\"id\":2,\"class\":\"Items\",\"values\":[[\"int\",7],[\"string\",\"八\"]]}");
    // The payload keeps the vector's own order: 1 and 2 were added, 2 and 1 are written. The IDs 2
    // and 3 follow from the order of attachment, so another object attached earlier would change
    // both expected texts.
    EXPECT_EQ(DecodeValueRecordInPython(store.GetRecords().at(project->GetID())),
              "{\"id\":3,\"class\":\"ProjectValues\",\"values\":[[\"int\",2],[\"int\",1]]}");
    Reload();
    // The cast checks that the object comes back as its own class, not merely as a vector with the
    // right values.
    auto* loaded = dynamic_cast<HProjectValues*>(Root()->GetObject("V2"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Elements(loaded), "2 1 ");
    EXPECT_EQ(Elements(dynamic_cast<HValues*>(Root()->GetObject("V1"))), "7 八 ");
}
