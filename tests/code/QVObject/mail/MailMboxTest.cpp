// Mbox import and export: the stored mails and their files, the upload and
// the texts around a failure, the limit per message, the receive lock, and
// ten round trips of 1,000 messages that Python's mailbox writes and reads.
#include "QVObject/mail/MailMbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "MailFolderFixture.h"
#include "PythonReference.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSizes.h"

using namespace mailtest;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class MailMboxTest : public MailFolderTest {
protected:
    MailMboxTest()
    {
        AddStoredUsers(store, {kOwner, kSecondUser});
        mkdir(system.files.c_str(), 0700);
        mkdir((system.files + "/Mail").c_str(), 0700);
    }

    std::string Upload() { return GetUploadedMboxPath(kOwner); }
    std::string MailFolder() { return system.files + "/Personal/" + std::to_string(kOwner); }
    std::string MailPath(uint32_t id) { return MailFolder() + "/" + std::to_string(id); }
    // The commit of the request, then its file actions as the shell runs them.
    void Commit()
    {
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        ASSERT_TRUE(RunRecordedFileActions(system.actions));
    }
    int32_t Import(const HValue& folder) { return ImportMbox(0, 5, folder); }
    int32_t ImportInto(uint32_t folderID)
    {
        HValue id;
        return Import(id.SetInt(static_cast<int32_t>(folderID)));
    }
    std::string Parameter(const char* name)
    {
        const HProperty* found = host.parameters.Find(name);
        return found ? found->GetValue().GetString() : "";
    }
    std::vector<HTarget*> MailsOf(HFolder* folder)
    {
        std::vector<HTarget*> mails;
        WalkMailsAscending(GetMailFolderElements(folder), false, [&](HPersist* element) {
            mails.push_back(dynamic_cast<HTarget*>(element));
        });
        return mails;
    }
    void LimitOwnerTo(int32_t megabytes)
    {
        system.ActAs(kAdministrator);
        SetUserMailLimit(kOwner, megabytes);
        system.ActAs(kOwner);
    }
};

const std::string kThree[] = {
    "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\r\nTo: owner@example.jp\r\nSubject: first\r\n"
    "Date: Tue, 1 Feb 2022 10:00:00 +0900\r\nMessage-Id: <1@example.jp>\r\n\r\nFrom the start\r\n",
    "From: b@example.jp\r\nSubject: no date\r\n\r\nbody\r\n",
    "From: c@example.jp\nSubject: third\nDate: Wed, 2 Feb 2022 01:00:00 +0000\nCc: d@example.jp\n\nLF only\n",
};

std::string MboxOf(const std::vector<std::string>& messages)
{
    std::string mbox;
    for (const std::string& message : messages) {
        mbox += "From sender@example.jp Tue Feb  1 10:00:00 2022\n";
        std::istringstream lines(message);
        for (std::string line; std::getline(lines, line);)
            mbox += (line.rfind("From ", 0) == 0 ? ">" : "") + line + "\n";
        mbox += "\n";
    }
    return mbox;
}

}  // namespace

