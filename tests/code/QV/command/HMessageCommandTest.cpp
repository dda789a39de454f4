// The command object "Message" as a page calls it, one request per step in
// a scratch installation: every method name in any letter case, unknown
// names and too few arguments; writing to several receivers, following,
// changing receivers, reading and deleting; who may do each of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "MessageCommandFixture.h"
#include "QV/server/HMultiPart.h"
#include "objects/btree/HTimeStampMap.h"

namespace {

// Calls the message commands as sender, receiver, outsider and guest, and checks both the text
// answered and what the stores then hold. SetUp sends one message from the administrator to taro
// and hanako; its id and store number are kept in the fixture, and Names and With turn them into
// the entries by which later requests name it. Tests that need other participants send a message
// of their own. To show that a refusal changed nothing, a test takes all store rows after the
// preparation, runs the refused requests and compares, and only then lets an entitled user act.
class MessageCommand : public MessageCommandFixture {
protected:
    void SetUp() override
    {
        MessageCommandFixture::SetUp();
        // The administrator writes to taro and hanako.
        const std::string sent = Run(kAdministrator, {{"Subject", "plan"}, {"Data", "the plan"}, {"UID", Id("taro")},
                                                      {"UID", Id("hanako")}},
                                     Send);
        // Send answers the message id and its store number, such as "7 1". An error text gives
        // sscanf nothing to read, and a fatal failure here keeps the test body from running with
        // an id of 0.
        ASSERT_EQ(std::sscanf(sent.c_str(), "%u %d", &messageID, &dbid), 2) << sent;
        ASSERT_GT(messageID, 0u);
        ASSERT_GT(dbid, 0);
    }
    // A message is named by its id together with the number of the store it lies in, so the two
    // entries go together.
    Texts Names() const { return {{"MID", std::to_string(messageID)}, {"DBID", std::to_string(dbid)}}; }
    // The entries that name the message come first and the given ones follow, repeated names
    // included, so several "UID" entries can be passed.
    Texts With(Texts texts) const
    {
        Texts all = Names();
        all.insert(all.end(), texts.begin(), texts.end());
        return all;
    }

