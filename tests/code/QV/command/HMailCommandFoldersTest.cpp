// The "Mail" command's folders, elements, filters, trash and stored sizes,
// and the dispatch of every row of the folder and filing methods, one
// request per step: every name in any letter case, too few arguments
// changing nothing, guests and other users refused, and sizes that stay
// right past 2 GB of a user's mail.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MailCommandFixture.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QV/server/HServer.h"
#include "TXTools/values/Clock.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"

namespace {

class MailCommandFolders : public MailCommandFixture {
protected:
    // The folder of the element, as the mail logic records it.
    std::string FolderOf(Actor actor, uint32_t element)
    {
        return InRequest(actor, [&] { return std::to_string(GetMailElementFolderId(element)); });
    }
    std::string Count(Actor actor, const char* folder)
    {
        return InRequest(actor, [&] {
            return std::to_string(GetMailFolderElements(ResolveMailFolderObject(ParsedValue(folder)))->GetEntryCount());
        });
    }
    // The answer of the method, then the request parameter named, in one
    // request: "answer|parameter".
    std::string WithResult(Actor actor, const char* method, const Parameters& parameters,
                           const std::vector<HValue>& arguments, const char* result)
    {
        return InRequest(actor, [&] {
            const std::string answer = Call("Mail", method, parameters, arguments);
            return answer + "|" + RequestParameter(result).GetString();
        });
    }
};

// Every row of the folder and filing methods, reached in three letter cases:
// a guest is refused by each one that reads or changes his mail (so the
// row ran its method, where an unknown name would answer null), and the
// few that need no login answer what they are.
TEST_F(MailCommandFolders, EveryFolderAndFilingNameInAnyCaseReachesItsMethod)
{
    ExpectEveryRowFound("Mail");
    const HValue date = ParsedValue("da.2024.7.1");
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* guest;
    } rows[] = {
        {"Add", {}, "code 10102"},
        {"Modify", {}, "code 10102"},
        {"Delete", {}, "code 10102"},
        {"DeleteAllElements", {TextValue("Inbox"), IntegerValue(0), IntegerValue(0), TextValue("R")}, "code 10102"},
        {"MoveElements", {}, "code 10102"},
        {"DeleteElements", {}, "code 10102"},
        {"GetSearch", {}, "(object)"},
        {"Subscribe", {}, "code 10102"},
        {"SubscribeFolder", {}, "code 10102"},
        {"UnsubscribeFolder", {}, "code 10102"},
        {"IsSubscribedFolder", {TextValue("Inbox")}, "code 10102"},
        {"GetFolder", {TextValue("Inbox")}, "code 10102"},
        {"GetElementFolderID", {IntegerValue(1)}, "code 10102"},
        {"IsSystemFolder", {TextValue("Inbox")}, "code 10102"},
        {"IsInbox", {TextValue("INBOX")}, "1"},
        {"IsSent", {TextValue("sent")}, "1"},
        {"IsUnsent", {TextValue("Unsent")}, "1"},
        {"IsTrash", {TextValue("Root")}, "0"},
        {"AddFilter", {}, "code 10102"},
        {"ModifyFilter", {}, "code 10102"},
        {"DeleteFilter", {}, "code 10102"},
        {"ModifyPersonalSpamFilter", {}, "code 10102"},
        {"GetSpamFilterConditionLimit", {}, "1000"},
        {"IsPersonalSpamFilterValid", {}, "code 10102"},
        {"SetTrash", {}, "code 10102"},
        {"CanUseTrash", {}, "code 10102"},
        {"CreateMailSizeIndex", {TextValue("Inbox")}, "code 10102"},
        {"CheckTotalSize", {IntegerValue(0)}, "code 10102"},
        {"GetTotalSize", {}, "code 10102"},
        {"GetTotalSizeMB", {}, "code 10102"},
        {"GetFormattedTotalSize", {}, "code 10102"},
        {"IsInvalidTotalSize", {}, "code 10102"},
        {"NormalizeTotalSize", {}, "code 10102"},
        {"SetDefaultSignature", {IntegerValue(1), IntegerValue(1)}, "code 10102"},
        {"AddSignature", {}, "code 10102"},
        {"ModifySignature", {}, "code 10102"},
        {"DeleteSignature", {}, "code 10102"},
        {"GetAutoForwardLimit", {}, "20"},
        {"AddAutoForwardRule", {}, "code 10102"},
        {"ModifyAutoForwardRule", {}, "code 10102"},
        {"DeleteAutoForwardRule", {}, "code 10102"},
        {"ImportMailsFromMbox", {IntegerValue(0), TextValue("Inbox")}, "code 10102"},
        {"ExportMailsAsMbox", {TextValue("inbox")}, "code 10102"},
        {"GetHistory", {IntegerValue(1)}, "code 10102"},
        {"GetHistoryList", {TextValue("sender@example.com")}, "code 10102"},
        {"GetVCalEntryURL", {IntegerValue(1), TextValue(".1")}, "code 10102"},
        {"OutputVCalendarValues", {IntegerValue(1), TextValue(".1")}, "code 10102"},
        {"MakeVCalendar", {IntegerValue(1), date}, "code 10102"},
    };
    const auto before = StoreRows();
    const std::string answers = InRequest(kGuest, [&] {
        std::string all;
        for (const auto& row : rows) {
            for (const std::string& name : LetterCases(row.method))
                all += name + "=" + Caught([&] { return Call("Mail", name.c_str(), {}, row.arguments); }) + ";";
        }
        for (const char* name : kUnknownMethods)
            all += std::string("[") + name + "]=" + Caught([&] { return Call("Mail", name); }) + ";";
        return all;
    });
    std::string expected;
    for (const auto& row : rows) {
        for (const std::string& name : LetterCases(row.method))
            expected += name + "=" + row.guest + ";";
    }
    for (const char* name : kUnknownMethods)
        expected += std::string("[") + name + "]=(null);";
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(StoreRows(), before);
}

