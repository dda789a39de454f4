// The to-do operations in a real SQLite store: where a to-do is after each
// change of its finish state, what is stored of its values, the category
// and draft lists, the move of the older finished list, and who may act (a
// guest, a second user with the owner's ids, the administrator), each
// refusal leaving the store unchanged.
#include "ToDoTestSupport.h"

#include <iterator>

#include "../common/StoreSnapshot.h"
#include "objects/btree/HDateMap.h"
#include "objects/model/HValues.h"

namespace {

using ToDoLogicTest = ToDoTest;

// The date comes from the constant kRequestTime, not from system.requestTime, so it stays the
// filing date only while a test keeps its clock within that same day.
const HDate kToday = RequestDay();

// Keeps the list's order, so a comparison also checks the sequence. Each element must hold a
// string, because std::string cannot be built from a null pointer.
std::vector<std::string> Texts(HVector* list)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        texts.push_back(list->GetAt(i)->GetString());
    return texts;
}

TEST_F(ToDoLogicTest, AFinishedNewToDoIsFiledUnderTheRequestDate)
{
    const uint32_t open = HToDoLogic::AddToDo(Values("open"), false);
    const uint32_t done = HToDoLogic::AddToDo(Values("done"), true);
    Commit();
    // The braces make a one-element vector holding the id; with parentheses the id would be taken
    // as a length.
    EXPECT_EQ(Members(HToDoLogic::GetCurrent()), std::vector<uint32_t>{open});
    EXPECT_EQ(Entries(HToDoLogic::GetHistories()), std::set<uint32_t>{done});
    // Entries drops the keys, so this lookup by date and id together is what proves the day under
    // which the to-do was filed.
    EXPECT_EQ(HToDoLogic::GetHistories()->Exists(HValue().SetDate(kToday), done), 1);
    HTarget* item = HToDoLogic::GetToDoItem(done);
    EXPECT_STREQ(item->ClassName(), "ToDoItem");
    EXPECT_EQ(item->GetProperty("Finish")->GetInt(), 1);
    EXPECT_EQ(item->GetProperty("EndDate")->GetDate()->Compare(kToday), 0);
    // The tag is checked apart from the number, so a plain integer with the same seconds would not
    // pass.
    EXPECT_EQ(item->GetProperty("TimeStamp")->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(item->GetProperty("TimeStamp")->GetTimeStamp(), kRequestTime);
    // The elements set holds both to-dos, whichever of the two lists they are in; finishing
    // changes the list, not this membership.
    EXPECT_EQ(HToDoLogic::GetElements()->GetCount(), 2);
    // An open to-do has no Finish value at all; a stored 0 would fail here.
    EXPECT_TRUE(HToDoLogic::GetToDoItem(open)->GetProperty("Finish")->IsEmpty());
}

TEST_F(ToDoLogicTest, ReopeningMovesBackAndClearsTheFinishState)
{
    const uint32_t id = HToDoLogic::AddToDo(Values("t"), true);
    Commit();
    // One hour later is still the same day, but it lets the check below tell the time of the
    // change from the time of creation.
    system.requestTime = kRequestTime + 3600;
    EXPECT_EQ(HToDoLogic::ModifyToDo(id, Values("t2"), false), 1);
    Commit();
    HTarget* item = HToDoLogic::GetToDoItem(id);
    EXPECT_TRUE(item->GetProperty("Finish")->IsEmpty());
    EXPECT_TRUE(item->GetProperty("EndDate")->IsEmpty());
    EXPECT_EQ(item->GetProperty("TimeStamp")->GetTimeStamp(), kRequestTime + 3600);
    EXPECT_EQ(Text(item, "Name"), "t2");
    EXPECT_EQ(Members(HToDoLogic::GetCurrent()), std::vector<uint32_t>{id});
    EXPECT_TRUE(Entries(HToDoLogic::GetHistories()).empty());
    // The item's own relations must agree with the lists: the link to the finished list is gone
    // and the one to the open list is there.
    EXPECT_EQ(item->GetRelation("ToDoHistories"), nullptr);
    EXPECT_NE(item->GetRelation("ToDoCurrent"), nullptr);
}

// An older store may hold a finished to-do that is still in the open list:
// reopening clears it where it is, finishing it again files it.
TEST_F(ToDoLogicTest, AFinishedToDoLeftInTheOpenListReopensInPlace)
{
    const uint32_t id = HToDoLogic::AddToDo(Values("t"), false);
    // Setting the property directly skips the move that SetFinish would make, which gives the
    // mixed state: marked finished, yet a member of the open list.
    HToDoLogic::GetToDoItem(id)->SetProperty("Finish", 1);
    Commit();
    EXPECT_EQ(HToDoLogic::SetFinish(id, false), 1);
    Commit();
    EXPECT_TRUE(HToDoLogic::GetToDoItem(id)->GetProperty("Finish")->IsEmpty());
    // Exactly one entry is expected, so reopening must not add the to-do a second time to the list
    // it never left.
    EXPECT_EQ(Members(HToDoLogic::GetCurrent()), std::vector<uint32_t>{id});
    // Finishing a to-do that is in no open list fails: nothing is filed.
    HToDoLogic::GetCurrent()->RemoveByID(id);
    // The to-do still exists and is found by its id, so the code is 101 and not the 501 that an
    // unknown id gives.
    EXPECT_EQ(Outcome([&] { HToDoLogic::SetFinish(id, true); }), 101);
}

TEST_F(ToDoLogicTest, FinishingAFinishedToDoKeepsItsEndDate)
{
    const uint32_t id = HToDoLogic::AddToDo(Values("t"), false);
    // The day is a week before the request date, so a second finish that wrongly took the current
    // date would show in both EndDate and the list key.
    HToDoLogic::SetItemFinish(HToDoLogic::GetToDoItem(id), true, Day(2023, 11, 8));
    Commit();
    EXPECT_EQ(HToDoLogic::SetFinish(id, true), 1);
    Commit();
    EXPECT_EQ(HToDoLogic::GetToDoItem(id)->GetProperty("EndDate")->GetDate()->Compare(Day(2023, 11, 8)), 0);
    EXPECT_EQ(HToDoLogic::GetHistories()->Exists(DateValue(2023, 11, 8), id), 1);
    // A count of one rules out a second entry for the same to-do under the request date.
    EXPECT_EQ(HToDoLogic::GetHistories()->GetEntryCount(), 1);
    // An invalid date means the request's date.
    const uint32_t other = HToDoLogic::AddToDo(Values("u"), false);
    HToDoLogic::SetItemFinish(HToDoLogic::GetToDoItem(other), true, HDate::None());
    EXPECT_EQ(HToDoLogic::GetHistories()->Exists(HValue().SetDate(kToday), other), 1);
}

TEST_F(ToDoLogicTest, OnlyAValidLimitDateIsStored)
{
    // The pairs probe the calendar: 29 February is valid in 2024 but not in 2023, months 0 and 13
    // are out of range, and a date without a year does not count as a limit even though its month
    // and day are fine.
    const struct {
        HDate date;
        bool stored;
    } cases[] = {
        {Day(2024, 2, 29), true},  {Day(2023, 12, 31), true}, {Day(2024, 13, 1), false}, {Day(2023, 2, 29), false},
        {Day(2024, 0, 10), false}, {HDate::None(), false},    {HDate{HDate::kNoYear, 5, 1}, false},
    };
    for (const auto& c : cases) {
        // An invalid limit does not refuse the to-do; it is created and just lacks the LimitDate
        // value.
        const uint32_t id = HToDoLogic::AddToDo(Values("t", "", c.date), false);
        const HValue* limit = HToDoLogic::GetToDoItem(id)->GetProperty("LimitDate");
        EXPECT_EQ(!limit->IsEmpty(), c.stored) << c.date.year << "-" << int{c.date.month} << "-" << int{c.date.day};
        // A later change without a valid date removes the limit again.
        HToDoLogic::ModifyToDo(id, Values("t", "", HDate::None()), false);
        EXPECT_TRUE(HToDoLogic::GetToDoItem(id)->GetProperty("LimitDate")->IsEmpty());
    }
}

TEST_F(ToDoLogicTest, ChangesKeepTheApplicationValuesOfTheCreation)
{
    // The application fields are set by hand because Values fills just name, category, limit and
    // priority. The negative dbid also shows that the sign survives storing.
    HToDoLogic::ToDoValues values = Values("from mail", "c", Day(2023, 12, 1), 3);
    values.memo = "m";
    values.fromApp = "Mail";
    values.eid = 7;
    values.mid = 8;
    values.dbid = -9;
    const uint32_t id = HToDoLogic::AddToDo(values, false);
    // This change names another application and another eid, both of which must be ignored, and
    // leaves the memo unset, which must not be ignored.
    HToDoLogic::ToDoValues change = Values("renamed", "d", HDate::None(), 1);
    change.fromApp = "Other";
    change.eid = 1;
    HToDoLogic::ModifyToDo(id, change, false);
    Commit();
    HTarget* item = HToDoLogic::GetToDoItem(id);
    EXPECT_EQ(Text(item, "Name"), "renamed");
    EXPECT_EQ(Text(item, "Category"), "d");
    EXPECT_EQ(item->GetProperty("Priority")->GetInt(), 1);
    // A change replaces the user's values as a whole: the memo "m" is cleared because the new
    // values carry none, not kept as a missing field.
    EXPECT_EQ(Text(item, "Memo"), "");
    EXPECT_EQ(Text(item, "FromApp"), "Mail");
    EXPECT_EQ(item->GetProperty("EID")->GetInt(), 7);
    EXPECT_EQ(item->GetProperty("MID")->GetInt(), 8);
    EXPECT_EQ(item->GetProperty("DBID")->GetInt(), -9);
    // Without an application nothing of it is stored.
    EXPECT_TRUE(HToDoLogic::GetToDoItem(HToDoLogic::AddToDo(Values("plain"), false))->GetProperty("EID")->IsEmpty());
}

TEST_F(ToDoLogicTest, MissingIdsAreRefusedOrPassedOver)
{
    const uint32_t a = HToDoLogic::AddToDo(Values("a"), false);
    const uint32_t b = HToDoLogic::AddToDo(Values("b"), false);
    Commit();
    // The unknown id stands between two real ones, so finishing b proves that the batch goes on
    // after a miss. The result is still 1.
    EXPECT_EQ(HToDoLogic::SetFinishToDos(IdArray({a, 424242, b}), true), 1);
    Commit();
    EXPECT_EQ(Entries(HToDoLogic::GetHistories()), (std::set<uint32_t>{a, b}));
    EXPECT_TRUE(Members(HToDoLogic::GetCurrent()).empty());
    // Puts b back in the open list, so that the removals below start with one to-do in each list:
    // a finished, b open.
    EXPECT_EQ(HToDoLogic::SetFinishToDos(IdArray({b}), false), 1);
    // Operations that change a single to-do throw 501 for an unknown id, whereas removing one just
    // returns 0.
    EXPECT_EQ(Outcome([] { HToDoLogic::SetFinish(424242, true); }), 501);
    EXPECT_EQ(Outcome([] { HToDoLogic::ModifyToDo(424242, Values("x"), true); }), 501);
    EXPECT_EQ(HToDoLogic::RemoveToDo(424242), 0);
    EXPECT_EQ(HToDoLogic::RemoveToDo(a), 1);
    Commit();
    EXPECT_FALSE(store.Contains(a));
    EXPECT_TRUE(Entries(HToDoLogic::GetHistories()).empty()) << "a deleted to-do leaves its list";
    EXPECT_EQ(Members(HToDoLogic::GetCurrent()), std::vector<uint32_t>{b});
    // As with finishing, a batch removal passes over the unknown id and returns 1.
    EXPECT_EQ(HToDoLogic::RemoveToDos(IdArray({b, 424242})), 1);
    Commit();
    EXPECT_TRUE(Members(HToDoLogic::GetCurrent()).empty());
    EXPECT_EQ(HToDoLogic::GetElements()->GetCount(), 0);
}

TEST_F(ToDoLogicTest, DeleteHistoryAllLeavesTheOpenToDos)
{
    const uint32_t open = HToDoLogic::AddToDo(Values("open"), false);
    const uint32_t done1 = HToDoLogic::AddToDo(Values("d1"), true);
    const uint32_t done2 = HToDoLogic::AddToDo(Values("d2"), false);
    // The second finished to-do is filed under a day in 2020 and the first under the request date,
    // so the deletion has to cover more than one date key.
    HToDoLogic::SetItemFinish(HToDoLogic::GetToDoItem(done2), true, Day(2020, 1, 1));
    Commit();
    EXPECT_EQ(HToDoLogic::DeleteHistoryAll(), 1);
    Commit();
    EXPECT_TRUE(store.Contains(open));
    // Looking in the store itself shows that the objects are deleted and not merely taken off the
    // finished list.
    EXPECT_FALSE(store.Contains(done1));
    EXPECT_FALSE(store.Contains(done2));
    EXPECT_EQ(HToDoLogic::GetHistories()->GetEntryCount(), 0);
    EXPECT_EQ(Members(HToDoLogic::GetCurrent()), std::vector<uint32_t>{open});
}

TEST_F(ToDoLogicTest, ANameThatIsNotUTF8IsRefusedBeforeAnyWrite)
{
    const uint32_t id = HToDoLogic::AddToDo(Values("t"), false);
    Commit();
    // The first name is a byte that UTF-8 never uses, the second breaks off inside a three-byte
    // character. Both calls ask for a finished to-do, so a name check that came late would leave a
    // new object or a moved entry behind.
    for (const auto& call : std::vector<std::function<void()>>{
             [] { HToDoLogic::AddToDo(Values("\xff"), true); },
             [&] { HToDoLogic::ModifyToDo(id, Values("bad \xe3\x81"), true); },
         }) {
        // Taken anew for each call, so each refusal is compared with the state directly before it.
        const StoreSnapshot before(store);
        EXPECT_EQ(Outcome(call), 10204);
        EXPECT_TRUE(before.Unchanged());
    }
}

TEST_F(ToDoLogicTest, CategoriesAreTheNonEmptyLines)
{
    // Both line ends split, blank lines are dropped and a trailing line end adds no entry:
    // "A\nB\n" gives two categories, not three.
    const struct {
        const char* text;
        std::vector<std::string> categories;
    } cases[] = {
        {"A\r\n\r\nB", {"A", "B"}},
        {"A\nB\n", {"A", "B"}},
        {"\xe4\xbb\x95\xe4\xba\x8b\r\n", {"\xe4\xbb\x95\xe4\xba\x8b"}},
        {"", {}},
        {"only", {"only"}},
    };
    for (const auto& c : cases) {
        // The cases run on one store, so each text must replace the list before it; the empty text
        // has to clear the entry left by the previous case. The return value is 0 even when
        // categories are stored.
        EXPECT_EQ(HToDoLogic::SetCategories(c.text), 0);
        Commit();
        EXPECT_EQ(Texts(HToDoLogic::GetCategories()), c.categories) << c.text;
    }
}

TEST_F(ToDoLogicTest, AnEmptyDraftListKeepsThePreviousOne)
{
    // The result is the number of ids stored. The third id is above 2147483647, the largest signed
    // 32-bit value, which is why it is read back with GetDWord below.
    EXPECT_EQ(HToDoLogic::SetDraftIDs(IdArray({5, 3, 4000000000u})), 3);
    Commit();
    // Unlike the categories, an empty array does not clear: it returns 0 and the three ids stay.
    EXPECT_EQ(HToDoLogic::SetDraftIDs(IdArray({})), 0);
    Commit();
    HVector* draft = HToDoLogic::GetDraftIDs();
    ASSERT_EQ(draft->GetCount(), 3);
    EXPECT_EQ(draft->GetAt(0)->GetTag(), HValue::kInteger);
    EXPECT_EQ(draft->GetAt(0)->GetInt(), 5);
    EXPECT_EQ(draft->GetAt(2)->GetDWord(), 4000000000u);
    EXPECT_EQ(HToDoLogic::SetDraftIDs(IdArray({9})), 1);
    // The pointer was fetched before the last call, so this also shows that the new ids go into
    // the same vector object.
    EXPECT_EQ(draft->GetCount(), 1);
}

TEST_F(ToDoLogicTest, TheOlderFinishedListMovesIntoTheCurrentOne)
{
    HTreeSet* elements = HToDoLogic::GetElements();
    HDateRelation* old = HToDoLogic::GetOldHistory();
    std::vector<uint32_t> ids;
    for (int day = 1; day <= 3; ++day) {
        // The items are built by hand, with the elements set as their parent, to get entries into
        // the older list. Each one joins the elements set as well, since GetToDoItem must find it
        // after the move.
        HPersist* item = CreateObjectByClassName("ToDoItem", elements);
        item->SetProperty("Name", "old");
        item->SetProperty("Finish", 1);
        // EndDate and the key in the older list are the same day, and the move must file the item
        // under that day, not under the request date.
        item->SetProperty("EndDate", Day(2019, 5, day));
        ASSERT_EQ(elements->Add(item), 1);
        ASSERT_EQ(old->Add(DateValue(2019, 5, day), item), 1);
        ids.push_back(item->GetID());
    }
    Commit();
    HToDoLogic::ConvertToDoHistory();
    Commit();
    EXPECT_EQ(HToDoLogic::GetOldHistory()->GetEntryCount(), 0);
    EXPECT_EQ(Entries(HToDoLogic::GetHistories()), std::set<uint32_t>(ids.begin(), ids.end()));
    for (int day = 1; day <= 3; ++day) {
        EXPECT_EQ(HToDoLogic::GetHistories()->Exists(DateValue(2019, 5, day), ids[day - 1]), 1);
        EXPECT_EQ(HToDoLogic::GetToDoItem(ids[day - 1])->GetRelation("ToDoHistory"), nullptr);
    }
    // Reopening one of them puts it in the open list.
    HToDoLogic::SetFinish(ids[0], false);
    Commit();
    EXPECT_EQ(Members(HToDoLogic::GetCurrent()), std::vector<uint32_t>{ids[0]});
    // Three entries were moved and one was reopened, which leaves two.
    EXPECT_EQ(HToDoLogic::GetHistories()->GetEntryCount(), 2);
}

TEST_F(ToDoLogicTest, AnOlderEntryWithoutEndDateFailsTheMove)
{
    HTreeSet* elements = HToDoLogic::GetElements();
    // The item gets no EndDate. Its key in the older list, 1 May 2019, is not taken as a
    // substitute, so the move throws 101.
    HPersist* item = CreateObjectByClassName("ToDoItem", elements);
    ASSERT_EQ(elements->Add(item), 1);
    ASSERT_EQ(HToDoLogic::GetOldHistory()->Add(DateValue(2019, 5, 1), item), 1);
    Commit();
    EXPECT_EQ(Outcome([] { HToDoLogic::ConvertToDoHistory(); }), 101);
}

// Each refusal of each actor: the code, and the store as it was. Another
// user's ids are simply not found in the acting user's own list.
TEST_F(ToDoLogicTest, OnlyTheOwnListOfTheSignedInUser)
{
    const uint32_t open = HToDoLogic::AddToDo(Values("open"), false);
    const uint32_t done = HToDoLogic::AddToDo(Values("done"), true);
    HToDoLogic::SetCategories("Own");
    // Each other user's lists are fetched once and committed beforehand, so that anything a first
    // access creates is already stored and cannot make a refused call look like a change.
    for (uint32_t user : {second, administrator}) {
        ActAs(user);
        HToDoLogic::GetElements();
        HToDoLogic::GetCurrent();
        HToDoLogic::GetHistories();
        HToDoLogic::GetCategories();
    }
    ActAs(owner);
    Commit();
    // The ids captured here belong to the owner, whoever is acting when the call runs.
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"ModifyToDo", [&] { HToDoLogic::ModifyToDo(open, Values("x"), false); }},
        {"SetFinish", [&] { HToDoLogic::SetFinish(open, true); }},
        {"SetFinishReopen", [&] { HToDoLogic::SetFinish(done, false); }},
        {"SetFinishToDos", [&] { HToDoLogic::SetFinishToDos(IdArray({open}), true); }},
        {"RemoveToDo", [&] { HToDoLogic::RemoveToDo(open); }},
        {"RemoveToDos", [&] { HToDoLogic::RemoveToDos(IdArray({open, done})); }},
        {"DeleteHistoryAll", [&] { HToDoLogic::DeleteHistoryAll(); }},
        {"AddToDo", [&] { HToDoLogic::AddToDo(Values("new"), false); }},
        {"SetCategories", [&] { HToDoLogic::SetCategories("Theirs"); }},
        {"SetDraftIDs", [&] { HToDoLogic::SetDraftIDs(IdArray({open})); }},
        {"ConvertToDoHistory", [&] { HToDoLogic::ConvertToDoHistory(); }},
    };
    // codes[i] belongs to calls[i], so a new call needs a code at the same place in each row; -1
    // means no exception. A guest gets 10102 throughout. The other two get 501 where a single
    // to-do is changed, while the remaining calls run on their own lists, and the administrator
    // has no more rights than the second user.
    const struct {
        const char* actor;
        uint32_t user;
        std::vector<int> codes;
    } actors[] = {
        {"guest", 0, {10102, 10102, 10102, 10102, 10102, 10102, 10102, 10102, 10102, 10102, 10102}},
        {"second user", second, {501, 501, 501, -1, -1, -1, -1, -1, -1, -1, -1}},
        {"administrator", administrator, {501, 501, 501, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const auto& actor : actors) {
        ActAs(actor.user);
        for (size_t i = 0; i < std::size(calls); ++i) {
            const StoreSnapshot before(store);
            EXPECT_EQ(Outcome(calls[i].call), actor.codes[i]) << actor.actor << " " << calls[i].name;
            // A call that succeeds may write to the actor's own lists, so the snapshot is compared
            // for refusals alone and the rest is committed, which puts it to the test against the
            // owner's lists at the end.
            if (actor.codes[i] != -1)
                EXPECT_TRUE(before.Unchanged()) << actor.actor << " " << calls[i].name;
            else
                Commit();
            // Drops what a refused call left pending, so it cannot leak into the next snapshot;
            // after a commit there is nothing left to drop.
            Rollback();
        }
    }
    // The committed calls of the other two users included removals, a new to-do and new
    // categories, all given or run beside the owner's ids; the owner's lists must still be as they
    // were set up.
    ActAs(owner);
    EXPECT_EQ(Members(HToDoLogic::GetCurrent()), std::vector<uint32_t>{open});
    EXPECT_EQ(Entries(HToDoLogic::GetHistories()), std::set<uint32_t>{done});
    EXPECT_EQ(Text(HToDoLogic::GetToDoItem(open), "Name"), "open");
    EXPECT_EQ(Texts(HToDoLogic::GetCategories()), std::vector<std::string>{"Own"});
    EXPECT_EQ(HToDoLogic::GetElements()->GetCount(), 2);
}

} // namespace
