// Record comments on a real database store: added by the logged-in user at
// the request time, found by number through the relation, the latest one,
// removal, and what reads back after a reload.
#include <gtest/gtest.h>

#include "db/DBTestSupport.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HMap.h"

namespace {

// Works on the comment list itself, below the editor, so the tests pass the comment numbers in by
// hand.
class HDBRecordCommentsTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        // A user has to be logged in before comments are added, since the author is taken from the
        // login.
        As(owner);
        HDBRecord* made = NewRecordInDatabase(inner, 0);
        recordID = made->GetID();
        number = made->GetProperty("RNumber")->GetInt();
    }
    HObject* Record() { return FindRecordByNumber(InnerOf(database), number); }

    uint32_t recordID = 0;
    int32_t number = 0;
};

TEST_F(HDBRecordCommentsTest, CommentsKeepTheirAuthorTimeAndNumber)
{
    HDBRecordComments* comments = GetComments(Record());
    EXPECT_EQ(comments->GetObject("latestcomment"), nullptr) << "an empty list has no latest";
    // The arguments are the comment's number, its text and the number of the comment it answers; 0
    // stands for no reply.
    const uint32_t first = comments->AddComment(1, "first", 0);
    As(second);
    system.requestTime += 10;
    const uint32_t reply = comments->AddComment(2, "reply", 1);
    EXPECT_EQ(comments->GetObject("LatestComment")->GetID(), reply);
    // The comments were added to the list directly, so the map from number to comment is filled
    // here, before the commit, for the lookups after the reload.
    AddCommentNumbers(Record(), comments);

    ASSERT_TRUE(store->CommitAndReload(1));
    // The reload makes the old list pointer useless, so the list is fetched again by database and
    // record number.
    comments = FindRecordCommentsByNumber(did, number);
    ASSERT_NE(comments, nullptr);
    ASSERT_EQ(comments->GetCount(), 2);
    HObject* read = comments->GetByID(first);
    EXPECT_EQ(read->GetProperty("Number")->GetInt(), 1);
    EXPECT_EQ(read->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_STREQ(read->GetProperty("Creator")->GetText(), "owner");
    // The clock was moved on by 10 after the first comment, so its stored time must still be the
    // earlier one.
    EXPECT_EQ(read->GetProperty("CTime")->GetTimeStamp(), system.requestTime - 10);
    EXPECT_STREQ(read->GetProperty("Comment")->GetText(), "first");
    EXPECT_EQ(comments->GetByID(reply)->GetProperty("Reply")->GetInt(), 1);
    HMap* numbers = FindCommentNumbers(Record());
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(numbers->Lookup(HValue().SetInt(2))->GetID(), reply);
    EXPECT_EQ(numbers->Lookup(HValue().SetInt(3)), nullptr);

    // An id that is not in the list is ignored without an error.
    comments->RemoveComment(999999);
    EXPECT_EQ(comments->GetCount(), 2);
    comments->RemoveComment(reply);
    EXPECT_EQ(comments->GetCount(), 1);
    EXPECT_EQ(comments->GetLatestComment()->GetID(), first);
    EXPECT_EQ(FindRecordCommentsByNumber(did, number + 100), nullptr);
}

} // namespace