TEST_F(MailMboxTest, ThreeMessagesBecomeReadMailsWhoseFilesArriveWithTheCommit)
{
    std::ofstream(Upload(), std::ios::binary) << MboxOf({kThree[0], kThree[1], kThree[2]});
    HFolder* folder = GetMailFolder(AddMailFolder("old", "", 0));
    HValue name;
    EXPECT_EQ(Import(name.SetInt(static_cast<int32_t>(folder->GetID()))), 3);
    EXPECT_EQ(Unread(folder), 0);
    std::vector<HTarget*> mails = MailsOf(folder);
    ASSERT_EQ(mails.size(), 3u);
    // Oldest first: the mail without a date has the request time.
    EXPECT_EQ(GetElementCTime(mails[0]), 1643677200);
    EXPECT_EQ(GetElementCTime(mails[1]), 1643763600);
    EXPECT_EQ(GetElementCTime(mails[2]), system.now);
    EXPECT_EQ(mails[2]->GetProperty("TimeStamp")->GetTimeStamp(), system.now);
    EXPECT_STREQ(mails[0]->GetProperty("From")->GetText(), "山田 <yamada@example.jp>");
    EXPECT_STREQ(mails[0]->GetProperty("Subject")->GetText(), "first");
    EXPECT_STREQ(mails[0]->GetProperty("MessageId")->GetText(), "<1@example.jp>");
    EXPECT_STREQ(mails[1]->GetProperty("CcRaw")->GetText(), "d@example.jp");
    EXPECT_TRUE(mails[2]->GetProperty("Date")->IsEmpty());
    uint64_t total = 0;
    for (HTarget* mail : mails) {
        EXPECT_EQ(mail->GetProperty("Read")->GetInt(), 1);
        EXPECT_STREQ(mail->GetProperty("ElementType")->GetText(), "Mail");
        EXPECT_EQ(mail->GetProperty("MailAccountID")->GetInt(), 5);
        EXPECT_EQ(mail->GetProperty("RTime")->GetTimeStamp(), system.now);
        total += mail->GetProperty("Size")->GetDWord();
    }
    EXPECT_EQ(total, kThree[0].size() + kThree[1].size() + kThree[2].size());
    EXPECT_EQ(GetReceptSize(), total);
    EXPECT_EQ(Parameter("RefusedMails"), "");

    // Until the commit only the temporary texts and the upload exist.
    for (HTarget* mail : mails)
        EXPECT_FALSE(Exists(MailPath(mail->GetID())));
    EXPECT_EQ(FilesIn(MailFolder()).size(), 4u);  // three texts and the lock
    EXPECT_TRUE(Exists(Upload()));
    Commit();
    EXPECT_FALSE(Exists(Upload()));
    EXPECT_EQ(ReadAll(MailPath(mails[0]->GetID())), kThree[0]);
    EXPECT_EQ(ReadAll(MailPath(mails[1]->GetID())), kThree[2]);
    EXPECT_EQ(ReadAll(MailPath(mails[2]->GetID())), kThree[1]);
    EXPECT_EQ(FilesIn(MailFolder()).size(), 4u);
}

TEST_F(MailMboxTest, AFileWithoutMessagesFailsAndIsGone)
{
    for (const std::string& content : {std::string(), std::string("\n\n")}) {
        std::ofstream(Upload(), std::ios::binary) << content;
        EXPECT_EQ(Outcome([&] { Import(HValue()); }), 11131);
        EXPECT_FALSE(Exists(Upload()));
    }
    EXPECT_EQ(Outcome([&] { Import(HValue()); }), 11131);  // nothing uploaded
    HValue unknown;
    EXPECT_EQ(Import(unknown.SetString("no such folder")), 0);
    EXPECT_EQ(GetMailElementMap()->GetEntryCount(), 0);
}

TEST_F(MailMboxTest, AnImportDuringTheUsersReceiveFailsAtOnce)
{
    std::ofstream(Upload(), std::ios::binary) << MboxOf({kThree[0]});
    {
        HReceiveLock receiving = OpenReceiveLock("Personal", kOwner, 0);
        EXPECT_EQ(Outcome([&] { Import(HValue()); }), 11301);
        EXPECT_EQ(GetMailElementMap()->GetEntryCount(), 0);
        EXPECT_TRUE(Exists(Upload()));
    }
    EXPECT_EQ(Import(HValue()), 1);
}

// The limit is tested with each message's size before anything of it is
// written: what fits is kept, the rest named.
TEST_F(MailMboxTest, AnImportOverTheLimitKeepsWhatFitsAndNamesTheRefused)
{
    LimitOwnerTo(1);
    std::vector<std::string> messages;
    for (size_t size : {400000u, 400000u, 400000u, 100000u, 300000u, 200000u}) {
        const std::string head = "Subject: " + std::to_string(messages.size() + 1) + "\n\n";
        messages.push_back(head + std::string(size - head.size() - 1, 'a') + "\n");
    }
    std::ofstream(Upload(), std::ios::binary) << MboxOf(messages);
    EXPECT_EQ(Import(HValue()), 3);
    EXPECT_EQ(Parameter("RefusedMails"), "3,5,6");
    EXPECT_EQ(Parameter("UserLimit"), "1");
    EXPECT_EQ(GetReceptSize(), 900000u);
    EXPECT_EQ(FilesIn(MailFolder()).size(), 4u);  // three texts and the lock
    Commit();
    EXPECT_FALSE(Exists(Upload()));
    std::vector<std::string> subjects;
    for (HTarget* mail : MailsOf(GetMailInboxFolder()))
        subjects.push_back(mail->GetProperty("Subject")->GetText());
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string>{"1", "2", "4"}));
}