// Too few arguments, or an argument that names nothing usable, answer what
// each row says and change no store.
TEST_F(MailCommandFolders, TooFewArgumentsAnswerTheirRowAndChangeNothing)
{
    MakeSpecialFolders(kUser);
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } rows[] = {
        {"IsSystemFolder", {}, "(null)"},
        {"IsInbox", {}, "(null)"},
        {"IsSent", {}, "(null)"},
        {"IsUnsent", {}, "(null)"},
        {"IsTrash", {}, "(null)"},
        {"CreateMailSizeIndex", {}, "(null)"},
        {"SetDefaultSignature", {IntegerValue(1)}, "(null)"},
        {"ImportMailsFromMbox", {IntegerValue(0)}, "(null)"},
        {"ExportMailsAsMbox", {}, "(null)"},
        {"GetHistory", {}, "(null)"},
        {"GetHistoryList", {}, "(null)"},
        {"DeleteAllElements", {TextValue("Inbox"), IntegerValue(1), IntegerValue(1)}, "0"},
        {"DeleteAllElements", {TextValue("Nowhere"), IntegerValue(1), IntegerValue(1), TextValue("R")}, "(null)"},
        {"IsSubscribedFolder", {}, "0"},
        {"GetFolder", {}, "0"},
        {"GetFolder", {TextValue("Nowhere")}, "(null)"},
        {"GetElementFolderID", {}, "0"},
        {"CheckTotalSize", {}, "code 501"},
        {"IsSystemFolder", {TextValue("Nowhere")}, "code 501"},
        {"IsSubscribedFolder", {TextValue("Nowhere")}, "code 501"},
        {"CreateMailSizeIndex", {TextValue("Nowhere")}, "code 501"},
        {"GetVCalEntryURL", {IntegerValue(1)}, "code 501"},
        {"GetVCalEntryURL", {IntegerValue(0), TextValue(".1")}, "code 501"},
        {"GetVCalEntryURL", {IntegerValue(1), TextValue("")}, "code 501"},
        {"OutputVCalendarValues", {IntegerValue(1)}, "code 501"},
        {"MakeVCalendar", {IntegerValue(1)}, "0"},
        {"IsInbox", {RealValue(1.5)}, "0"},
    };
    const auto before = StoreRows();
    for (const auto& row : rows)
        EXPECT_EQ(Mail(kUser, row.method, {}, row.arguments), row.answer) << row.method;
    EXPECT_EQ(StoreRows(), before);
}

TEST_F(MailCommandFolders, FoldersAreMadeRenamedMovedAndSpecialFoldersKeepTheirName)
{
    const std::string work = Mail(kUser, "Add", Form({{"Name", "Work"}, {"Memo", "projects"}, {"PID", "0"}}));
    ASSERT_GT(std::stoi(work), 0);
    const std::string sub = Mail(kUser, "Add", Form({{"Name", "Sub"}, {"PID", work}}));
    ASSERT_GT(std::stoi(sub), 0);
    EXPECT_EQ(Mail(kUser, "Add", Form({{"Name", "\xff\xfe"}})), "code 10204");
    EXPECT_EQ(Mail(kUser, "Add", Form({{"Name", "Lost"}, {"PID", "999999"}})), "code 501");

    EXPECT_EQ(Mail(kUser, "Modify", Form({{"FID", sub}, {"Name", "Renamed"}, {"Memo", "m"}, {"PID", "0"}})),
              "(null)");
    EXPECT_EQ(Mail(kUser, "Modify", Form({{"FID", "Nowhere"}, {"Name", "x"}})), "code 501");
    EXPECT_EQ(Mail(kUser, "Modify", Form({{"FID", "Inbox"}, {"Name", "Renamed"}, {"Memo", "inbox memo"}})),
              "(null)");
    const std::string read = InRequest(kUser, [&] {
        HFolder* renamed = GetMailFolder(static_cast<uint32_t>(std::stoul(sub)));
        HFolder* inbox = GetMailInboxFolder();
        return std::string(renamed->GetProperty("Name")->GetString()) + "," +
               renamed->GetProperty("Memo")->GetString() + "," + inbox->GetProperty("Name")->GetString() + "," +
               inbox->GetProperty("Memo")->GetString() + "," +
               std::to_string(IsInMailFolderTree(renamed->GetID(), GetMailFolder(std::stoul(work))));
    });
    EXPECT_EQ(read, "Renamed,m,,inbox memo,1");

    const uint32_t inbox = SpecialFolder(kUser, "Inbox");
    const struct {
        std::vector<HValue> argument;
        const char* system;
    } folders[] = {{{Id(inbox)}, "1"}, {{TextValue("Trash")}, "1"}, {{TextValue("root")}, "1"},
                   {{ParsedValue(work.c_str())}, "0"}, {{ParsedValue(sub.c_str())}, "0"}};
    for (const auto& folder : folders)
        EXPECT_EQ(Mail(kUser, "IsSystemFolder", {}, folder.argument), folder.system);
    EXPECT_EQ(Mail(kUser, "GetFolder", {}, {ParsedValue(work.c_str())}), "(object)");
    EXPECT_EQ(Mail(kUser, "GetFolder", {}, {IntegerValue(999999)}), "code 501");
}

