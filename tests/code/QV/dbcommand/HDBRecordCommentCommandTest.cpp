// The "RecordComment" command on a real database store: comments added and
// deleted from the request, the settings switched and their access edited,
// the mobile client's call that answers a number, and who may do each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBCommandCallSupport.h"
#include "command/CommandDispatchCheck.h"
#include "QV/dbcommand/HDBRecordCommentCommand.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/HVector.h"

namespace {

class HDBRecordCommentCommandTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        system.fileDirectory = scratch.Path();
        number = NewRecordInDatabase(inner, 0)->GetProperty("RNumber")->GetInt();
        ToggleRecordComments(did);
        CommitAll();
    }
    void TearDown() override
    {
        GetRequestArgs().DeleteAll();
        DBDesignRightTest::TearDown();
    }

    std::string Call(const char* method, const CommandParameters& parameters = {}, const std::vector<HValue>& arguments = {})
    {
        return CallInDatabase(command, did, method, parameters, arguments);
    }
    std::string Add(HObject* author, const char* text, uint32_t reply = 0)
    {
        As(author);
        return Call("AddComment", {{"RID", IntArg(number)}, {"NewComment", TextArg(text)},
                                   {"Reply", IntArg(static_cast<int32_t>(reply))}});
    }
    std::string Delete(HObject* actor, const std::string& id)
    {
        As(actor);
        return Call("DeleteComment", {{"RID", IntArg(number)}, {"RCID", TextArg(id.c_str())}});
    }
    HObject* Comment(const std::string& id)
    {
        return FindRecordComment(inner, number, static_cast<uint32_t>(std::stoul(id)));
    }
    int32_t CommentCount()
    {
        HDBRecordComments* comments = FindRecordComments(FindRecordByNumber(inner, number));
        return comments ? comments->GetCount() : 0;
    }
    HDBAccess* CommentAccess() { return FindAccess(GetRecordCommentConfig(did)); }
    std::string Id(HObject* user) { return std::to_string(user->GetID()); }

    HDBRecordCommentCommand command;
    int32_t number = 0;
};

TEST_F(HDBRecordCommentCommandTest, EveryNameInAnyCaseReachesItsMethodAndTooFewArgumentsAnswerNull)
{
    const struct {
        const char* name;
        int minimum;
        const char* guestAnswer;
    } rows[] = {
        {"AddComment", 0, "code 10102"},
        {"DeleteComment", 0, "code 501"},
        {"ChangeValid", 0, "code 10102"},
        {"SetSimpleReply", 0, "code 10102"},
        {"AddAccess", 0, "code 10102"},
        {"DeleteAccess", 1, "code 10102"},
        {"SetAccessLevel", 1, "code 10102"},
        {"AddCommentFromTarvexBrowser", 4, "10102"},
    };
    std::vector<DispatchRow> expected;
    for (const auto& row : rows)
        expected.push_back({row.name, row.minimum});
    ExpectEveryRowFoundInAnyCase(command, expected);
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& row : rows) {
        const std::vector<HValue> enough(static_cast<size_t>(row.minimum), TextArg("Guest"));
        As(nullptr);
        for (const std::string& name : NameSpellings(row.name))
            EXPECT_EQ(Call(name.c_str(), {{"RID", IntArg(number)}, {"NewComment", TextArg("x")}}, enough),
                      row.guestAnswer)
                << name;
        if (row.minimum > 0) {
            As(owner);
            const std::vector<HValue> fewer(static_cast<size_t>(row.minimum - 1), TextArg("Guest"));
            EXPECT_EQ(Call(row.name, {{"RID", IntArg(number)}, {"NewComment", TextArg("x")}}, fewer), "(null)")
                << row.name;
        }
    }
    As(owner);
    EXPECT_EQ(Call("NoSuchMethod"), "(null)");
    EXPECT_EQ(Call(""), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBRecordCommentCommandTest, AddCommentStoresTheTextAsAReplyAndRefusesWhatTheRulesForbid)
{
    const std::string first = Add(owner, "first");
    ASSERT_NE(first.rfind("code", 0), 0u) << first;
    ASSERT_NE(Comment(first), nullptr);
    EXPECT_STREQ(Comment(first)->GetProperty("Comment")->GetString(), "first");
    const std::string reply = Add(second, "reply", static_cast<uint32_t>(std::stoul(first)));
    ASSERT_NE(Comment(reply), nullptr);
    EXPECT_EQ(Comment(reply)->GetProperty("Reply")->GetInt(), std::stoi(first));
    EXPECT_EQ(Comment(reply)->GetProperty("UID")->GetDWord(), second->GetID());
    CommitAll();

    // Nothing to say, a writer whom the setting leaves read-only, comments
    // switched off: refused and nothing stored.
    EXPECT_EQ(Add(owner, ""), "code 10204");
    SetCommentAccessLevel(did, "All", true, false);
    CommitAll();
    EXPECT_EQ(Add(second, "no right"), "code 13736");
    As(owner);
    ToggleRecordComments(did);
    CommitAll();
    EXPECT_EQ(Add(owner, "off"), "code 13739");
    EXPECT_EQ(CommentCount(), 2);
}

