// The record notices a notification client is given: the period, the
// database's existence and removal state, a record that is gone (only a
// deletion notice outlives it) and the database's read rights for the
// acting user, with and without creators' rights and administration. The
// expected answers are a table written from the rules, one row per notice;
// the walk over all of a user's databases must list exactly the rows the
// single question lists, and make nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/DBTestSupport.h"
#include "QVObject/db/personal/DBListedRecordNotices.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/values/HDateTime.h"

namespace {

HDateTime LocalAt(int year, int month, int day, int hour)
{
    HDateTime when;
    when.Set(year, month, day, hour, 0, 0, 0);
    return when;
}

int32_t StampAt(int year, int month, int day, int hour)
{
    return static_cast<int32_t>(LocalAt(year, month, day, hour).GetTimeT());
}

class DBListedRecordNoticesTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        As(owner);
        ownersRecord = Number(NewRecordInDatabase(inner, 0), owner);
        secondsRecord = Number(NewRecordInDatabase(inner, 0), second);
    }
    int32_t Number(HDBRecord* record, HObject* creator)
    {
        SetRecordCreator(inner, record, creator->GetID());
        return record->GetProperty("RNumber")->GetInt();
    }
    // A notice of the acting user's.
    HObject* Notice(uint32_t database, int32_t number, const char* type, int32_t mtime)
    {
        HObject* notice = NewRecordNotice(database);
        notice->SetProperty("DID", HValue().SetInt(static_cast<int32_t>(database)));
        notice->SetProperty("RNumber", HValue().SetInt(number));
        notice->SetProperty("Type", HValue().SetString(type));
        notice->SetProperty("MTime", HValue().SetTimeStamp(mtime));
        return notice;
    }
    // Nobody reads the records but their creators (when creatorsRead) and
    // the owner, who alone administers the database.
    void CloseRecords(bool creatorsRead)
    {
        HDBAccess* access = Grant(inner, 0);
        if (creatorsRead)
            access->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kRead));
        Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    }

    int32_t ownersRecord = 0;
    int32_t secondsRecord = 0;
    const HDateTime start = LocalAt(2026, 7, 1, 0);
    const HDateTime end = LocalAt(2026, 7, 31, 23);
    const int32_t inside = StampAt(2026, 7, 15, 12);
};

TEST_F(DBListedRecordNoticesTest, EachRuleDecidesItsNotices)
{
    HDBDatabase* removed = NewDatabase("Removed");
    HDBDatabase* other = NewDatabase("Other");
    const uint32_t removedID = removed->GetID();
    const uint32_t otherID = other->GetID();
    ASSERT_EQ(removed->SetObject("DeleteInfo", main.CreateObject("Object")), 1);
    constexpr int32_t kGone = 9999;
    const struct Case {
        const char* what;
        // 0 open records, 1 closed with creators reading, 2 closed to all.
        int rights;
        HTarget** actor;
        uint32_t database;
        int32_t number;
        const char* type;
        int32_t mtime;
        bool hidden;
    } cases[] = {
        {"before the period", 0, &second, 0, 1, "rm", StampAt(2026, 6, 30, 23), true},
        {"after the period", 0, &second, 0, 1, "rm", StampAt(2026, 8, 1, 1), true},
        {"on the first hour", 0, &second, 0, 1, "rm", StampAt(2026, 7, 1, 0), false},
        {"unknown database", 0, &second, 4242, 1, "rm", 0, true},
        {"database being removed", 0, &second, removedID, 1, "rm", 0, true},
        {"open records, another's", 0, &second, 0, 1, "rm", 0, false},
        {"open records, database-wide", 0, &second, 0, 0, "rb", 0, false},
        {"record gone, changed", 0, &second, 0, kGone, "rm", 0, true},
        {"record gone, deleted", 0, &second, 0, kGone, "rd", 0, false},
        {"record gone, Delete", 0, &second, 0, kGone, "DELETE", 0, false},
        {"closed, another's record", 1, &second, 0, 1, "rm", 0, true},
        {"closed, own record", 1, &second, 0, 2, "rm", 0, false},
        {"closed, database-wide", 1, &second, 0, 0, "rb", 0, false},
        {"closed, deleted record", 1, &second, 0, kGone, "rd", 0, false},
        {"closed to creators, own record", 2, &second, 0, 2, "rm", 0, true},
        {"closed to creators, database-wide", 2, &second, 0, 0, "rb", 0, true},
        {"closed to creators, deleted record", 2, &second, 0, kGone, "rd", 0, false},
        {"closed, the administrator", 2, &owner, 0, 2, "rm", 0, false},
        {"closed, the administrator, database-wide", 2, &owner, 0, 0, "rb", 0, false},
        {"another database, open", 2, &second, otherID, 0, "rb", 0, false},
    };
    for (const Case& c : cases) {
        inner->RemoveObject("Access");
        database->RemoveObject("EditAccess");
        if (c.rights != 0)
            CloseRecords(c.rights == 1);
        As(*c.actor);
        const int32_t number = c.number == 1 ? ownersRecord : c.number == 2 ? secondsRecord : c.number;
        HObject* notice = Notice(c.database ? c.database : did, number, c.type, c.mtime ? c.mtime : inside);
        EXPECT_EQ(IsRecordNoticeHidden(notice, start, end), c.hidden) << c.what;
        RemoveRecordNotice(c.database ? c.database : did, number);
    }
}

// The walk lists, database by database, what the single question lists,
// for each actor alone; a user who never had notices walks nothing, and
// nothing is made for him.
TEST_F(DBListedRecordNoticesTest, TheWalkListsWhatTheQuestionLists)
{
    const uint32_t otherID = NewDatabase("Other")->GetID();
    CloseRecords(true);
    As(second);
    Notice(did, ownersRecord, "rm", inside);
    Notice(did, secondsRecord, "ra", inside);
    Notice(did, 0, "rb", StampAt(2026, 6, 1, 0));
    Notice(otherID, 3, "rd", inside);
    As(owner);
    Notice(did, secondsRecord, "rm", inside);
    const auto walked = [&](HTarget* actor) {
        As(actor);
        std::vector<std::string> items;
        ForEachListedRecordNotice(start, end, [&](HObject* notice) {
            EXPECT_FALSE(IsRecordNoticeHidden(notice, start, end));
            items.push_back(std::to_string(notice->GetProperty("DID")->GetInt()) + "-" +
                            std::to_string(notice->GetProperty("RNumber")->GetInt()));
        });
        std::sort(items.begin(), items.end());
        return items;
    };
    ASSERT_LT(did, otherID);
    EXPECT_EQ(walked(second), (std::vector<std::string>{std::to_string(did) + "-" + std::to_string(secondsRecord),
                                                        std::to_string(otherID) + "-3"}));
    EXPECT_EQ(walked(owner), std::vector<std::string>{std::to_string(did) + "-" + std::to_string(secondsRecord)});

    As(member);
    GetViewAccessTime(did);
    const uint32_t lastID = main.GetLastID();
    EXPECT_TRUE(walked(member).empty());
    EXPECT_EQ(main.GetLastID(), lastID);
    EXPECT_TRUE(walked(nullptr).empty());
}

} // namespace
