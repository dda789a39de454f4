// Record comment bookkeeping on a real database store: switching comments
// on and off, their access setting, who may delete a comment, attached
// files leaving with a comment or a deleted record, mentions, the index of
// records by their latest comment, and the design right of every setting.
#include <gtest/gtest.h>

#include "../../support/ArgumentsHost.h"
#include "db/DesignRightTestSupport.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

class DBRecordCommentLogicTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        // The base runs first, since the lines after it work on members that this class inherits.
        DBDesignRightTest::SetUp();
        system.fileDirectory = scratch.Path();
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        // The record is remembered by its number and not by pointer; Record() looks it up afresh
        // on each call.
        number = record->GetProperty("RNumber")->GetInt();
    }
    HObject* Record() { return FindRecordByNumber(inner, number); }
    // A comment by the user, with one attached file.
    uint32_t Comment(HObject* author, const char* text)
    {
        // Switches the current user so that the comment belongs to the author. The helper switches
        // to the owner before returning, so a test continues as the owner whoever wrote the
        // comment.
        As(author);
        HDBRecordComments* comments = GetComments(Record());
        // The first argument is one more than the present count, so the first comment passes 1.
        // The returned id, not that position, is what finds the comment again.
        const uint32_t id = comments->AddComment(comments->GetCount() + 1, text, 0);
        HObject* comment = comments->GetByID(id);
        auto* files = InterfaceOf<HCollection>(GetChildObject(comment, "AttachFiles", IFACE_COLLECTION, "List"));
        HObject* file = store->CreateObject("Object");
        EXPECT_EQ(files->AddTail(file), 1);
        file->SetProperty("FileName", "a.txt");
        // Keyed by comment id and holding the id of the attached file object, because the path of
        // a stored file is built from the file's id and not from the comment's.
        attachments[id] = file->GetID();
        As(owner);
        return id;
    }
    std::vector<std::string> Removed() const
    {
        std::vector<std::string> paths;
        // Picks the removals out of the recorded file actions, in the order they happened. rfind
        // with position 0 is a prefix test, and 7 is the length of "remove " with its blank:
        // "remove /x/7" gives "/x/7".
        for (const std::string& action : system.actions.actions)
            if (action.rfind("remove ", 0) == 0)
                paths.push_back(action.substr(7));
        return paths;
    }

    int32_t number = 0;
    std::map<uint32_t, uint32_t> attachments;
};

TEST_F(DBRecordCommentLogicTest, CommentsSwitchOnAndOffAndStartReadableByAll)
{
    EXPECT_FALSE(IsRecordCommentEnabled(inner));
    // Before comments have ever been switched on, the question about reading throws 501 instead of
    // answering false.
    EXPECT_EQ(ThrownCode([&] { IsRecordCommentReadable(inner); }), 501);
    ToggleRecordComments(did);
    EXPECT_TRUE(IsRecordCommentEnabled(inner));
    EXPECT_TRUE(IsRecordCommentReadable(inner));
    ToggleRecordComments(did);
    EXPECT_FALSE(IsRecordCommentEnabled(inner));

    // The two toggles above leave comments switched off, yet the checks below still get an answer
    // about reading. It follows the access setting, not the switch.
    SetCommentAccessLevel(did, "All", true, false);
    HDBAccess* access = FindAccess(GetRecordCommentConfig(did));
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetProperty("All")->GetInt(), 1);
    HProperties arguments;
    // Both entries carry the same name. HProperties keeps them side by side, and each one grants
    // its user the value 3, whereas the flags true and false gave "All" the value 1.
    arguments.Add("UID")->GetValue().SetInt(static_cast<int32_t>(second->GetID()));
    arguments.Add("UID")->GetValue().SetInt(static_cast<int32_t>(member->GetID()));
    AddCommentAccessUsers(did, arguments);
    EXPECT_EQ(access->GetValue(second->GetID())->GetInt(), 3);
    EXPECT_EQ(access->GetValue(member->GetID())->GetInt(), 3);
    DeleteCommentAccess(did, std::to_string(member->GetID()).c_str());
    // Deleting leaves no value at all for the user. From here on the member can read only through
    // "All", which is why clearing "All" further down shuts this user out.
    EXPECT_TRUE(access->GetValue(member->GetID())->IsEmpty());
    As(member);
    EXPECT_TRUE(IsRecordCommentReadable(inner)) << "All still grants reading";
    As(owner);
    SetCommentAccessLevel(did, "All", false, false);
    As(member);
    EXPECT_FALSE(IsRecordCommentReadable(inner));
}

