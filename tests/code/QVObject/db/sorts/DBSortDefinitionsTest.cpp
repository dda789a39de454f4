// Sort definitions on a real database store with records: the index of a
// new definition lists every record in the order of its parts and the
// record upkeep keeps it in step; the argument rules (a part list ended by
// an empty part, a part offered twice, names); deletion; the field tests;
// and the design right of every change.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/DBIndexTestSupport.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "db/DesignRightTestSupport.h"
#include "QVObject/db/sorts/DBSortDefinitions.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"

namespace {

using Pairs = std::vector<std::pair<const char*, std::string>>;

// The request's argument list of an add or edit.
struct Arguments {
    // The pairs go in order and each value is stored as text, numbers too: a count of two arrives
    // as "2", just as the tests spell it.
    explicit Arguments(const Pairs& pairs)
    {
        for (const auto& [name, value] : pairs)
            list.Add(name)->GetValue().SetString(value.c_str());
    }
    // Lets a temporary Arguments stand directly in a call of AddSort or EditSort. The reference
    // points into that temporary, which lives until the end of the full expression, so it must not
    // be kept after the call.
    operator const HProperties&() const { return list; }
    HProperties list;
};

// Turns the vector stored under the given name into comparable texts. Text parts get the prefix
// "text:", so the text "5" and the number 5 stay apart. A missing vector gives the same empty list
// as one without parts, so an expected {} does not tell the two apart.
std::vector<std::string> PartsOf(HObject* definition, const char* list)
{
    std::vector<std::string> parts;
    HVector* vector = InterfaceOf<HVector>(definition->GetObject(list));
    for (int32_t i = 0; vector && i < vector->GetCount(); ++i) {
        const HValue* part = vector->GetAt(i);
        parts.push_back(part->GetTag() == HValue::kString ? std::string("text:") + part->GetString()
                                                           : std::to_string(part->GetInt()));
    }
    return parts;
}

// Fixture of five records entered as the owner with the amounts 30, 10, 50, 20 and 40. Entry order
// differs from both ascending and descending order, so an index that merely keeps the order of
// entry fails the comparisons.
class DBSortDefinitionsTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        As(owner);
        for (int amountValue : {30, 10, 50, 20, 40})
            Insert(owner, TextValue(("t" + std::to_string(amountValue)).c_str()),
                   HValue().SetReal(amountValue));
    }
    HObject* Sorts() { return Inner()->GetObject("Sorts"); }
    // Looks the definition up anew on each call, so a test that reloads or deletes holds no
    // outdated pointer. Gives null for an id that has left the list, which the deletion test
    // relies on.
    HObject* Sort(uint32_t id) { return InterfaceOf<HCollection>(Sorts())->GetByID(id); }
    // First to last.
    std::vector<uint32_t> Walk(uint32_t id)
    {
        // The id must belong to a definition that exists and has an index, since both are used
        // unchecked. The direction is a setting of the index object itself and outlives the walk,
        // so it is put back to 1 before returning.
        auto* index = dynamic_cast<HDBCompositeIndexMap*>(Sort(id)->GetObject("Index"));
        index->SetReverse(0);
        std::vector<uint32_t> walked = IndexWalk(index);
        index->SetReverse(1);
        return walked;
    }
    // The records by amount, largest first, as the model holds them.
    std::vector<uint32_t> ByAmountDescending()
    {
        // The expected order comes from the model, independent of any index: the starting amounts
        // give the records of 50, 40, 30, 20 and 10. Records with equal amounts would have no
        // defined order under std::sort, so tests that compare with this need distinct amounts.
        std::vector<uint32_t> ids;
        for (const auto& [id, row] : model)
            ids.push_back(id);
        std::sort(ids.begin(), ids.end(),
                  [&](uint32_t a, uint32_t b) { return model.at(a).amount.GetDouble() > model.at(b).amount.GetDouble(); });
        return ids;
    }
    // Field ids travel in the FID arguments as decimal text.
    std::string amountID() const { return std::to_string(amount); }
};

