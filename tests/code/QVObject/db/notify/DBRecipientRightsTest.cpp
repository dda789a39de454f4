// What a notified user may be shown of a record, decided for him and not
// for whoever raised the notification: a table of recipients with and
// without the record's and each field's read right, run while the owner
// acts, while nobody is logged in and in a command-line job (the reminder
// batch), which must all give the same answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/notify/DBRecipientRights.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"

namespace {

bool s_commandLine = false;

class DBRecipientRightsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        third = NewUser("third");
        open = NewField("String")->GetID();
        secret = NewField("Number")->GetID();
        closed = NewField("Date")->GetID();
        // The group "sales" (the member) may read the secret field; nobody
        // may read the closed one.
        Entry(Grant(FindFieldOf(secret), 0), sales, HDBBaseAccess::kRead);
        Grant(FindFieldOf(closed), 0);
        // Records: the owner and the member read every record, creators
        // read their own, nobody else reads any.
        HDBAccess* records = Grant(inner, 0);
        records->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        Entry(records, owner, HDBBaseAccess::kAll);
        Entry(records, member, HDBBaseAccess::kRead);
        condition = GetOrCreateNotificationConditions(inner)->NewCondition();
        for (uint32_t fid : {open, secret, closed, 999999u})
            condition->AddFID(fid);
        byMember = NewRecordInDatabase(inner, 0);
        byMember->SetProperty("UID", static_cast<int>(member->GetID()));
        bySecond = NewRecordInDatabase(inner, 0);
        bySecond->SetProperty("UID", static_cast<int>(second->GetID()));
    }
    void TearDown() override
    {
        s_commandLine = false;
        DBDesignRightTest::TearDown();
    }
    HDBField* FindFieldOf(uint32_t fid)
    {
        HDBField* found = nullptr;
        EveryMember(inner->GetObject("Fields"), [&](HObject* field) {
            if (field->GetID() == fid)
                found = dynamic_cast<HDBField*>(field);
        });
        return found;
    }
    // The answers must not depend on who raised the notification: the
    // owner, a guest, the reminder batch or another user.
    template <class Check>
    void AsEveryActor(Check check)
    {
        struct Actor {
            const char* name;
            HObject* user;
            bool commandLine;
        };
        for (const Actor& actor : {Actor{"owner acting", owner, false}, Actor{"guest", nullptr, false},
                                   Actor{"command-line job", nullptr, true}, Actor{"second acting", second, false}}) {
            As(actor.user);
            s_commandLine = actor.commandLine;
            GetDBShellHooks().isCommandLine = [] { return s_commandLine; };
            check(actor.name);
        }
    }
    template <class Visit>
    static void EveryMember(HObject* list, Visit visit)
    {
        HCollection* members = InterfaceOf<HCollection>(list);
        for (HIterator* walk = members->GetIterator(); walk->HasNext();)
            visit(walk->GetNext());
    }

    HTarget* third = nullptr;
    uint32_t open = 0, secret = 0, closed = 0;
    HDBNotificationCondition* condition = nullptr;
    HDBRecord* byMember = nullptr;
    HDBRecord* bySecond = nullptr;
};

TEST_F(DBRecipientRightsTest, EachRecipientGetsOnlyTheFieldsHeMayRead)
{
    struct Case {
        const char* name;
        HObject* recipient;
        HObject* record;
        std::vector<uint32_t> fields;
    };
    const std::vector<Case> cases = {
        {"the owner administers the database but not the secret field", owner, byMember, {open}},
        {"the member reads the secret field through his group", member, byMember, {open, secret}},
        {"second reads no record of others", second, byMember, {}},
        {"second reads his own record", second, bySecond, {open}},
        {"third reads nothing", third, byMember, {}},
    };
    AsEveryActor([&](const char* actor) {
        for (const Case& c : cases) {
            EXPECT_EQ(RecipientReadableFIDs(*condition, c.record, c.recipient->GetID()), c.fields)
                << c.name << " (" << actor << ")";
            EXPECT_EQ(MayRecipientReadRecord(did, c.record, c.recipient->GetID()), !c.fields.empty())
                << c.name << " (" << actor << ")";
        }
        EXPECT_TRUE(RecipientReadableFIDs(*condition, byMember, 999999).empty()) << "no such user";
        EXPECT_FALSE(MayRecipientReadRecord(did, nullptr, member->GetID()));
    });
}