TEST_F(DBRecordCommentLogicTest, AccessGrantsGoToIdsAndTheThreeNamesOnlyAndOthersChangeNothing)
{
    HProperties arguments;
    // "guest" is in lower case but must land in the "Guest" entry. "Nobody" must leave no entry,
    // and unusable targets must not stop the valid id that is added after them.
    for (const char* target : {"guest", "User", "0", "Nobody"})
        arguments.Add("UID")->GetValue().SetString(target);
    arguments.Add("UID")->GetValue().SetInt(static_cast<int32_t>(second->GetID()));
    AddCommentAccessUsers(did, arguments);
    HDBAccess* access = FindAccess(GetRecordCommentConfig(did));
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->GetProperty("Guest")->GetInt(), 3);
    EXPECT_EQ(access->GetProperty("User")->GetInt(), 3);
    EXPECT_EQ(access->GetValue(second->GetID())->GetInt(), 3);
    EXPECT_TRUE(access->GetProperty("Nobody")->IsEmpty());

    // The grants made above are committed first, so that the counts compared below can move only
    // through the calls in the loop.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    // "12a" starts with digits but must not be taken for user 12, and neither zero nor a negative
    // number counts as an id. Setting and deleting are both tried for each target.
    for (const char* target : {"Nobody", "0", "-3", "12a", ""}) {
        SetCommentAccessLevel(did, target, true, true);
        DeleteCommentAccess(did, target);
    }
    EXPECT_FALSE(AnyStoreChanged(before)) << "an unknown target touched the setting";
}

TEST_F(DBRecordCommentLogicTest, AuthorsAndDesignersDeleteCommentsWithTheirFiles)
{
    const uint32_t bySecond = Comment(second, "mine");
    const uint32_t byMember = Comment(member, "his");
    // The current user is the owner, who may delete this comment once comments are on. The code
    // therefore differs from the 13738 for a missing right in the table below.
    EXPECT_EQ(ThrownCode([&] { DeleteRecordComment(did, number, bySecond); }), 13739) << "comments are off";
    ToggleRecordComments(did);
    EXPECT_EQ(ThrownCode([&] { DeleteRecordComment(did, number, 999999); }), 501);
    // The order of the rows matters: the comment by second has to survive two refused attempts,
    // without a user and by another member, before its author deletes it. The owner then deletes a
    // comment written by someone else. Code 0 means that nothing was thrown.
    struct Case {
        HObject* user;
        uint32_t comment;
        int code;
    } cases[] = {{nullptr, bySecond, 13738}, {member, bySecond, 13738}, {second, bySecond, 0}, {owner, byMember, 0}};
    for (const Case& c : cases) {
        As(c.user);
        EXPECT_EQ(ThrownCode([&] { DeleteRecordComment(did, number, c.comment); }), c.code) << c.comment;
        // The comment must be gone exactly when the call succeeded, so a refusal that still
        // deleted it would fail as well.
        EXPECT_EQ(FindRecordComment(inner, number, c.comment) == nullptr, c.code == 0) << c.comment;
    }
    // Exactly two removals, in the order of the successful rows; the refused attempts must not
    // have touched a file.
    EXPECT_EQ(Removed(), (std::vector<std::string>{GetCommentFilePath(did, attachments[bySecond]),
                                                   GetCommentFilePath(did, attachments[byMember])}));
    EXPECT_EQ(GetCommentFilePath(did, 7), scratch.Path() + "/DB/" + std::to_string(did) + "/Comment/7");
    // A file id of 0 gives an empty path instead of one ending in "/Comment/0".
    EXPECT_EQ(GetCommentFilePath(did, 0), "");
}