TEST_F(DBSortDefinitionsTest, ANewDefinitionIndexesEveryRecordAndFollowsEdits)
{
    const uint32_t id =
        AddSort(did, Arguments({{"Name", "Largest"}, {"Count", "2"}, {"FID1", amountID()}, {"Rev1", "1"},
                                {"FID2", "MTime"}}));
    EXPECT_EQ(PartsOf(Sort(id), "FIDs"), (std::vector<std::string>{amountID(), "text:MTime"}));
    // "Rev2" is not among the arguments, and the second part then gets 0: both vectors have one
    // entry for each part.
    EXPECT_EQ(PartsOf(Sort(id), "Revs"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(Walk(id), ByAmountDescending());

    Reload();
    // Picked before the edit, while the record still holds 10. With 99 it passes the 50 and must
    // move from the last place of the index to the first.
    const uint32_t smallest = ByAmountDescending().back();
    const HValue largest = HValue().SetReal(99);
    Edit(smallest, nullptr, &largest);
    EXPECT_EQ(Walk(id), ByAmountDescending()) << "the upkeep finds the definition through its relation";
    EXPECT_EQ(Walk(id).front(), smallest);
}

TEST_F(DBSortDefinitionsTest, PartListsEndAtAnEmptyPart)
{
    struct Case {
        const char* what;
        Pairs arguments;
        std::vector<std::string> parts;
    };
    // In the first case "CTime" is dropped although it has a value, because the empty second part
    // ends the list. With count 0 even a given "FID1" is ignored, and with count 9 the absent
    // "FID2" ends the list after one part.
    const Case cases[] = {
        {"the second of three empty", Pairs({{"Name", "a"}, {"Count", "3"}, {"FID1", amountID()}, {"FID2", ""},
                                                 {"FID3", "CTime"}}),
         {amountID()}},
        {"count 0", Pairs({{"Name", "b"}, {"Count", "0"}, {"FID1", amountID()}}), {}},
        {"count beyond the parts", Pairs({{"Name", "c"}, {"Count", "9"}, {"FID1", "RNumber"}}), {"text:RNumber"}},
    };
    for (const Case& c : cases) {
        const uint32_t id = AddSort(did, Arguments(c.arguments));
        EXPECT_EQ(PartsOf(Sort(id), "FIDs"), c.parts) << c.what;
        EXPECT_EQ(PartsOf(Sort(id), "Revs").size(), c.parts.size()) << c.what;
        // Also holds for the definition without parts: with nothing to sort by, its index still
        // lists all five records.
        EXPECT_EQ(Walk(id).size(), model.size()) << c.what << ": every record is indexed";
    }
}

TEST_F(DBSortDefinitionsTest, APartOfferedTwiceIsRefusedAfterTheFirst)
{
    const uint32_t id = AddSort(did, Arguments({{"Name", "One"}, {"Count", "1"}, {"FID1", "MTime"}}));
    // The refused edit is not undone as a whole. The first part has already replaced "MTime" when
    // the second, the same field again, throws, so the definition is left with the amount alone.
    EXPECT_EQ(ThrownCode([&] {
                  EditSort(did, id,
                           Arguments({{"Name", "One"}, {"Count", "2"}, {"FID1", amountID()}, {"FID2", amountID()}}));
              }),
              13971);
    EXPECT_EQ(PartsOf(Sort(id), "FIDs"), (std::vector<std::string>{amountID()}));
}

TEST_F(DBSortDefinitionsTest, NamesAreUniqueAndValidUTF8)
{
    const uint32_t first = AddSort(did, Arguments({{"Name", "Same"}, {"Count", "0"}}));
    EXPECT_EQ(ThrownCode([&] { AddSort(did, Arguments({{"Name", "Same"}, {"Count", "0"}})); }), 13970);
    // The byte c3 opens a two-byte UTF-8 sequence, and 28 cannot continue one, so the name is
    // refused before it can be stored.
    EXPECT_EQ(ThrownCode([&] { AddSort(did, Arguments({{"Name", "\xc3\x28"}, {"Count", "0"}})); }), 10204);
    // A definition does not clash with its own name, so an edit may repeat it; ThrownCode gives 0
    // when nothing is thrown. The next line shows that names differing in case count as different.
    EXPECT_EQ(ThrownCode([&] { EditSort(did, first, Arguments({{"Name", "Same"}, {"Count", "0"}})); }), 0);
    EXPECT_EQ(ThrownCode([&] { AddSort(did, Arguments({{"Name", "same"}, {"Count", "0"}})); }), 0);
    EXPECT_EQ(ThrownCode([&] { EditSort(did, 999999, Arguments(Pairs{{"Name", "x"}})); }), 501);
}

TEST_F(DBSortDefinitionsTest, DeletedDefinitionsLeaveTheListAndTheUpkeep)
{
    const uint32_t id = AddSort(did, Arguments({{"Name", "Gone"}, {"Count", "1"}, {"FID1", amountID()}}));
    const size_t before = SortDefinitionsOf(Inner()).size();
    DeleteSort(did, id);
    EXPECT_EQ(Sort(id), nullptr);
    EXPECT_EQ(SortDefinitionsOf(Inner()).size(), before - 1);
    // A deletion counts as a change of the database, whose modification time moves to the time of
    // the request.
    EXPECT_EQ(Inner()->GetProperty("MTime")->GetInt(), system.requestTime);
    // Runs the record upkeep once more with the definition gone; a leftover reference to its index
    // would show here.
    Insert(owner, TextValue("after"), HValue().SetReal(5));
    EXPECT_EQ(ThrownCode([&] { DeleteSort(did, id); }), 501);
}

// Each creator keeps a copy of a definition's index; the deletion takes the
// copies of that definition and leaves the others'.
TEST_F(DBSortDefinitionsTest, DeletedDefinitionsLeaveEveryCreatorsIndex)
{
    const uint32_t gone = AddSort(did, Arguments({{"Name", "Gone"}, {"Count", "1"}, {"FID1", amountID()}}));
    const uint32_t kept = AddSort(did, Arguments({{"Name", "Kept"}, {"Count", "1"}, {"FID1", "MTime"}}));
    RebuildCreatorIndex(did, 0);
    const uint32_t creator = owner->GetID();
    // Without these two checks a copy that was never built would pass for one that was deleted.
    ASSERT_NE(CreatorCopy(creator, std::to_string(gone)), nullptr);
    ASSERT_NE(CreatorCopy(creator, std::to_string(kept)), nullptr);
    DeleteSort(did, gone);
    EXPECT_EQ(CreatorCopy(creator, std::to_string(gone)), nullptr);
    EXPECT_NE(CreatorCopy(creator, std::to_string(kept)), nullptr);
    // The surviving copy keeps its contents too: the owner entered all five records.
    EXPECT_EQ(RecordsOf(CreatorCopy(creator, std::to_string(kept))).size(), 5u);
}

TEST_F(DBSortDefinitionsTest, FieldTestsLookOnlyAtFieldParts)
{
    // "MTime" is no field id, so this definition has nothing that could be absent or unreadable,
    // and both tests answer 1 for it.
    const uint32_t textOnly = AddSort(did, Arguments({{"Name", "t"}, {"Count", "1"}, {"FID1", "MTime"}}));
    const uint32_t both =
        AddSort(did, Arguments({{"Name", "b"}, {"Count", "2"}, {"FID1", std::to_string(memo)}, {"FID2", "MTime"}}));
    const uint32_t missing = AddSort(did, Arguments({{"Name", "m"}, {"Count", "1"}, {"FID1", "777777"}}));
    EXPECT_EQ(AreSortFieldsPresent(did, textOnly), 1);
    EXPECT_EQ(AreSortFieldsPresent(did, both), 1);
    EXPECT_EQ(AreSortFieldsPresent(did, missing), 0);
    EXPECT_EQ(ThrownCode([&] { AreSortFieldsPresent(did, 999999); }), 501);

    // The grant on the memo field names the owner alone. The same definition is therefore readable
    // for the owner and, after the switch of user, not for the second one.
    Grant(Field(memo), 0)->SetValue(owner->GetID(), HValue().SetInt(3));
    EXPECT_EQ(AreSortFieldsReadableByDID(did, both), 1);
    As(second);
    EXPECT_EQ(AreSortFieldsReadableByDID(did, both), 0);
    EXPECT_EQ(AreSortFieldsReadableByDID(did, textOnly), 1);
    // A part whose field does not exist counts as unreadable and gives 0, whereas an unknown
    // definition throws 501.
    EXPECT_EQ(AreSortFieldsReadable(Inner(), missing), 0);
    EXPECT_EQ(ThrownCode([&] { AreSortFieldsReadable(Inner(), 999999); }), 501);
}

// Adds nothing to its base; it gives the test below a suite name of its own.
class DBSortDesignRightTest : public DBDesignRightTest {};

TEST_F(DBSortDesignRightTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    const uint32_t fid = NewField("Number")->GetID();
    // The definitions to edit and to delete must exist before the table runs. With these arguments
    // AddSort and DeleteSort can each succeed only once: afterwards the name "New" is taken and
    // the deleted id is unknown.
    const uint32_t edited = AddSort(did, Arguments({{"Name", "Edited"}, {"Count", "1"}, {"FID1", std::to_string(fid)}}));
    const uint32_t deleted = AddSort(did, Arguments({{"Name", "Deleted"}, {"Count", "0"}}));
    ExpectDesignRightTable({
        {"AddSort", [&] { AddSort(did, Arguments({{"Name", "New"}, {"Count", "1"}, {"FID1", "MTime"}})); }},
        {"EditSort", [&] { EditSort(did, edited, Arguments({{"Name", "Edited"}, {"Count", "0"}})); }},
        {"DeleteSort", [&] { DeleteSort(did, deleted); }},
    });
}

} // namespace