TEST_F(MailCommandFolders, TheSpecialFoldersAreKnownByKeyAndById)
{
    const uint32_t inbox = SpecialFolder(kUser, "Inbox");
    const uint32_t sent = SpecialFolder(kUser, "Sent");
    const uint32_t unsent = SpecialFolder(kUser, "Unsent");
    const uint32_t trash = SpecialFolder(kUser, "Trash");
    const struct {
        const char* method;
        HValue value;
        const char* answer;
    } cases[] = {
        {"IsInbox", TextValue("Inbox"), "1"},   {"IsInbox", TextValue("INBOX"), "1"},
        {"IsInbox", TextValue("Root"), "0"},    {"IsInbox", Id(inbox), "1"},
        {"IsInbox", IntegerValue(0), "0"},      {"IsInbox", Id(trash), "0"},
        {"IsSent", TextValue("sent"), "1"},     {"IsSent", Id(sent), "1"},
        {"IsSent", Id(unsent), "0"},            {"IsUnsent", TextValue("UnSent"), "1"},
        {"IsUnsent", Id(unsent), "1"},          {"IsTrash", TextValue("trash"), "1"},
        {"IsTrash", Id(trash), "1"},            {"IsTrash", TextValue("inbox"), "0"},
        {"IsTrash", TextValue(" trash"), "0"},  {"IsSent", ParsedValue("da.2024.1.1"), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mail(kUser, c.method, {}, {c.value}), c.answer) << c.method << " " << c.value.GetString();
}

TEST_F(MailCommandFolders, SubscriptionsHoldTheSpecialKeysAndFolderIdsButNeverTheTrash)
{
    const std::string work = Mail(kUser, "Add", Form({{"Name", "Work"}}));
    const std::string other = Mail(kUser, "Add", Form({{"Name", "Other"}}));
    const uint32_t trash = SpecialFolder(kUser, "Trash");
    EXPECT_EQ(Mail(kUser, "Subscribe", Form({{"FID", "inbox"}, {"FID", work}, {"FID", "trash"},
                                             {"FID", std::to_string(trash)}})),
              "(null)");
    const struct {
        HValue folder;
        const char* subscribed;
    } cases[] = {{TextValue("Inbox"), "1"},   {TextValue("Sent"), "0"},          {TextValue("Unsent"), "0"},
                 {TextValue("Trash"), "0"},   {ParsedValue(work.c_str()), "1"}, {ParsedValue(other.c_str()), "0"},
                 {TextValue("Root"), "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(Mail(kUser, "IsSubscribedFolder", {}, {c.folder}), c.subscribed) << c.folder.GetString();

    // A folder with its subfolders, on and off again.
    const std::string child = Mail(kUser, "Add", Form({{"Name", "Child"}, {"PID", other}}));
    EXPECT_EQ(Mail(kUser, "SubscribeFolder", Form({{"FID", other}, {"SubFolder", "1"}})), "(null)");
    EXPECT_EQ(Mail(kUser, "IsSubscribedFolder", {}, {ParsedValue(child.c_str())}), "1");
    EXPECT_EQ(Mail(kUser, "UnsubscribeFolder", Form({{"FID", other}, {"SubFolder", "0"}})), "(null)");
    EXPECT_EQ(Mail(kUser, "IsSubscribedFolder", {}, {ParsedValue(other.c_str())}), "0");
    EXPECT_EQ(Mail(kUser, "IsSubscribedFolder", {}, {ParsedValue(child.c_str())}), "1");
    EXPECT_EQ(Mail(kUser, "SubscribeFolder", Form({{"FID", "Trash"}})), "(null)");
    EXPECT_EQ(Mail(kUser, "IsSubscribedFolder", {}, {TextValue("Trash")}), "0");
    EXPECT_EQ(Mail(kUser, "SubscribeFolder", Form({{"FID", "Nowhere"}})), "code 501");
}

TEST_F(MailCommandFolders, MailsMoveToFoldersAndGoThroughTheTrash)
{
    const std::string work = Mail(kUser, "Add", Form({{"Name", "Work"}}));
    const uint32_t first = PutMail(kUser, TextValue("Inbox"), "first");
    const uint32_t second = PutMail(kUser, TextValue("Inbox"), "second");
    const uint32_t trash = SpecialFolder(kUser, "Trash");

    EXPECT_EQ(Mail(kUser, "MoveElements", Form({{"PID", work}, {"EID", std::to_string(first)},
                                                {"EID", std::to_string(second)}})),
              "(null)");
    EXPECT_EQ(FolderOf(kUser, first), work);
    EXPECT_EQ(Mail(kUser, "GetElementFolderID", {}, {Id(second)}), work);
    EXPECT_EQ(Mail(kUser, "GetElementFolderID", {}, {IntegerValue(999999)}), "0");
    const auto before = StoreRows();
    EXPECT_EQ(Mail(kUser, "MoveElements", Form({{"PID", "Nowhere"}, {"EID", std::to_string(first)}})), "code 501");
    EXPECT_EQ(Mail(kUser, "MoveElements", Form({{"PID", "999999"}, {"EID", std::to_string(first)}})), "code 501");
    EXPECT_EQ(StoreRows(), before);

    // Into the Trash, then out of the Trash for good.
    const std::vector<HValue> result = {IntegerValue(0), IntegerValue(0), TextValue("More"), TextValue("Rest")};
    EXPECT_EQ(WithResult(kUser, "DeleteElements", Form({{"EID", std::to_string(first)}}), result, "More"), "(null)|0");
    EXPECT_EQ(FolderOf(kUser, first), std::to_string(trash));
    EXPECT_EQ(WithResult(kUser, "DeleteElements", Form({{"EID", std::to_string(first)}}), result, "More"), "(null)|0");
    EXPECT_EQ(FolderOf(kUser, first), "0");
    EXPECT_EQ(Count(kUser, "Trash"), "0");

    // Without the trash a deletion is for good at once.
    EXPECT_EQ(Mail(kUser, "SetTrash", Form({{"UseTrash", "0"}})), "(null)");
    EXPECT_EQ(Mail(kUser, "CanUseTrash"), "0");
    EXPECT_EQ(Mail(kUser, "DeleteElements", Form({{"EID", std::to_string(second)}}), {}), "(null)");
    EXPECT_EQ(FolderOf(kUser, second), "0");
    EXPECT_EQ(Count(kUser, work.c_str()), "0");
    EXPECT_EQ(Mail(kUser, "SetTrash", Form({{"UseTrash", "1"}, {"Dusts", "10"}})), "(null)");
    EXPECT_EQ(Mail(kUser, "CanUseTrash"), "1");
}

TEST_F(MailCommandFolders, TheTrashKeepsMailsOneToTenDays)
{
    MakeSpecialFolders(kUser);
    EXPECT_EQ(Mail(kUser, "SetTrash", Form({{"UseTrash", "1"}, {"Dusts", "3"}})), "(null)");
    const auto before = StoreRows();
    for (const char* days : {"0", "11", "-1"})
        EXPECT_EQ(Mail(kUser, "SetTrash", Form({{"UseTrash", "0"}, {"Dusts", days}})), "code 10201") << days;
    EXPECT_EQ(StoreRows(), before);
    EXPECT_EQ(InRequest(kUser, [] { return std::to_string(GetTrashDustDays()); }), "3");
    EXPECT_EQ(Mail(kUser, "CanUseTrash"), "1");
}

TEST_F(MailCommandFolders, EmptyingAndDeletingFoldersMoveTheirMailsAndSpareTheSpecialFolders)
{
    const std::string work = Mail(kUser, "Add", Form({{"Name", "Work"}}));
    const std::string sub = Mail(kUser, "Add", Form({{"Name", "Sub"}, {"PID", work}}));
    const uint32_t inWork = PutMail(kUser, ParsedValue(work.c_str()), "in work");
    const uint32_t inSub = PutMail(kUser, ParsedValue(sub.c_str()), "in sub");
    const uint32_t inInbox = PutMail(kUser, TextValue("Inbox"), "in inbox");
    const std::string trash = std::to_string(SpecialFolder(kUser, "Trash"));
    const std::string inbox = std::to_string(SpecialFolder(kUser, "Inbox"));

    // A special folder is not deleted, and nothing is changed or logged.
    const auto before = StoreRows();
    const std::string log = OperationLog();
    EXPECT_EQ(WithResult(kUser, "Delete", Form({{"FID", inbox}}), {IntegerValue(0), TextValue("More")}, "More"),
              "(null)|");
    EXPECT_EQ(StoreRows(), before);
    EXPECT_EQ(OperationLog(), log);

    // Emptying keeps the folders, and with the subfolders empties them too.
    EXPECT_EQ(WithResult(kUser, "DeleteAllElements", {},
                         {ParsedValue(work.c_str()), IntegerValue(0), IntegerValue(1), TextValue("More")}, "More"),
              "1|0");
    EXPECT_EQ(FolderOf(kUser, inWork), trash);
    EXPECT_EQ(FolderOf(kUser, inSub), sub);
    EXPECT_EQ(Mail(kUser, "DeleteAllElements", {},
                   {ParsedValue(work.c_str()), IntegerValue(1), IntegerValue(1), TextValue("More")}),
              "1");
    EXPECT_EQ(FolderOf(kUser, inSub), trash);
    EXPECT_EQ(Mail(kUser, "GetFolder", {}, {ParsedValue(sub.c_str())}), "(object)");

    // Deleting a folder takes its subfolders along; its mails go to Trash.
    // With the operation log on for mail deletions, the deletion is logged.
    const uint32_t again = PutMail(kUser, ParsedValue(sub.c_str()), "again");
    std::filesystem::create_directories(scratch / "tx5/data/log");
    std::ofstream(scratch / "tx5/data/log/logger.ini") << "[Global]\r\nStoreLimit=30\r\n[Mail]\r\nDelete=1\r\n";
    EXPECT_EQ(WithResult(kUser, "Delete", Form({{"FID", work}}), {IntegerValue(0), TextValue("More")}, "More"),
              "(null)|0");
    EXPECT_EQ(FolderOf(kUser, again), trash);
    EXPECT_NE(OperationLog().find("MoveFolderMailToTrash"), std::string::npos) << OperationLog();
    // The hosted edition keeps no such log.
    const std::string hosted = Mail(kUser, "Add", Form({{"Name", "Hosted"}}));
    const std::string logged = OperationLog();
    EXPECT_EQ(InRequest(kUser, [&] {
                  dynamic_cast<HServer*>(GetServer())->GetSettings().cloud = true;
                  return Call("Mail", "Delete", Form({{"FID", hosted}}), {IntegerValue(0), TextValue("More")});
              }),
              "(null)");
    EXPECT_EQ(Mail(kUser, "GetFolder", {}, {ParsedValue(hosted.c_str())}), "code 501");
    EXPECT_EQ(OperationLog(), logged);
    EXPECT_EQ(Mail(kUser, "GetFolder", {}, {ParsedValue(work.c_str())}), "code 501");
    EXPECT_EQ(Mail(kUser, "GetFolder", {}, {ParsedValue(sub.c_str())}), "code 501");
    EXPECT_EQ(FolderOf(kUser, inInbox), inbox);

    // Emptying the Trash deletes for good.
    EXPECT_EQ(Mail(kUser, "DeleteAllElements", {}, {TextValue("Trash"), IntegerValue(0), IntegerValue(0),
                                                    TextValue("More")}),
              "1");
    EXPECT_EQ(Count(kUser, "Trash"), "0");
    for (uint32_t gone : {inWork, inSub, again})
        EXPECT_EQ(FolderOf(kUser, gone), "0");
}

TEST_F(MailCommandFolders, FiltersNeedATargetFolderAndAValidName)
{
    const std::string work = Mail(kUser, "Add", Form({{"Name", "Work"}}));
    const Parameters condition = Form({{"ConditionCount", "1"}, {"Type0", "Subject"}, {"Text0", "report"},
                                       {"Expr0", "CO"}});
    const auto with = [&](std::vector<std::pair<std::string, std::string>> fields) {
        Parameters all = Form(fields);
        all.insert(all.end(), condition.begin(), condition.end());
        return all;
    };
    MakeSpecialFolders(kUser);
    const auto before = StoreRows();
    EXPECT_EQ(Mail(kUser, "AddFilter", with({{"Name", "reports"}})), "code 10204");
    EXPECT_EQ(Mail(kUser, "AddFilter", with({{"Name", "reports"}, {"FID", "-1"}})), "code 10204");
    EXPECT_EQ(Mail(kUser, "AddFilter", with({{"Name", "\xc3\x28"}, {"FID", work}})), "code 10204");
    EXPECT_EQ(Mail(kUser, "AddFilter", with({{"Name", "reports"}, {"FID", "Nowhere"}})), "code 501");
    EXPECT_EQ(StoreRows(), before);

    const std::string filter = Mail(kUser, "AddFilter", with({{"Name", "reports"}, {"FID", work}}));
    ASSERT_GT(std::stoi(filter), 0);
    const auto target = [&] {
        return InRequest(kUser, [&] {
            HTarget* stored = InterfaceOf<HTarget>(GetMailFilterList()->GetByID(std::stoul(filter)));
            if (!stored)
                return std::string("none");
            HFolder* folder = GetMailFilterFolder(stored);
            return std::string(stored->GetProperty("Name")->GetString()) + "->" +
                   (folder ? std::to_string(folder->GetID()) : "none") + "," +
                   stored->GetProperty("Text0")->GetString();
        });
    };
    EXPECT_EQ(target(), "reports->" + work + ",report");
    EXPECT_EQ(Mail(kUser, "ModifyFilter", with({{"Name", "inbox reports"}, {"FID", "Inbox"}, {"ID", filter}})),
              "(null)");
    EXPECT_EQ(target(), "inbox reports->" + std::to_string(SpecialFolder(kUser, "Inbox")) + ",report");
    EXPECT_EQ(Mail(kUser, "ModifyFilter", with({{"Name", "x"}, {"FID", "Inbox"}, {"ID", "999999"}})), "code 501");
    EXPECT_EQ(Mail(kUser, "DeleteFilter", Form({{"ID", filter}})), "(null)");
    EXPECT_EQ(target(), "none");
    EXPECT_EQ(Mail(kUser, "GetSpamFilterConditionLimit"), "1000");
}

TEST_F(MailCommandFolders, MailDeletedAsSpamTeachesThePersonalSpamFilter)
{
    const std::string spam = Mail(kUser, "Add", Form({{"Name", "Spam"}}));
    const uint32_t trash = SpecialFolder(kUser, "Trash");
    const uint32_t junk = PutMail(kUser, TextValue("Inbox"), "junk", "Junk <junk@spam.example>");
    // With the trash in use the spam filter starts out filing into it.
    EXPECT_EQ(Mail(kUser, "IsPersonalSpamFilterValid"), "1");
    EXPECT_EQ(Mail(kUser, "DeleteElements", Form({{"EID", std::to_string(junk)}}),
                   {IntegerValue(0), IntegerValue(1), TextValue("More"), TextValue("Rest")}),
              "(null)");
    EXPECT_EQ(FolderOf(kUser, junk), std::to_string(trash));
    const auto conditions = [&] {
        return InRequest(kUser, [] {
            HObject* filter = GetPersonalSpamFilter();
            return std::string(filter->GetProperty("ConditionCount")->GetString()) + ":" +
                   filter->GetProperty("Text0")->GetString();
        });
    };
    EXPECT_EQ(conditions(), "1:junk@spam.example");

    // A filter into the Trash is no use once the trash is off.
    EXPECT_EQ(Mail(kUser, "SetTrash", Form({{"UseTrash", "0"}})), "(null)");
    EXPECT_EQ(Mail(kUser, "IsPersonalSpamFilterValid"), "0");
    EXPECT_EQ(Mail(kUser, "ModifyPersonalSpamFilter", Form({{"ConditionCount", "1"}})), "code 10204");
    EXPECT_EQ(Mail(kUser, "ModifyPersonalSpamFilter",
                   Form({{"FID", spam}, {"ConditionCount", "2"}, {"Type0", "From"}, {"Text0", "junk@spam.example"},
                         {"Expr0", "CO"}, {"Type1", "From"}, {"Text1", "more@spam.example"}, {"Expr1", "CO"}})),
              "(null)");
    EXPECT_EQ(Mail(kUser, "IsPersonalSpamFilterValid"), "1");
    EXPECT_EQ(conditions(), "2:junk@spam.example");
    const uint32_t next = PutMail(kUser, TextValue("Inbox"), "next", "<other@spam.example>");
    EXPECT_EQ(Mail(kUser, "DeleteElements", Form({{"EID", std::to_string(next)}}), {IntegerValue(0), IntegerValue(1)}),
              "(null)");
    EXPECT_EQ(FolderOf(kUser, next), spam);
}

// The sizes a page is told, each read from the Part's rules: megabytes
// rounded up, "%ldbyte", "%ldKB" and "%ldMB" rounded up, "%.2fGB"; no cap at
// 2147483647 and no wrap past 2^32 or 2^64.
TEST_F(MailCommandFolders, StoredSizesStayRightPastTwoGigabytes)
{
    const struct {
        uint64_t received, sent, note;
        const char* total;
        const char* megabytes;
        const char* formatted;
    } cases[] = {
        {0, 0, 0, "0", "0", "0byte"},
        {1, 0, 0, "1", "1", "1byte"},
        {1023, 0, 0, "1023", "1", "1023byte"},
        {1024, 0, 0, "1024", "1", "1KB"},
        {1024, 0, 1, "1025", "1", "2KB"},
        {0, 1048576, 0, "1048576", "1", "1MB"},
        {0, 1048576, 1, "1048577", "2", "2MB"},
        {1073741823, 0, 0, "1073741823", "1024", "1024MB"},
        {1073741824, 0, 0, "1073741824", "1024", "1.00GB"},
        {2147483647, 0, 0, "2147483647", "2048", "2.00GB"},
        {2147483647, 1, 0, "2147483648", "2048", "2.00GB"},
        {2147483647, 2, 0, "2147483649", "2049", "2.00GB"},
        {2000000000, 1000000000, 1, "3000000001", "2862", "2.79GB"},
        {4294967296, 4294967296, 0, "8589934592", "8192", "8.00GB"},
        {1ULL << 63, 1ULL << 63, 5, "18446744073709551615", "17592186044416", "17179869184.00GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        ASSERT_EQ(InRequest(kUser, [&] {
                      SetReceptSize(c.received);
                      SetSentSize(c.sent);
                      SetNoteSize(c.note);
                      return std::string("set");
                  }),
                  "set");
        EXPECT_EQ(Mail(kUser, "GetTotalSize"), c.total);
        EXPECT_EQ(Mail(kUser, "GetTotalSizeMB"), c.megabytes);
        EXPECT_EQ(Mail(kUser, "GetFormattedTotalSize"), c.formatted);
    }
}

TEST_F(MailCommandFolders, TheSizeLimitCountsEachTotalAndTheirSum)
{
    const struct {
        uint64_t received, sent, note;
        int32_t limit;
        const char* within;
    } cases[] = {
        {5ULL << 30, 0, 0, 0, "1"},
        {2000000000, 1000000000, 1, 2861, "0"},
        {2000000000, 1000000000, 1, 2862, "1"},
        {3ULL << 30, 0, 0, 3072, "1"},
        {3ULL << 30, 0, 1, 3072, "0"},
        {0, 3ULL << 30, 0, 3071, "0"},
        {1, 1, 1, -1, "0"},
    };
    for (const auto& c : cases) {
        InRequest(kUser, [&] {
            SetReceptSize(c.received);
            SetSentSize(c.sent);
            SetNoteSize(c.note);
            return std::string();
        });
        EXPECT_EQ(Mail(kUser, "CheckTotalSize", {}, {IntegerValue(c.limit)}), c.within) << c.limit;
    }
}

// Two mails of nearly 2 GB each: the recount adds them in 64 bits.
TEST_F(MailCommandFolders, RecountingTotalsFromTheStoredMailsPassesTwoToTheThirtyOne)
{
    const uint32_t first = PutMail(kUser, TextValue("Inbox"), "large one");
    const uint32_t second = PutMail(kUser, TextValue("Inbox"), "large two");
    InRequest(kUser, [&] {
        for (uint32_t id : {first, second})
            GetMailElement(id)->SetProperty("Size", IntegerValue(2000000000));
        // The older 32-bit counter stuck at its maximum, as an old version left it.
        SetReceptSize(0x7FFFFFFF);
        GetPersonalMailObject()->RemoveProperty("_NormalizeTotalSize");
        return std::string();
    });
    EXPECT_EQ(Mail(kUser, "IsInvalidTotalSize"), "1");
    EXPECT_EQ(Mail(kUser, "NormalizeTotalSize"), "1");
    EXPECT_EQ(Mail(kUser, "IsInvalidTotalSize"), "0");
    EXPECT_EQ(Mail(kUser, "GetTotalSize"), "4000000000");
    EXPECT_EQ(Mail(kUser, "GetFormattedTotalSize"), "3.73GB");
    EXPECT_EQ(Mail(kUser, "CheckTotalSize", {}, {IntegerValue(3814)}), "0");
    EXPECT_EQ(Mail(kUser, "CheckTotalSize", {}, {IntegerValue(3815)}), "1");
}

TEST_F(MailCommandFolders, TheSizeIndexListsAFoldersMailsBySize)
{
    const uint32_t mail = PutMail(kUser, TextValue("Inbox"), "indexed");
    EXPECT_EQ(Mail(kUser, "CreateMailSizeIndex", {}, {TextValue("Inbox")}), "(null)");
    EXPECT_EQ(InRequest(kUser, [&] {
                  HMap* index = InterfaceOf<HMap>(FindMailFolderSizeIndex(GetMailInboxFolder()));
                  const HValue size = IntegerValue(GetMailElement(mail)->GetProperty("Size")->GetInt());
                  return std::string(index ? "index" : "none") + "," +
                         std::to_string(index && index->Exists(size, mail));
              }),
              "index,1");
}

// Another user's folders, mails, filters, signatures and forwarding rules
// are not found from one's own session (the ids name nothing of his), a
// guest is refused, and neither changes a store; the owner's own call works.
TEST_F(MailCommandFolders, AnotherUsersMailDataIsOutOfReach)
{
    // Ids count per personal store: the administrator's are made past every
    // id of taro's store, so that they cannot name an object of his.
    MakeSpecialFolders(kUser);
    InRequest(kAdmin, [] {
        for (int i = 0; i < 40; ++i)
            AddMailFolder(("Filler " + std::to_string(i)).c_str(), "", 0);
        return std::string();
    });
    const std::string folder = Mail(kAdmin, "Add", Form({{"Name", "Private"}}));
    const std::string mail = std::to_string(PutMail(kAdmin, TextValue("Inbox"), "private"));
    const std::string filter =
        Mail(kAdmin, "AddFilter", Form({{"Name", "f"}, {"FID", folder}, {"ConditionCount", "1"}, {"Type0", "From"},
                                        {"Text0", "x"}, {"Expr0", "CO"}}));
    ASSERT_GT(std::stoi(filter), 0);
    const std::string signature = Mail(kAdmin, "AddSignature", Form({{"Name", "Admin"}, {"Data", "-- admin"}}));
    ASSERT_GT(std::stoi(signature), 0);
    const Parameters rule = Form({{"Name", "r"}, {"ConditionCount", "1"}, {"Type0", "From"}, {"Text0", "x"},
                                  {"Expr0", "CO"}, {"addressCount", "1"}, {"address0", "admin@elsewhere.example"}});
    ASSERT_EQ(Mail(kAdmin, "AddAutoForwardRule", rule), "(null)");
    const std::string ruleID =
        InRequest(kAdmin, [] { return std::to_string(GetAutoForwardRuleList()->GetHead()->GetID()); });
    Parameters changedRule = rule;
    changedRule.emplace_back("ID", ParsedValue(ruleID.c_str()));
    // Taro's own mail, so that his element map and lists exist before the calls.
    PutMail(kUser, TextValue("Inbox"), "own");
    MakeSpecialFolders(kUser);
    InRequest(kUser, [] {
        GetMailFilterList();
        GetSignatureList();
        GetAutoForwardRuleList();
        return std::string();
    });
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* user;   // taro, with the administrator's ids
        const char* owner;  // the administrator himself
    } rows[] = {
        {"Modify", Form({{"FID", folder}, {"Name", "Mine"}}), {}, "code 501", "(null)"},
        {"GetFolder", {}, {ParsedValue(folder.c_str())}, "code 501", "(object)"},
        {"IsSubscribedFolder", {}, {ParsedValue(folder.c_str())}, "0", "1"},
        {"SubscribeFolder", Form({{"FID", folder}}), {}, "code 501", "(null)"},
        {"CreateMailSizeIndex", {}, {ParsedValue(folder.c_str())}, "code 501", "(null)"},
        {"GetElementFolderID", {}, {ParsedValue(mail.c_str())}, "0", "(inbox)"},
        {"MoveElements", Form({{"PID", folder}, {"EID", mail}}), {}, "code 501", "(null)"},
        {"ModifyFilter", Form({{"ID", filter}, {"FID", "Inbox"}, {"Name", "g"}}), {}, "code 501", "(null)"},
        {"ModifySignature", Form({{"ID", signature}, {"Name", "Mine"}}), {}, "code 501", "(null)"},
        {"ModifyAutoForwardRule", changedRule, {}, "code 501", "(null)"},
        {"DeleteSignature", Form({{"ID", signature}}), {}, "(null)", "(null)"},
        {"DeleteAutoForwardRule", Form({{"ID", ruleID}}), {}, "(null)", "(null)"},
        {"DeleteElements", Form({{"EID", mail}}), {}, "(null)", "(null)"},
        {"DeleteFilter", Form({{"ID", filter}}), {}, "(null)", "(null)"},
        {"DeleteAllElements", {}, {ParsedValue(folder.c_str()), IntegerValue(1), IntegerValue(1), TextValue("R")},
         "code 501", "1"},
        {"Delete", Form({{"FID", folder}}), {}, "code 501", "(null)"},
    };
    const std::string inbox = std::to_string(SpecialFolder(kAdmin, "Inbox"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method);
        const auto before = StoreRows();
        EXPECT_EQ(Mail(kGuest, row.method, row.parameters, row.arguments), "code 10102");
        EXPECT_EQ(Mail(kUser, row.method, row.parameters, row.arguments), row.user);
        EXPECT_EQ(StoreRows(), before) << "a refused call changed a store";
        const std::string owner = row.owner == std::string("(inbox)") ? inbox : row.owner;
        EXPECT_EQ(Mail(kAdmin, row.method, row.parameters, row.arguments), owner);
    }
    EXPECT_EQ(Mail(kAdmin, "GetFolder", {}, {ParsedValue(folder.c_str())}), "code 501");
}

} // namespace