TEST_F(DBRecordCommentLogicTest, ADeletedRecordTakesItsCommentFilesThroughTheEditor)
{
    BindRecordCommentHooks();
    const uint32_t comment = Comment(second, "gone with the record");
    ArgumentsHost host;
    // This test never switches comments on, so the attached file has to go with the record even
    // while they are off.
    HDBVantoRecordEditor(did, host.parameters).DeleteRecord(number);
    EXPECT_EQ(Removed(), (std::vector<std::string>{GetCommentFilePath(did, attachments[comment])}));
    // The hooks are shared by the whole process. Resetting them to the default keeps later tests
    // from running with the comment hooks bound here.
    GetDBRecordEditorHooks() = HDBRecordEditorHooks();
}

TEST_F(DBRecordCommentLogicTest, MentionsKeepTheUsersAndTheirNames)
{
    const uint32_t id = Comment(owner, "hello");
    HObject* comment = FindRecordComment(inner, number, id);
    // Of the three ids the middle one names no user, so two remain. Their order is kept, and the
    // names are stored in a record keyed by user id.
    AddCommentMentions(did, number, comment, {second->GetID(), 999999, member->GetID()});
    HObject* mention = comment->GetObject("Mention");
    ASSERT_NE(mention, nullptr);
    HVector* users = InterfaceOf<HVector>(mention->GetObject("Users"));
    ASSERT_EQ(users->GetCount(), 2) << "an id that names no user is left out";
    EXPECT_EQ(users->GetAt(0)->GetDWord(), second->GetID());
    auto* names = InterfaceOf<HRecord>(mention->GetObject("Names"));
    EXPECT_STREQ(names->GetValue(member->GetID())->GetText(), "member");
    // An empty list of users has to be accepted; an exception from this call would fail the test.
    AddCommentMentions(did, number, FindRecordComment(inner, number, id), {});
}

TEST_F(DBRecordCommentLogicTest, TheLatestCommentMovesTheRecordInTheIndex)
{
    EXPECT_FALSE(HasCommentTimeIndex(inner));
    HObject* record = Record();
    // The first update also creates the index, which did not exist a line earlier.
    UpdateCommentTimeIndex(inner, record, HValue().SetTimeStamp(1000));
    EXPECT_TRUE(HasCommentTimeIndex(inner));
    UpdateCommentTimeIndex(inner, record, HValue().SetTimeStamp(2000));
    HMap* index = InterfaceOf<HMap>(GetCommentTimeIndex(inner));
    // An entry pairs a time with a record id. Moving from 1000 to 2000 must take the old pair out,
    // otherwise the record would be listed twice; the entry count of 1 at the end confirms it.
    EXPECT_FALSE(index->Exists(HValue().SetTimeStamp(1000), record->GetID()));
    EXPECT_TRUE(index->Exists(HValue().SetTimeStamp(2000), record->GetID()));
    EXPECT_EQ(record->GetProperty("LatestCommentTime")->GetTimeStamp(), 2000);
    EXPECT_EQ(dynamic_cast<HDBIndexMap*>(GetCommentTimeIndex(inner))->GetEntryCount(), 1);
}

TEST_F(DBRecordCommentLogicTest, SettingsNeedTheDatabasesDesignRight)
{
    GetRecordCommentConfig(did);
    ExpectDesignRightTable({
        {"ToggleRecordComments", [&] { ToggleRecordComments(did); }},
        {"SetCommentAccessLevel", [&] { SetCommentAccessLevel(did, "Guest", true, false); }},
        {"DeleteCommentAccess", [&] { DeleteCommentAccess(did, "User"); }},
        {"AddCommentAccessUsers",
         [&] {
             // Built inside the lambda, so every run of this row passes a fresh list with a single
             // "UID".
             HProperties arguments;
             arguments.Add("UID")->GetValue().SetInt(static_cast<int32_t>(second->GetID()));
             AddCommentAccessUsers(did, arguments);
         }},
    });
}

} // namespace