// The comment settings' read right, for the recipient whoever acts: an
// entry of his own or of his group, read-only included; none for others.
TEST_F(DBRecipientRightsTest, CommentSettingsDecideWhoMayReadComments)
{
    EXPECT_FALSE(MayRecipientReadComments(did, owner->GetID())) << "no comment settings";
    HObject* config = GetChildObject(inner, "RecordCommentConfig", IFACE_TARGET, "Object");
    EXPECT_TRUE(MayRecipientReadComments(did, second->GetID())) << "settings without access: everybody";
    HDBAccess* access = Grant(config, 0);
    Entry(access, owner, HDBBaseAccess::kRead | HDBBaseAccess::kWrite);
    Entry(access, sales, HDBBaseAccess::kRead);
    const struct {
        const char* name;
        uint32_t userID;
        bool readable;
    } cases[] = {
        {"the owner reads and writes", owner->GetID(), true},
        {"the member reads through his group", member->GetID(), true},
        {"second has no entry", second->GetID(), false},
        {"third has no entry", third->GetID(), false},
        {"no such user", 999999, false},
    };
    AsEveryActor([&](const char* actor) {
        for (const auto& c : cases)
            EXPECT_EQ(MayRecipientReadComments(did, c.userID), c.readable) << c.name << " (" << actor << ")";
    });
    EXPECT_FALSE(MayRecipientReadComments(999999, owner->GetID())) << "no such database";
}

TEST_F(DBRecipientRightsTest, ReadingLimitedToSavedQueriesShowsNothing)
{
    HDBAllAccess* all = GetOrCreateAllAccess(inner);
    Entry(Grant(all, 0, "Query"), owner, HDBBaseAccess::kAll);
    EXPECT_EQ(RecipientReadableFIDs(*condition, byMember, member->GetID()), std::vector<uint32_t>{})
        << "which records his queries reach is not decided here, so none";
    EXPECT_EQ(RecipientReadableFIDs(*condition, byMember, owner->GetID()), std::vector<uint32_t>{open})
        << "an administrator is not limited";
}

TEST_F(DBRecipientRightsTest, OpenSettingsShowEveryExistingField)
{
    HDBNotificationCondition* plain = GetOrCreateNotificationConditions(inner)->NewCondition();
    plain->AddFID(open);
    plain->AddFID(999999);
    inner->RemoveObject("Access");
    EXPECT_EQ(RecipientReadableFIDs(*plain, byMember, third->GetID()), std::vector<uint32_t>{open});
    database->RemoveObject("EditAccess");
    EXPECT_EQ(RecipientReadableFIDs(*condition, byMember, third->GetID()), std::vector<uint32_t>{open});
}

// The users a condition collects, cut to those who may read the record,
// each with his own fields; in the reminder batch nobody acts, so nobody is
// left out for acting.
TEST_F(DBRecipientRightsTest, CollectedRecipientsSeeOnlyWhatTheyMayRead)
{
    for (HObject* user : {owner, member, second, third})
        condition->AddInternalUID(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    condition->AddInternalUID(HValue().SetString("Creator"));
    As(nullptr);
    s_commandLine = true;
    GetDBShellHooks().isCommandLine = [] { return s_commandLine; };
    std::set<uint32_t> seen;
    const std::vector<HDBNotificationRecipient> recipients = CollectRecipients(*condition, byMember, seen, false);
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[0].userID, owner->GetID());
    EXPECT_EQ(recipients[0].fids, std::vector<uint32_t>{open});
    EXPECT_EQ(recipients[1].userID, member->GetID());
    EXPECT_EQ(recipients[1].fids, (std::vector<uint32_t>{open, secret}));
    std::set<uint32_t> again;
    const std::vector<HDBNotificationRecipient> own = CollectRecipients(*condition, bySecond, again, false);
    ASSERT_EQ(own.size(), 3u) << "second reads his own record";
    EXPECT_EQ(own[2].userID, second->GetID());
    EXPECT_EQ(own[2].fids, std::vector<uint32_t>{open});
    std::set<uint32_t> none;
    EXPECT_EQ(CollectRecipients(*condition, nullptr, none, false).size(), 4u) << "without a record nothing is cut";
}

} // namespace