TEST_F(MailMboxTest, ARawMailOverTheLimitWritesNothing)
{
    LimitOwnerTo(1);
    SetReceptSize(1048576 - 10);
    Commit();
    const std::string raw = "Subject: eleven\r\n\r\n123456";
    EXPECT_EQ(Outcome([&] { ImportRawMail(kOwner, 0, GetMailInboxFolder(), raw.data(), raw.size()); }), 14706);
    EXPECT_EQ(Parameter("UserLimit"), "1");
    EXPECT_EQ(GetMailElementMap()->GetEntryCount(), 0);
    EXPECT_TRUE(FilesIn(MailFolder()).empty());
    EXPECT_TRUE(system.actions.actions.empty());
    EXPECT_EQ(GetReceptSize(), 1048576u - 10);
    const std::string fits = "S: t\r\n\r\n12";
    ASSERT_EQ(fits.size(), 10u);
    EXPECT_NE(ImportRawMail(0, 0, GetMailInboxFolder(), fits.data(), fits.size()), 0u);
    EXPECT_EQ(GetReceptSize(), 1048576u);  // up to the limit exactly
    EXPECT_EQ(Outcome([&] { ImportRawMail(kSecondUser, 0, GetMailInboxFolder(), fits.data(), fits.size()); }),
              10103);
}

// A failure after some messages leaves nothing of them behind, and keeps
// the upload for the next try.
TEST_F(MailMboxTest, AFailedImportRemovesItsTextsAndKeepsTheUpload)
{
    server.mailCount = 2;
    std::ofstream(Upload(), std::ios::binary) << MboxOf({kThree[0], kThree[1], kThree[2]});
    EXPECT_EQ(Outcome([&] { Import(HValue()); }), 14714);
    EXPECT_EQ(FilesIn(MailFolder()), (std::vector<std::string>{"receive"}));
    EXPECT_TRUE(Exists(Upload()));
    for (const std::string& action : system.actions.actions)
        EXPECT_EQ(action.find("remove"), std::string::npos) << action;
}

TEST_F(MailMboxTest, AnExportWritesTheReceivedMailsWhoseFilesExist)
{
    std::ofstream(Upload(), std::ios::binary) << MboxOf({kThree[0], kThree[1], kThree[2]});
    HFolder* inbox = GetMailInboxFolder();
    ASSERT_EQ(Import(HValue()), 3);
    AddMail(inbox, 1643700000, 10, true, "SentMail");
    Commit();
    unlink(MailPath(MailsOf(inbox)[3]->GetID()).c_str());  // kThree[1]'s file is lost
    static int released = 0;
    released = 0;
    GetMailStoreHooks().releaseStores = [] { ++released; };
    const std::string out = scratch / "out.mbox";
    FILE* file = fopen(out.c_str(), "wb");
    ExportFolderMbox(0, inbox, file);
    fclose(file);
    GetMailStoreHooks() = HMailStoreHooks();
    EXPECT_EQ(released, 1);

    const std::string expected = scratch / "expected.mbox";
    std::ofstream(expected, std::ios::binary) << MboxOf({kThree[0], kThree[2]});
    EXPECT_EQ(RunPythonReference("mbox_messages.py", "compare " + out + " " + expected + "\n"), "same 2\n");
    EXPECT_EQ(ReadAll(out).rfind("From yamada@example.jp ", 0), 0u);
    EXPECT_EQ(Outcome([&] { ExportFolderMbox(kSecondUser, inbox, file); }), 10103);
}

// Python's mailbox writes 1,000 messages with "From " lines in their
// bodies; ten times over we import the file and export the folder, and
// Python reads the same messages back each time.
TEST_F(MailMboxTest, TenRoundTripsOfAThousandMessagesLeavePythonsReadingUnchanged)
{
    const std::string original = scratch / "original.mbox";
    RunPythonReference("mbox_messages.py", "make " + original + " 1000\n");
    ASSERT_TRUE(Exists(original));
    std::string previous = ReadAll(original);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round imports what the round before exported.
        std::ofstream(Upload(), std::ios::binary) << previous;
        const uint32_t folder = AddMailFolder(("round " + std::to_string(round)).c_str(), "", 0);
        ASSERT_EQ(ImportInto(folder), 1000);
        Commit();
        const std::string exported = scratch / ("export" + std::to_string(round) + ".mbox");
        FILE* out = fopen(exported.c_str(), "wb");
        ExportFolderMbox(0, GetMailFolder(folder), out);
        fclose(out);
        EXPECT_EQ(RunPythonReference("mbox_messages.py", "compare " + original + " " + exported + "\n"), "same 1000\n");
        const std::string bytes = ReadAll(exported);
        if (round > 1) {
            EXPECT_EQ(bytes, previous);
        }
        previous = bytes;
    }
}