// Every "TUID" value of the form is a user the comment names; one that is
// no user refuses the whole comment.
TEST_F(HDBRecordCommentCommandTest, AddCommentNamesEveryTUIDUser)
{
    As(owner);
    const std::string named = Call("AddComment", {{"RID", IntArg(number)},
                                                  {"NewComment", TextArg("see this")},
                                                  {"TUID", IntArg(static_cast<int32_t>(second->GetID()))},
                                                  {"tuid", IntArg(static_cast<int32_t>(owner->GetID()))}});
    ASSERT_NE(named.rfind("code", 0), 0u) << named;
    HObject* mention = Comment(named)->GetObject("Mention");
    ASSERT_NE(mention, nullptr);
    EXPECT_EQ(InterfaceOf<HVector>(mention->GetObject("Users"))->GetCount(), 2);
    CommitAll();

    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(Call("AddComment", {{"RID", IntArg(number)},
                                  {"NewComment", TextArg("nobody")},
                                  {"TUID", IntArg(static_cast<int32_t>(second->GetID()))},
                                  {"TUID", IntArg(999999)}}),
              "code 13984");
    EXPECT_FALSE(AnyStoreChanged(before));
    EXPECT_EQ(CommentCount(), 1);
}

TEST_F(HDBRecordCommentCommandTest, OnlyTheAuthorOrTheDesignerDeletesAComment)
{
    const std::string mine = Add(second, "second's");
    const std::string owners = Add(owner, "owner's");
    CommitAll();
    struct Case {
        const char* actor;
        HObject* user;
        std::string id;
        const char* answer;
    };
    const Case cases[] = {
        {"guest", nullptr, mine, "code 13738"},
        {"member on another's", member, mine, "code 13738"},
        {"second on the owner's", second, owners, "code 13738"},
        {"missing comment", owner, "999", "code 501"},
        {"author", second, mine, "(null)"},
        {"designer on his own", owner, owners, "(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Delete(c.user, c.id), c.answer) << c.actor;
    EXPECT_EQ(CommentCount(), 0);
}

TEST_F(HDBRecordCommentCommandTest, AGuestCannotDeleteACommentWithoutAuthorAndCommentsOffRefuse)
{
    HDBRecordComments* comments = GetComments(FindRecordByNumber(inner, number));
    const uint32_t id = comments->AddComment(1, "anonymous", 0);
    CommitAll();
    EXPECT_EQ(Delete(nullptr, std::to_string(id)), "code 13738");
    As(owner);
    ToggleRecordComments(did);
    CommitAll();
    EXPECT_EQ(Delete(owner, std::to_string(id)), "code 13739");
    EXPECT_EQ(CommentCount(), 1);
}

TEST_F(HDBRecordCommentCommandTest, ChangeValidTwiceLeavesCommentsAsTheyWere)
{
    As(owner);
    EXPECT_TRUE(IsRecordCommentEnabled(inner));
    EXPECT_EQ(Call("ChangeValid"), "(null)");
    EXPECT_FALSE(IsRecordCommentEnabled(inner));
    EXPECT_EQ(Call("changevalid"), "(null)");
    EXPECT_TRUE(IsRecordCommentEnabled(inner));
}

TEST_F(HDBRecordCommentCommandTest, AccessLevelsFollowReadAndWriteAndUnknownTargetsChangeNothing)
{
    const struct {
        const char* read;
        const char* write;
        int32_t level;  // 0: no entry
    } cases[] = {{"1", "1", 3}, {"1", "0", 1}, {"0", "1", 3}, {"0", "0", 0}, {"", "", 0}};
    As(owner);
    for (const auto& c : cases) {
        EXPECT_EQ(Call("SetAccessLevel", {{"Read", TextArg(c.read)}, {"Write", TextArg(c.write)}},
                       {TextArg(Id(second).c_str())}),
                  "(null)");
        const HValue* entry = CommentAccess()->GetValue(second->GetID());
        EXPECT_EQ(entry ? entry->GetInt() : 0, c.level) << c.read << "/" << c.write;
        EXPECT_EQ(Call("SetAccessLevel", {{"Read", TextArg(c.read)}, {"Write", TextArg(c.write)}}, {TextArg("user")}),
                  "(null)");
        EXPECT_EQ(CommentAccess()->GetProperty("User")->GetInt(), c.level);
    }
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    for (const char* target : {"Nobody", "0", "12x", ""}) {
        EXPECT_EQ(Call("SetAccessLevel", {{"Read", IntArg(1)}, {"Write", IntArg(1)}}, {TextArg(target)}), "(null)");
        EXPECT_EQ(Call("DeleteAccess", {}, {TextArg(target)}), "(null)");
    }
    EXPECT_FALSE(AnyStoreChanged(before)) << "an unknown target changed the setting";
}

TEST_F(HDBRecordCommentCommandTest, AddAccessGrantsEveryTargetAndDeleteAccessTakesItAway)
{
    As(owner);
    EXPECT_EQ(Call("AddAccess", {{"UID", TextArg(Id(second).c_str())},
                                 {"UID", IntArg(static_cast<int32_t>(sales->GetID()))},
                                 {"uid", TextArg("Guest")},
                                 {"UID", TextArg("Nobody")}}),
              "(null)");
    HDBAccess* access = CommentAccess();
    EXPECT_EQ(access->GetValue(second->GetID())->GetInt(), 3);
    EXPECT_EQ(access->GetValue(sales->GetID())->GetInt(), 3);
    EXPECT_EQ(access->GetProperty("Guest")->GetInt(), 3);
    EXPECT_TRUE(access->GetProperty("Nobody")->IsEmpty());
    EXPECT_EQ(Call("DeleteAccess", {}, {TextArg(Id(second).c_str())}), "(null)");
    EXPECT_EQ(Call("DeleteAccess", {}, {TextArg("guest")}), "(null)");
    const HValue* removed = access->GetValue(second->GetID());
    EXPECT_TRUE(!removed || removed->IsEmpty());
    EXPECT_TRUE(access->GetProperty("Guest")->IsEmpty());
    EXPECT_EQ(access->GetValue(sales->GetID())->GetInt(), 3);

    // Without any "UID" nothing is granted.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(Call("AddAccess"), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBRecordCommentCommandTest, SetSimpleReplyCopiesTheFormIntoTheSettings)
{
    As(owner);
    EXPECT_EQ(Call("SetSimpleReply", {{"SimpleReplyConfig", IntArg(1)},
                                      {"SimpleReplyEnable", IntArg(1)},
                                      {"SimpleReplyNameDirect", TextArg("Thanks")}}),
              "(null)");
    HObject* config = GetRecordCommentConfig(did);
    EXPECT_EQ(config->GetProperty("DisableSimpleReply")->GetInt(), 0);
    EXPECT_STREQ(config->GetProperty("SimpleReplyName")->GetString(), "Thanks");
    EXPECT_EQ(Call("SetSimpleReply", {{"SimpleReplyConfig", IntArg(1)}}), "(null)");
    EXPECT_EQ(config->GetProperty("DisableSimpleReply")->GetInt(), 1);
}

TEST_F(HDBRecordCommentCommandTest, SettingsChangeOnlyForTheDesignerFromAPostedForm)
{
    const struct {
        const char* method;
        CommandParameters parameters;
        std::vector<HValue> arguments;
    } changes[] = {
        {"ChangeValid", {}, {}},
        {"SetSimpleReply", {{"SimpleReplyConfig", IntArg(1)}, {"SimpleReplyEnable", IntArg(1)}}, {}},
        {"AddAccess", {{"UID", TextArg("Guest")}}, {}},
        {"DeleteAccess", {}, {TextArg("All")}},
        {"SetAccessLevel", {{"Read", IntArg(1)}}, {TextArg("All")}},
    };
    for (const auto& change : changes) {
        CommitAll();
        const std::vector<uint64_t> before = ChangeCounts();
        for (const RefusedActor& actor : SettingsRefusals(second, owner)) {
            As(actor.user);
            system.formPost = actor.form;
            EXPECT_EQ(Call(change.method, change.parameters, change.arguments), actor.answer)
                << change.method << " as " << actor.name;
            EXPECT_FALSE(AnyStoreChanged(before)) << change.method << " as " << actor.name;
        }
        system.formPost = true;
        As(owner);
        EXPECT_EQ(Call(change.method, change.parameters, change.arguments), "(null)") << change.method;
        EXPECT_TRUE(AnyStoreChanged(before)) << change.method;
    }
}

TEST_F(HDBRecordCommentCommandTest, TheMobileClientsCommentAnswersZeroOrTheCodeOfItsFailure)
{
    const std::vector<HValue> arguments{IntArg(static_cast<int32_t>(did)), IntArg(number), TextArg("from the phone"),
                                        IntArg(0)};
    As(owner);
    EXPECT_EQ(CallCommand(command, "AddCommentFromTarvexBrowser", {}, arguments), "0");
    EXPECT_EQ(CommentCount(), 1);
    EXPECT_FALSE(GetRecordAccessTime(did, static_cast<uint32_t>(number)).IsEmpty());
    CommitAll();

    const std::vector<uint64_t> before = ChangeCounts();
    As(nullptr);
    EXPECT_EQ(CallCommand(command, "AddCommentFromTarvexBrowser", {}, arguments), "10102");
    As(owner);
    EXPECT_EQ(CallCommand(command, "AddCommentFromTarvexBrowser", {},
                          {IntArg(static_cast<int32_t>(did)), IntArg(number), TextArg(""), IntArg(0)}),
              "10204");
    EXPECT_EQ(CallCommand(command, "AddCommentFromTarvexBrowser", {},
                          {IntArg(static_cast<int32_t>(did)), IntArg(number + 50), TextArg("x"), IntArg(0)}),
              "501");
    // Three arguments are too few: the empty value, and nothing added.
    EXPECT_EQ(CallCommand(command, "AddCommentFromTarvexBrowser", {},
                          {IntArg(static_cast<int32_t>(did)), IntArg(number), TextArg("x")}),
              "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
    ToggleRecordComments(did);
    EXPECT_EQ(CallCommand(command, "AddCommentFromTarvexBrowser", {}, arguments), "13739");
    EXPECT_EQ(CommentCount(), 1);
}

} // namespace
