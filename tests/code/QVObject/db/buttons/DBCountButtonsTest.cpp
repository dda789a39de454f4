// Count buttons through the record form's editor on a real store: each
// user counted once and withdrawn again, the record's count in step with
// its users, other fields untouched, the editor's rights and lock applied,
// and the users list read only by those who may read the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/ArgumentsHost.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "QVObject/db/buttons/DBCountButtons.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "objects/model/HVector.h"

namespace {

// Holds one record with a count button field. The tests press the button through Toggle and read
// the users and the count back from the store's record.
class DBCountButtonsTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
        votes = NewField(fields, "Votes", "CountButton", nullptr, 1, 2);
        As(owner);
        host.parameters.DeleteAll();
        // Input is named by the field's ID written as text. The parameters stay filled, so later
        // presses carry input for the title too.
        host.parameters.Add(std::to_string(title).c_str())->GetValue().SetString("first");
        number = HDBVantoRecordEditor(did, host.parameters).AddRecord("");
        // Everybody may read and write the records; only the owner
        // administers the database.
        Grant(Inner(), HDBBaseAccess::kAll);
        Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    }
    // Looked up by number at each use instead of keeping a pointer across edits.
    HDBRecord* TheRecord() { return FindRecordByNumber(Inner(), number); }
    std::vector<uint32_t> Users()
    {
        std::vector<uint32_t> ids;
        // The users are kept in the record under a name built from the field's ID, such as
        // "CountButtonUsers_7" for field 7. A record without that list gives an empty vector.
        if (auto* users = InterfaceOf<HVector>(TheRecord()->GetObject(("CountButtonUsers_" + std::to_string(votes)).c_str())))
            for (int32_t i = 0; i < users->GetCount(); ++i)
                ids.push_back(users->GetAt(i)->GetDWord());
        return ids;
    }
    int32_t Count() { return InterfaceOf<HRecord>(TheRecord())->GetValue(votes)->GetInt(); }
    // A field of 0 stands for the button field.
    void Toggle(HObject* user, bool off, uint32_t field = 0)
    {
        As(user);
        // The user who presses must hold the edit lock; without it the press ends in 13721, as the
        // rights test shows.
        TheRecord()->Lock("");
        ToggleCountButton(did, number, field ? field : votes, off, host.parameters);
        TheRecord()->ForceReleaseEditLock(did);
    }
    // Every index lists what the records hold (the button moves "MTime").
    void ExpectIndexesFollowRecords()
    {
        // The model is rebuilt from the stored records because a press changes the modification
        // time, which the test cannot know in advance. The values must stand in the order the
        // model's entries expect.
        model.clear();
        for (uint32_t id : RecordsOf(Inner()->GetObject("Records"))) {
            HDBRecord* record = Record(id);
            auto* values = InterfaceOf<HRecord>(record);
            model[id] = {record->GetProperty("UID")->GetDWord(), *values->GetValue(title), *values->GetValue(amount),
                         record->GetProperty("CTime")->GetInt(), record->GetProperty("MTime")->GetInt()};
        }
        ExpectIndexes();
    }
    // Gives the code of whichever kind of exception is thrown, an HToolsException or a bare int,
    // and 0 when the operation ends normally.
    template <class Operation>
    int CodeOf(Operation operation)
    {
        try {
            operation();
        } catch (const HToolsException& error) {
            return error.GetCode();
        } catch (int code) {
            return code;
        }
        return 0;
    }

    ArgumentsHost host;
    uint32_t votes = 0;
    int32_t number = 0;
};