namespace {

// A deletion that meets the process's deadline tells the page, through the
// two request parameters it named, that ids remain and which ones, in order.
TEST_F(MailCommandFolders, ADeletionPastTheDeadlineHandsBackTheRemainingIds)
{
    const uint32_t first = PutMail(kUser, TextValue("Inbox"), "first");
    const uint32_t second = PutMail(kUser, TextValue("Inbox"), "second");
    const std::string answer = InRequest(kUser, [&] {
        SetNow(1700000000);
        GetMailElementDeadline().HasPassed();  // the deadline of this process starts now
        SetNow(1700000000 + HRemovalDeadline::kSeconds + 1);
        const std::string called =
            Call("Mail", "DeleteElements",
                 {{"EID", IntegerValue(static_cast<int32_t>(second))}, {"EID", IntegerValue(999999)},
                  {"EID", IntegerValue(static_cast<int32_t>(first))}},
                 {IntegerValue(0), IntegerValue(0), TextValue("More"), TextValue("Rest")});
        SetNow(0);
        std::string rest;
        for (const std::string& id : RequestParameterTexts("Rest"))
            rest += id + ",";
        return called + "|" + RequestParameter("More").GetString() + "|" + rest;
    });
    EXPECT_EQ(answer, "(null)|1|" + std::to_string(second) + ",999999," + std::to_string(first) + ",");
    EXPECT_EQ(FolderOf(kUser, first), std::to_string(SpecialFolder(kUser, "Inbox")));
}

} // namespace