    uint32_t messageID = 0;
    int32_t dbid = 0;
};

TEST_F(MessageCommand, EveryNameInAnyCaseReachesItsMethod)
{
    ExpectEveryRowFound("Message");
    struct Case {
        const char* method;
        Who who;
        Texts texts;
        // A function and not a ready list, because arguments such as the relation have to be made
        // inside the request that uses them.
        std::function<std::vector<HValue>()> arguments;
        std::string answer;
    };
    const auto none = [] { return std::vector<HValue>{}; };
    const auto one = [](HValue value) { return [value] { return std::vector<HValue>{value}; }; };
    // A relation of the page's kind, made in the request that uses it.
    const auto relation = [] {
        // The object stays alive until the process ends, so the value handed to the method does
        // not point to something already destroyed.
        static HTimeStampRelation* made = new HTimeStampRelation(nullptr);
        return std::vector<HValue>{HValue().SetObject(made)};
    };
    // Only the date part is set and the time stays empty. FixUpPublishDateTime fills it with
    // midnight, and the time stamp is that same midnight in Tokyo: 15:00 UTC on the day before,
    // which is 1893456000 + 54000 = 1893510000.
    HDateTime dateOnly = HDateTime::None();
    dateOnly.date.Set(2030, 1, 2);
    // An unknown name answers null, so a row that expects a code or a value shows that its method
    // was reached. Many rows use a guest or an ordinary user, whose refusal comes back without
    // preparation and without changing anything. "taro san" is the first receiver because SetUp
    // names taro first. GetAlertURL keeps only what follows the page name, so
    // "page=MyFolderMessageView&EID=5" becomes "&EID=5".
    const std::vector<Case> cases = {
        {"GetMessageTop", kNobody, {}, none, "code 10102"},
        {"GetMessageBox", kNobody, {}, none, "code 10102"},
        {"CreateCategory", kNobody, {}, one(TextValue("news")), "code 10102"},
        {"ModifyCategory", kTaro, {}, one(IntegerValue(1)), "code 10104"},
        {"IsCategoryMember", kNobody, {}, one(IntegerValue(1)), "(null)"},
        {"DeleteCategory", kTaro, {}, one(IntegerValue(1)), "code 10104"},
        {"DeleteMessages", kTaro, {}, none, "code 10104"},
        {"Send", kNobody, {}, none, "code 10102"},
        {"Modify", kTaro, {}, none, "code 14815"},
        {"SaveData", kNobody, {}, none, "code 10102"},
        {"Save", kNobody, {}, none, "code 10102"},
        {"MoveMessages", kTaro, {}, none, "code 10104"},
        {"SetReceiver", kNobody, {}, none, "code 10102"},
        {"IsOutReceiver", kAdministrator, {}, none, "0"},
        {"Delete", kNobody, Names(), none, "code 10102"},
        {"Follow", kNobody, With({{"Data", "x"}}), none, "code 10102"},
        {"SimpleReply", kNobody, With({{"Value", "good"}}), none, "code 10102"},
        {"DeleteFollow", kNobody, Names(), none, "code 10102"},
        {"Receive", kNobody, {}, none, "code 10102"},
        {"Read", kNobody, {}, one(IntegerValue(static_cast<int32_t>(messageID))), "(null)"},
        {"ClearUserProfile", kNobody, {}, none, "code 10102"},
        {"GetFirstReceiver", kAdministrator, {},
         [&] { return std::vector<HValue>{IntegerValue(static_cast<int32_t>(messageID)), TextValue("Distributed"),
                                          IntegerValue(dbid)}; },
         "taro san"},
        {"GetFirstReceiverID", kAdministrator, {},
         [&] { return std::vector<HValue>{IntegerValue(static_cast<int32_t>(messageID)), TextValue("Distributed"),
                                          IntegerValue(dbid)}; },
         Id("taro")},
        {"Subscribe", kNobody, {}, none, "code 10102"},
        {"Unsubscribe", kNobody, {}, none, "code 10102"},
        {"SetFolderAccess", kTaro, {}, none, "code 10104"},
        {"UpdateAccessTime", kNobody, {}, none, "code 10102"},
        {"GetListIndex", kAdministrator, {}, none, "code 501"},
        {"GetPublicWhatsNewAroundMessageID", kNobody, {}, none, "code 10102"},
        {"GetSearch", kNobody, {}, none, "(object)"},
        {"DeleteAll", kTaro, {}, none, "code 10104"},
        {"GetDeleteMax", kNobody, {{"BC", "1"}}, none, "10000"},
        {"GetDeleteCount", kTaro, {}, none, "code 10104"},
        {"Confirm", kNobody, {}, none, "code 10102"},
        {"ReadStatus", kNobody, {}, none, "code 10102"},
        {"AlreadyRead", kAdministrator, {}, none, "0"},
        {"GetMessageConfig", kNobody, {}, none, "code 10102"},
        {"UnclassifiedMessagesExist", kNobody, {}, none, "code 10102"},
        {"GetDatabaseMax", kTaro, {}, none, "code 10104"},
        {"SetDatabaseMax", kTaro, {}, none, "code 10104"},
        {"ModifyMessage", kNobody, {}, none, "code 10102"},
        {"SeekFollow", kNobody, {}, none, "code 10102"},
        {"GetAlertURL", kNobody, {}, one(TextValue("/qv.cgi?page=MyFolderMessageView&EID=5")), "&EID=5"},
        {"GetElementID", kAdministrator, {}, none, "0"},
        {"IsUserEditable", kAdministrator, {}, none, "0"},
        {"GetPublishingMessageRowSet", kAdministrator, {}, relation, "(object)"},
        {"GetMyWaitingMessageRowSet", kAdministrator, {}, relation, "(object)"},
        {"FixUpPublishDateTime", kNobody, {}, one(HValue().SetDateTime(dateOnly)), "dt.2030.1.2.0.0.0"},
        {"GetPublishingTimeStamp", kNobody, {}, one(HValue().SetDateTime(dateOnly)),
         // 2030-01-02 00:00 in Tokyo, as Python's zoneinfo gives it.
         "ts.1893510000"},
        {"ImportBulletinCSV", kTaro, {}, none, "code 10104"},
    };
    // Pins the size of the table, so a row cannot get lost unnoticed. A new row needs this number
    // raised with it.
    ASSERT_EQ(cases.size(), 50u);
    // Collected, not checked one by one: a failed check would also fail
    // every later request's child.
    std::string wrong;
    for (const Case& c : cases) {
        // A row runs once for each spelling of its name against the same stores, so its answer
        // must not depend on how often it was asked before.
        for (const std::string& name : LetterCases(c.method)) {
            // The arguments are built inside the request, after its preparation and not in the
            // test itself.
            const std::string answer =
                Run(c.who, c.texts, [&] { return Call("Message", name.c_str(), {}, c.arguments()); });
            if (answer != c.answer)
                wrong += name + ": " + answer + " instead of " + c.answer + "\n";
        }
    }
    EXPECT_EQ(wrong, "");
}

TEST_F(MessageCommand, UnknownNamesAndTooFewArgumentsAnswerNullAndChangeNothing)
{
    // Compared once at the end, so the calls in between must all have left the stores as they
    // were.
    const std::map<std::string, std::string> before = StoreRows();
    std::string wrong;
    // Notes a wrong answer and goes on, so one run reports the whole list of names that failed.
    const auto expectNull = [&](const Who& who, const char* method, const std::vector<HValue>& arguments) {
        const std::string answer = Message(who, method, {}, arguments);
        if (answer != "(null)")
            wrong += std::string(method) + ": " + answer + "\n";
    };
    // The administrator asks, so a null here comes from the name or the arguments and not from a
    // missing right.
    for (const char* name : kUnknownMethods)
        expectNull(kAdministrator, name, {});
    // Near misses: one letter too many, the command object's own name, a space inside and a digit
    // at the end. A comparison of beginnings only would let some of them through.
    for (const char* name : {"Sendd", "Message", "Send Message", "GetMessageTop2"})
        expectNull(kAdministrator, name, {});
    // Too few arguments, or one of a kind the method cannot use.
    for (const char* method : {"CreateCategory", "ModifyCategory", "IsCategoryMember", "DeleteCategory", "Read",
                               "GetFirstReceiver", "GetPublishingMessageRowSet", "GetMyWaitingMessageRowSet",
                               "FixUpPublishDateTime", "GetPublishingTimeStamp"})
        expectNull(kAdministrator, method, {});
    // Numbers, or the name of a list as text, stand where the method needs the relation object
    // itself.
    expectNull(kAdministrator, "GetPublishingMessageRowSet", {IntegerValue(4), IntegerValue(1)});
    expectNull(kAdministrator, "GetMyWaitingMessageRowSet", {TextValue("PublicWhatsNew")});
    expectNull(kAdministrator, "SeekFollow", {IntegerValue(3), IntegerValue(1)});
    // The same call by a guest is refused with 10102. For the administrator, who may ask, it comes
    // down to the missing message, and that is null.
    expectNull(kAdministrator, "ReadStatus", {});
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(StoreRows(), before) << "a call answering null changed a store";
}

// The upload of a page's form: a file field "File" with the text given.
void AddUpload(const std::filesystem::path& folder, const char* fileName, const std::string& contents)
{
    const std::filesystem::path path = folder / "upload.tmp";
    // The stream is a temporary and closes at the end of this statement, so the contents are on
    // disk before the path is handed over below.
    std::ofstream(path, std::ios::binary) << contents;
    // Drops what an earlier form left, so the request carries exactly one file.
    GetMultiPart().DeleteAll();
    HFileItem* upload = GetMultiPart().Add("File");
    // The item's value is the file name the user sees, while the contents are found through the
    // path set next. That is why "minutes.txt" can lie on disk as "upload.tmp".
    upload->GetValue().SetString(fileName);
    upload->SetFile("text/plain", path.c_str());
}

TEST_F(MessageCommand, AMessageToTwoReceiversWithAnAttachmentIsFollowedAndItsReceiversChange)
{
    const std::string sent = Run(kTaro, {{"Subject", "minutes"}, {"Data", "see the file"}, {"UID", Id("hanako")},
                                         {"UID", Id("admin")}},
                                 [&] {
                                     // The upload is part of the request's form, so it is put in
                                     // place inside the request and before Send looks for it.
                                     AddUpload(scratch.Path(), "minutes.txt", "1. budget\n");
                                     return Send();
                                 });
    uint32_t id = 0;
    int32_t file = 0;
    ASSERT_EQ(std::sscanf(sent.c_str(), "%u %d", &id, &file), 2) << sent;
    // The receivers are kept in the order of the "UID" entries.
    EXPECT_EQ(Receivers(file, id), "hanako,admin");
    EXPECT_EQ(Stored(file, id, "Subject"), "minutes");
    // One entry here shows that the uploaded file was stored with the message.
    EXPECT_EQ(Count(file, id, "FileIDs"), "1");
    const Texts names = {{"MID", std::to_string(id)}, {"DBID", std::to_string(file)}};

    // A receiver follows it up; the follow is the message's first.
    Texts follow = names;
    // Kept for a second use: the same entries are sent again after hanako has been taken out, so
    // only her part in the message differs.
    follow.push_back({"Data", "agreed"});
    EXPECT_EQ(Run(kHanako, follow, [] { return Call("Message", "Follow"); }), "(null)");
    EXPECT_EQ(Count(file, id, "Follows"), "1");

    // The sender takes hanako out: she has left it, and says so only to
    // its participants.
    Texts change = names;
    // SetReceiver takes the complete new list, not a difference. Naming only admin is what removes
    // hanako.
    change.push_back({"UID", Id("admin")});
    // The change also needs the message's element id, which taro asks for in a request of his own.
    // GetElementID takes 0, the store number and then the message id.
    change.push_back({"EID", Run(kTaro, {}, [&] {
                          return Call("Message", "GetElementID", {},
                                      {IntegerValue(0), IntegerValue(file), IntegerValue(static_cast<int32_t>(id))});
                      })});
    EXPECT_EQ(Run(kTaro, change, [] { return Call("Message", "SetReceiver"); }), "(null)");
    // hanako is not simply dropped: she moves from the receivers to "OutUIDs", and from there
    // IsOutReceiver answers.
    EXPECT_EQ(Receivers(file, id), "admin");
    EXPECT_EQ(Receivers(file, id, "OutUIDs"), "hanako");
    // Store number, message id, user id. GetFirstReceiver takes the message id first, so the order
    // must not be copied from one to the other.
    const std::vector<HValue> left = {IntegerValue(file), IntegerValue(static_cast<int32_t>(id)),
                                      IntegerValue(static_cast<int32_t>(userIDs["hanako"]))};
    EXPECT_EQ(Message(kTaro, "IsOutReceiver", {}, left), "1");
    EXPECT_EQ(Message(kAdministrator, "IsOutReceiver", {}, left), "1");
    // Someone who left may no longer write to it.
    EXPECT_EQ(Run(kHanako, follow, [] { return Call("Message", "Follow"); }), "code 14802");
    // Still the one follow from before, so the refused request did not store its text.
    EXPECT_EQ(Count(file, id, "Follows"), "1");
}

TEST_F(MessageCommand, AReceiverListFromTheRequestGrantsNothing)
{
    // The administrator's message to taro; hanako takes no part in it.
    const std::string sent = Run(kAdministrator, {{"Subject", "salary"}, {"Data", "x"}, {"UID", Id("taro")}}, Send);
    uint32_t id = 0;
    int32_t file = 0;
    ASSERT_EQ(std::sscanf(sent.c_str(), "%u %d", &id, &file), 2) << sent;
    // Taken after the message is sent, so the comparison covers the four refused changes and
    // nothing else.
    const std::map<std::string, std::string> before = StoreRows();
    const Texts names = {{"MID", std::to_string(id)}, {"DBID", std::to_string(file)}};
    // The list a page would send to add hanako while keeping taro. Since taro stays in it, a check
    // against the list in the request would find both of them there.
    Texts adding = names;
    adding.push_back({"UID", Id("taro")});
    adding.push_back({"UID", Id("hanako")});
    adding.push_back({"EID", "1"});
    // Naming herself among the receivers does not make hanako one, nor
    // does it let taro, a receiver without the edit right, change them.
    EXPECT_EQ(Run(kHanako, adding, [] { return Call("Message", "SetReceiver"); }), "code 14821");
    EXPECT_EQ(Run(kTaro, adding, [] { return Call("Message", "SetReceiver"); }), "code 14821");
    // The edit also switches on "EditableByReceivers". If the right were read from the request and
    // not from the stored message, taro would grant it to himself here.
    Texts edit = names;
    edit.push_back({"Subject", "changed"});
    edit.push_back({"UID", Id("hanako")});
    edit.push_back({"EditableByReceivers", "1"});
    // Refused with 14817, while the change of receivers above has its own code, 14821, so the
    // answers tell which check stopped the request.
    EXPECT_EQ(Run(kHanako, edit, [] { return Call("Message", "ModifyMessage"); }), "code 14817");
    EXPECT_EQ(Run(kTaro, edit, [] { return Call("Message", "ModifyMessage"); }), "code 14817");
    EXPECT_EQ(StoreRows(), before) << "a refused change was stored";
    EXPECT_EQ(Receivers(file, id), "taro");
    EXPECT_EQ(Stored(file, id, "Subject"), "salary");
    // The sender may.
    EXPECT_EQ(Run(kAdministrator, edit, [] { return Call("Message", "ModifyMessage"); }), "(null)");
    // The sender's request carries the very same entries, so the refusals above were due to who
    // asked and not to what was sent.
    EXPECT_EQ(Stored(file, id, "Subject"), "changed");
}

// Who may read and change the administrator's message to taro: a guest and
// hanako, who takes no part in it, are refused (or told nothing) and
// change no store; its sender may.
TEST_F(MessageCommand, OnlyItsParticipantsLearnOrChangeAnything)
{
    // Answers whether the message was made and hands back its id and store number, so the caller
    // can stop the test with an ASSERT.
    const auto send = [&](const Texts& texts, uint32_t& id, int32_t& file) {
        const std::string sent = Run(kAdministrator, texts, Send);
        return std::sscanf(sent.c_str(), "%u %d", &id, &file) == 2;
    };
    uint32_t id = 0, left = 0;
    int32_t file = 0, leftFile = 0;
    ASSERT_TRUE(send({{"Subject", "salary"}, {"Data", "x"}, {"UID", Id("taro")}}, id, file));
    // A second one that taro has left.
    ASSERT_TRUE(send({{"Subject", "old"}, {"Data", "x"}, {"UID", Id("taro")}, {"UID", Id("admin")}}, left, leftFile));
    // The element id is asked for as the administrator, who sent both messages. An outsider gets
    // 0, as the table below expects.
    const auto element = [&](uint32_t message, int32_t dbid) {
        return Run(kAdministrator, {}, [&] {
            return Call("Message", "GetElementID", {},
                        {IntegerValue(0), IntegerValue(dbid), IntegerValue(static_cast<int32_t>(message))});
        });
    };
    // The second message keeps only admin as receiver, which makes taro someone who has left. He
    // was sent along with admin so that one receiver remains.
    ASSERT_EQ(Run(kAdministrator,
                  {{"MID", std::to_string(left)}, {"DBID", std::to_string(leftFile)}, {"UID", Id("admin")},
                   {"EID", element(left, leftFile)}},
                  [] { return Call("Message", "SetReceiver"); }),
              "(null)");
    ASSERT_EQ(Receivers(leftFile, left, "OutUIDs"), "taro");

    const Texts names = {{"MID", std::to_string(id)}, {"DBID", std::to_string(file)}};
    const auto with = [&](Texts more) {
        Texts all = names;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Gives DeleteFollow a real follow to aim at, so hanako is refused because of who she is and
    // not because nothing was found.
    ASSERT_EQ(Message(kAdministrator, "Follow", with({{"Data", "first"}})), "(null)");
    const std::string first = std::to_string(NewestFollow(file, id));
    // The argument lists are shared by the table and by the sender's calls at the end, so the same
    // question is asked by those who may know and those who may not.
    const std::vector<HValue> ofMessage = {IntegerValue(static_cast<int32_t>(id)), TextValue("Distributed"),
                                           IntegerValue(file)};
    const std::vector<HValue> taroLeft = {IntegerValue(leftFile), IntegerValue(static_cast<int32_t>(left)),
                                          IntegerValue(static_cast<int32_t>(userIDs["taro"]))};
    const std::vector<HValue> adminEdits = {IntegerValue(file), IntegerValue(static_cast<int32_t>(id)),
                                            IntegerValue(static_cast<int32_t>(userIDs["admin"]))};
    struct Case {
        const char* method;
        Texts texts;
        std::vector<HValue> arguments;
        // The answer expected for a guest, and next to it the one for hanako, who is logged in but
        // takes no part.
        const char* guest;
        const char* second;
    };
    // Methods that change something refuse with a code. Questions such as IsOutReceiver answer 0
    // or an empty text and do not say that there is anything to know: taro has left the second
    // message, yet both outsiders are told 0, and the sender is told 1 further down.
    const std::vector<Case> cases = {
        {"ReadStatus", {}, {IntegerValue(static_cast<int32_t>(id)), IntegerValue(file)}, "code 10102", "(null)"},
        {"IsOutReceiver", {}, taroLeft, "0", "0"},
        {"GetFirstReceiver", {}, ofMessage, "", ""},
        {"GetFirstReceiverID", {}, ofMessage, "0", "0"},
        {"IsUserEditable", {}, adminEdits, "0", "0"},
        {"GetElementID", {}, {IntegerValue(0), IntegerValue(file), IntegerValue(static_cast<int32_t>(id))}, "0",
         "0"},
        {"GetMessageTop", {}, {IntegerValue(file)}, "code 10102", "code 10104"},
        {"Read", {}, {IntegerValue(static_cast<int32_t>(id)), IntegerValue(file), IntegerValue(0)}, "(null)",
         "(null)"},
        {"Confirm", with({{"EID", "1"}, {"CTime", "1"}}), {}, "code 10102", "(null)"},
        {"ModifyMessage", with({{"Subject", "changed"}}), {}, "code 10102", "code 14817"},
        {"SetReceiver", with({{"UID", Id("hanako")}, {"EID", "1"}}), {}, "code 10102", "code 14821"},
        {"Follow", with({{"Data", "me too"}}), {}, "code 10102", "code 10103"},
        {"SimpleReply", with({{"Value", "good"}}), {}, "code 10102", "code 10103"},
        {"DeleteFollow", with({{"FRID", first}}), {}, "code 10102", "code 10103"},
        {"Delete", names, {}, "code 10102", "code 10103"},
    };
    // hanako's own folders exist already, as after her first page.
    ASSERT_EQ(Message(kHanako, "Receive"), "(null)");
    // Taken after hanako's first Receive, because the folders that call may create would otherwise
    // show up as a change made by a refused request.
    const std::map<std::string, std::string> before = StoreRows();
    std::string wrong;
    for (const Case& c : cases) {
        // Runs the row with the same entries and arguments for either user, so a difference in the
        // answers comes from the user alone.
        const auto call = [&](const Who& who) {
            return Run(who, c.texts, [&] { return Call("Message", c.method, {}, c.arguments); });
        };
        const std::string guest = call(kNobody);
        const std::string second = call(kHanako);
        if (guest != c.guest || second != c.second)
            wrong += std::string(c.method) + ": " + guest + " / " + second + "\n";
    }
    EXPECT_EQ(wrong, "");
    // Covers all rows together, both users' calls included, before the sender's own changes begin.
    EXPECT_EQ(StoreRows(), before) << "a refused or foreign request changed a store";

    // The sender reads and changes it.
    EXPECT_EQ(Message(kAdministrator, "IsOutReceiver", {}, taroLeft), "1");
    EXPECT_EQ(Message(kAdministrator, "GetMessageTop", {}, {IntegerValue(file)}), "(object)");
    EXPECT_EQ(Message(kAdministrator, "GetFirstReceiver", {}, ofMessage), "taro san");
    EXPECT_EQ(Message(kAdministrator, "GetFirstReceiverID", {}, ofMessage), Id("taro"));
    EXPECT_EQ(Message(kAdministrator, "IsUserEditable", {}, adminEdits), "1");
    // From here on the sender's steps build on each other, and the message is deleted last because
    // the others need it.
    EXPECT_EQ(Message(kAdministrator, "ModifyMessage", with({{"Subject", "changed"}})), "(null)");
    EXPECT_EQ(Stored(file, id, "Subject"), "changed");
    EXPECT_EQ(Message(kAdministrator, "Follow", with({{"Data", "note"}})), "(null)");
    // Read straight after the sender's second follow, so it is that one and not "first" which gets
    // deleted below.
    const uint32_t follow = NewestFollow(file, id);
    ASSERT_GT(follow, 0u);
    EXPECT_EQ(Message(kAdministrator, "SimpleReply", with({{"Value", "good"}})), "(null)");
    EXPECT_EQ(Message(kAdministrator, "DeleteFollow", with({{"FRID", std::to_string(follow)}})), "(null)");
    // "first" and "note" made two follows, and deleting "note" leaves one. The simple reply in
    // between did not add to this count.
    EXPECT_EQ(Count(file, id, "Follows"), "1");
    // The same follow a second time is no longer there, and that is an error, 501, not a silent
    // success.
    EXPECT_EQ(Message(kAdministrator, "DeleteFollow", with({{"FRID", std::to_string(follow)}})), "code 501");
    // The new list names only hanako, so taro drops out. The element id is fetched first, in a
    // request of its own.
    EXPECT_EQ(Message(kAdministrator, "SetReceiver", with({{"UID", Id("hanako")}, {"EID", element(id, file)}})),
              "(null)");
    EXPECT_EQ(Receivers(file, id), "hanako");
    EXPECT_EQ(Message(kAdministrator, "Delete", names), "(null)");
    // "(none)" where the subject was "changed" shows that the message is gone from its store and
    // not only from a folder.
    EXPECT_EQ(Stored(file, id, "Subject"), "(none)");
}

// Changing receivers and deleting what others share come only from this
// site's form: a link or a form of another site that the sender's browser
// sends is refused, and nothing changes.
TEST_F(MessageCommand, ReceiversAndDeletionsChangeOnlyFromTheSessionsForm)
{
    const Texts names = {{"MID", std::to_string(messageID)}, {"DBID", std::to_string(dbid)}};
    const std::string element = Run(kAdministrator, {}, [&] {
        return Call("Message", "GetElementID", {},
                    {IntegerValue(0), IntegerValue(dbid), IntegerValue(static_cast<int32_t>(messageID))});
    });
    // Adds a follow for DeleteFollow to name. It is sent before the rows are taken, so it does not
    // count as a change.
    ASSERT_EQ(Message(kAdministrator, "Follow", With({{"Data", "x"}})), "(null)");
    const uint32_t follow = NewestFollow(dbid, messageID);
    // The first three requests name the administrator's real message, its element id and its
    // follow. The administrator would be entitled to make them, which leaves the way the request
    // arrives as the reason for the refusal.
    const struct {
        const char* method;
        Texts texts;
    } cases[] = {
        {"SetReceiver", With({{"UID", Id("taro")}, {"EID", element}})},
        {"DeleteFollow", With({{"FRID", std::to_string(follow)}})},
        {"Delete", names},
        {"DeleteMessages", {{"EID", "1"}}},
    };
    const std::map<std::string, std::string> before = StoreRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        // The right user without the form's proof gets the same code, 14011, as the forged
        // requests below.
        EXPECT_EQ(Run(kAdministratorWithoutForm, c.texts, [&] { return Call("Message", c.method); }), "code 14011");
        for (const Request forgery : kForgeries) {
            // From answers the error code as a number. It does not prepare the request as Run
            // does, so the classes, the services and the arguments are set up here before the
            // call.
            const int code = From(forgery, [&] {
                RegisterStoredClasses();
                InstallProgramServices();
                for (const auto& [name, text] : c.texts) {
                    HProperty* item = GetRequestArgs().AddNew();
                    item->SetName(name.c_str());
                    item->GetValue().Parse(text.c_str(), static_cast<int>(text.size()));
                }
                Call("Message", c.method);
            });
            EXPECT_EQ(code, 14011) << kRequestNames[forgery];
        }
    }
    EXPECT_EQ(StoreRows(), before) << "a forged request changed a store";
    // Shows directly what was at stake: SetReceiver named only taro, so a change that went through
    // would have removed hanako.
    EXPECT_EQ(Receivers(dbid, messageID), "taro,hanako");
}

// The message being written is the writer's own: the draft and the memo
// form keep what the form held, and a receiver named there gains nothing.
TEST_F(MessageCommand, DraftsAndMemosKeepTheForm)
{
    // The form names hanako as receiver although nothing is sent, so the checks at the end can
    // show that this gave her nothing.
    const Texts form = {{"Subject", "draft subject"}, {"Data", "half written"}, {"UID", Id("hanako")}};
    EXPECT_EQ(Message(kTaro, "SaveData", form), "1");
    // Reads the draft from the login user's own area. A user who never saved one has no such
    // object and answers "(none)".
    const auto draft = [&](const Who& who) {
        return Run(who, {}, [] {
            HObject* personal = GetQVSystem()->GetObject("Personal");
            HObject* messages = personal ? personal->GetObject("Message") : nullptr;
            HObject* saved = messages ? messages->GetObject("SaveData") : nullptr;
            return saved ? std::string(saved->GetProperty("Subject")->GetString()) : std::string("(none)");
        });
    };
    EXPECT_EQ(draft(kTaro), "draft subject");
    EXPECT_EQ(draft(kHanako), "(none)");
    // Save answers the number of the memo, unlike SaveData, which answers 1. An error text would
    // become 0 here.
    const std::string memo = Message(kTaro, "Save", form);
    EXPECT_GT(std::atoi(memo.c_str()), 0) << memo;
    // A memo needs a subject: an empty one is refused with 10204 even when there is text.
    EXPECT_EQ(Message(kTaro, "Save", {{"Subject", ""}, {"Data", "x"}}), "code 10204");
    // Neither made a message hanako could read.
    EXPECT_EQ(Message(kHanako, "Receive"), "(null)");
    // hanako asks with the memo's number as first argument and gets 0, the same answer an outsider
    // gets for a message.
    EXPECT_EQ(Message(kHanako, "GetElementID", {},
                      {IntegerValue(std::atoi(memo.c_str())), IntegerValue(0), IntegerValue(1)}),
              "0");
}

} // namespace