TEST_F(DBCountButtonsTest, EachUserCountsOnceAndWithdrawsAgain)
{
    // o: owner, m: member, s: second.
    struct Step {
        // The expected letters are the users in the order of their presses: "om" is the owner,
        // then the member. After the owner withdraws, the member moves up to the front.
        const char* what;
        char who;
        bool off;
        const char* expected;
    } steps[] = {
        {"owner presses", 'o', false, "o"},
        {"owner presses again", 'o', false, "o"},
        {"member presses", 'm', false, "om"},
        {"second withdraws without having pressed", 's', true, "om"},
        {"owner withdraws", 'o', true, "m"},
    };
    auto user = [&](char who) { return who == 'o' ? owner : who == 'm' ? member : second; };
    for (const Step& step : steps) {
        Toggle(user(step.who), step.off);
        std::vector<uint32_t> expected;
        for (const char* who = step.expected; *who; ++who)
            expected.push_back(user(*who)->GetID());
        // Vectors compare element by element, so a user listed twice or in another order fails
        // here.
        EXPECT_EQ(Users(), expected) << step.what;
        // The count is a stored value beside the list, so the two could drift apart; repeated
        // presses and empty withdrawals must move neither.
        EXPECT_EQ(Count(), static_cast<int32_t>(expected.size())) << step.what;
    }
    EXPECT_EQ(InterfaceOf<HRecord>(TheRecord())->GetValue(title)->GetText(), std::string("first"))
        << "only the button's field takes input";
    ExpectIndexesFollowRecords();
}

TEST_F(DBCountButtonsTest, AFieldThatIsNoCountButtonChangesNothing)
{
    // A field of another kind and an ID without a field are both passed over without an exception,
    // which would fail the test.
    Toggle(owner, false, title);
    Toggle(owner, false, 999999);
    EXPECT_TRUE(Users().empty());
    EXPECT_EQ(InterfaceOf<HRecord>(TheRecord())->GetValue(title)->GetText(), std::string("first"));
}

TEST_F(DBCountButtonsTest, TheEditorsRightsAndLockApply)
{
    As(owner);
    // The owner has all rights here, so the missing lock alone causes this refusal.
    EXPECT_EQ(CodeOf([&] { ToggleCountButton(did, number, votes, false, host.parameters); }), 13721) << "no lock";
    Grant(Inner(), HDBBaseAccess::kRead);
    As(second);
    EXPECT_NE(CodeOf([&] { TheRecord()->Lock(""); }), 0) << "no write right, no lock";
    // Second has neither the right nor the lock and gets 13723, not 13721: the missing right is
    // reported ahead of the missing lock.
    EXPECT_EQ(CodeOf([&] { ToggleCountButton(did, number, votes, false, host.parameters); }), 13723);
    EXPECT_TRUE(Users().empty());
    // Second may not write, yet a record that does not exist is reported as 501, ahead of the
    // rights.
    EXPECT_EQ(CodeOf([&] { ToggleCountButton(did, 999, votes, false, host.parameters); }), 501);
}

TEST_F(DBCountButtonsTest, TheUsersAreReadOnlyByThoseWhoMayReadTheRecord)
{
    Toggle(owner, false);
    As(member);
    EXPECT_EQ(GetCountButtonUsersByNumber(did, number, votes)->GetCount(), 1);
    EXPECT_EQ(CodeOf([&] { GetCountButtonUsersByNumber(did, 999, votes); }), 501);
    // All drops to 0 and the owner alone keeps an entry, so the member who could read the list
    // just before is now refused.
    Entry(Grant(Inner(), 0), owner, HDBBaseAccess::kAll);
    EXPECT_EQ(CodeOf([&] { GetCountButtonUsersByNumber(did, number, votes); }), 13722);
}

TEST_F(DBCountButtonsTest, TheWithdrawLabel)
{
    // The last row shows that an empty label is no special case: the suffix stands alone.
    struct Case {
        const char* label;
        const char* off;
    } cases[] = {{"確認しました", "確認しましたを取り消す"}, {"いいね！", "いいね！を取り消す"}, {"", "を取り消す"}};
    for (const Case& c : cases) {
        HBasicString<> out;
        MakeCountButtonOffLabel(c.label, out);
        EXPECT_STREQ(out.GetText(), c.off);
    }
}

} // namespace
