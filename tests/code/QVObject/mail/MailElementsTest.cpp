// Mail elements: moves and their counters and flags, Trash and its clean-up,
// deletion for good with its log records, files and size counters, the
// time-boxed bulk delete, and random sequences against a plain model of
// which mail lies where.
#include "QVObject/mail/MailElements.h"

#include <map>
#include <random>

#include "MailFolderFixture.h"
#include "QVObject/mail/MailSizes.h"
#include "TXTools/process/HException.h"
#include "objects/model/HValues.h"

using namespace mailtest;

namespace {

// Turns the outcome of a call into a number: the code of a thrown HToolsException, or 0 if the
// call returns. Exceptions of other types are not caught here and fail the test by themselves.
int Code(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HToolsException& e) {
        return e.GetCode();
    }
    return 0;
}

// Tests move system.now forward and compare it with this stamp, which tells them whether the step
// in between touched the folder.
int32_t Version(HFolder* folder)
{
    return folder->GetProperty("Version")->GetTimeStamp();
}

} // namespace

TEST_F(MailFolderTest, MovingToTheSameFolderIsFalseAndStampsNothing)
{
    HFolder* inbox = GetMailInboxFolder();
    const uint32_t id = AddMail(inbox, 1600000000);
    // The clock must move first: a stamp left by AddMail could otherwise equal system.now, and the
    // check below could not tell it from one made by the move.
    system.now += 50;
    EXPECT_FALSE(MoveMailElement(GetMailElement(id), inbox));
    EXPECT_NE(Version(inbox), system.now);
}

TEST_F(MailFolderTest, AnUnreadMailMovedCarriesItsUnreadCount)
{
    HFolder* inbox = GetMailInboxFolder();
    const uint32_t work = AddMailFolder("work", "", 0);
    const uint32_t id = AddMail(inbox, 1600000000);
    // A second mail, added as read, makes the Inbox hold two mails with one unread, so a counter
    // that counted mails instead of unread ones would show 2.
    AddMail(inbox, 1600000001, 10, true);
    EXPECT_EQ(Unread(inbox), 1);
    system.now += 50;
    EXPECT_TRUE(MoveMailElement(GetMailElement(id), GetMailFolder(work)));
    EXPECT_EQ(Unread(inbox), 0);
    EXPECT_EQ(Unread(GetMailFolder(work)), 1);
    EXPECT_EQ(GetMailElementFolderId(id), work);
    // Both ends of a move are stamped, the folder that lost the mail as well as the one that got
    // it.
    EXPECT_EQ(Version(inbox), system.now);
    EXPECT_EQ(Version(GetMailFolder(work)), system.now);
    MarkMailRead(id);
    EXPECT_EQ(Unread(GetMailFolder(work)), 0);
    EXPECT_TRUE(IsMailRead(GetMailElement(id)));
}

TEST_F(MailFolderTest, AFlaggedMailThroughTrashStandsFlaggedInItsNewFolder)
{
    HFolder* inbox = GetMailInboxFolder();
    const uint32_t work = AddMailFolder("work", "", 0);
    const uint32_t id = AddMail(inbox, 1600000000);
    ASSERT_TRUE(SetMailFlag(id, true));
    EXPECT_EQ(GetMailFolderFlagged(inbox)->GetEntryCount(), 1);
    // The flagged entry travels with the mail, so the Inbox goes from 1 to 0 and Trash from 0 to
    // 1, while "FID" on the mail keeps the id of the folder it left.
    ASSERT_TRUE(MoveMailElement(GetMailElement(id), GetMailTrashFolder()));
    EXPECT_EQ(GetMailFolderFlagged(inbox)->GetEntryCount(), 0);
    EXPECT_EQ(GetMailFolderFlagged(GetMailTrashFolder())->GetEntryCount(), 1);
    EXPECT_EQ(GetMailElement(id)->GetProperty("FID")->GetDWord(), inbox->GetID());
    // Leaving Trash has to undo what entering it set up: the entry in GetMailTrashDeletes() goes
    // and "DTime" is emptied, while the flag follows the mail into "work".
    ASSERT_TRUE(MoveMailElement(GetMailElement(id), GetMailFolder(work)));
    EXPECT_EQ(GetMailFolderFlagged(GetMailTrashFolder())->GetEntryCount(), 0);
    EXPECT_EQ(GetMailFolderFlagged(GetMailFolder(work))->GetEntryCount(), 1);
    EXPECT_EQ(GetMailTrashDeletes()->GetEntryCount(), 0);
    EXPECT_TRUE(GetMailElement(id)->GetProperty("DTime")->IsEmpty());
    ASSERT_TRUE(SetMailFlag(id, false));
    EXPECT_EQ(GetMailFolderFlagged(GetMailFolder(work))->GetEntryCount(), 0);
    EXPECT_TRUE(SetMailFlag(id, false)) << "not flagged any more: nothing to do";
    // An unknown id gives false, unlike the call above, where the mail exists and already is in
    // the wanted state.
    EXPECT_FALSE(SetMailFlag(4711, true));
}

// A delete asks that the mail be gone, so an id that no mail has counts as success through both
// entry points, and no record is written for it.
TEST_F(MailFolderTest, DeletingAnUnknownMailSucceedsAndLogsNothing)
{
    EXPECT_TRUE(DeleteMail(4711, false));
    EXPECT_TRUE(DeleteMailElement(GetMailElementMap(), 4711));
    EXPECT_TRUE(records().empty());
}

TEST_F(MailFolderTest, WithoutTrashADeleteIsForGoodLoggedWithItsFilesAndCounter)
{
    UseTrash(false);
    HFolder* inbox = GetMailInboxFolder();
    const uint32_t id = AddMail(inbox, 1600000000, 700, false, "Mail", "hello");
    // AddMail leaves the size counters alone, so the test books the 700 itself. The first flag
    // selects the received counter, which the delete must bring back from 700 to 0.
    AdjustMailSize(true, false, false, false, 700);
    ASSERT_TRUE(DeleteMail(id, false));
    EXPECT_EQ(FindMailElement(id), nullptr);
    EXPECT_EQ(Unread(inbox), 0);
    EXPECT_EQ(GetReceptSize(), 0u);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0].module, "Mail");
    EXPECT_EQ(records()[0].subModule, "");
    EXPECT_EQ(records()[0].eventClass, "Delete");
    EXPECT_EQ(records()[0].detail, "DeleteMail");
    // rfind with start position 0 can match just at the beginning, so this is a "starts with"
    // test. What follows "(<RecvDate>)" is left open.
    EXPECT_EQ(records()[0].text.rfind("(<EID>)" + std::to_string(id) + "(<Subject>)hello(<RecvDate>)", 0), 0u)
        << records()[0].text;
    // A received mail's file is named by the mail's own id, below the owner's directory.
    const std::string file = system.files + "/Personal/" + std::to_string(kOwner) + "/" + std::to_string(id);
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + file}));
}

TEST_F(MailFolderTest, WithTrashADeleteMovesToTrashAndAgainDeletes)
{
    HFolder* inbox = GetMailInboxFolder();
    const uint32_t id = AddMail(inbox, 1600000000);
    ASSERT_TRUE(DeleteMail(id, false));
    EXPECT_TRUE(IsMailElementInTrash(GetMailElement(id)));
    EXPECT_EQ(Unread(GetMailTrashFolder()), 1);
    // The same call now finds the mail in Trash and therefore deletes it for good, which the
    // second record shows as "DeleteMail" after "MoveToTrash".
    ASSERT_TRUE(DeleteMail(id, false));
    EXPECT_EQ(FindMailElement(id), nullptr);
    EXPECT_EQ(Unread(GetMailTrashFolder()), 0);
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0].detail, "MoveToTrash");
    EXPECT_EQ(records()[1].detail, "DeleteMail");
    EXPECT_TRUE(system.actions.actions.size() == 1) << "the file goes only with the mail";
}

TEST_F(MailFolderTest, ASpamDeleteOutsideTrashWithoutSpamFolderFailsAndChangesNothing)
{
    // Without the trash a new personal spam filter has no folder.
    UseTrash(false);
    const uint32_t id = AddMail(GetMailInboxFolder(), 1600000000);
    // The refusal is an exception, not a false result. It has to come before the first change, as
    // the mail still lies in the Inbox and the log is empty afterwards.
    EXPECT_EQ(Code([&] { DeleteMail(id, true); }), 501);
    EXPECT_EQ(GetMailElementFolderId(id), GetMailInboxFolder()->GetID());
    EXPECT_TRUE(records().empty());
}

TEST_F(MailFolderTest, SentMailAndDraftDeletesTakeTheirOwnFiles)
{
    UseTrash(false);
    HFolder* sent = GetMailSentFolder();
    const uint32_t mailID = AddMail(sent, 1600000000, 300, true, "SentMail");
    HTarget* mail = GetMailElement(mailID);
    // A sent mail holds its attachments as entries of its "Files" list, and each file on disk
    // carries the id of its entry. The removal expected below therefore names fileID, not mailID.
    HObject* files = store.CreateObject("List");
    mail->SetObject("Files", files);
    HPersist* file = store.CreateObject("Object");
    dynamic_cast<HContainerList*>(files)->AddTail(file);
    const uint32_t draftID = AddMail(GetMailUnsentFolder(), 1600000001, 50, true, "Note");
    HObject* ids = store.CreateObject("Items");
    // A draft refers to its files by id instead. Of the two ids below, 9001 is removed and 12 is
    // passed over without failing the delete.
    GetMailElement(draftID)->SetObject("FileIDs", ids);
    HValue v;
    dynamic_cast<HValues*>(ids)->Add(v.SetInt(9001));
    dynamic_cast<HValues*>(ids)->Add(v.SetInt(12));  // not in the hidden folder
    // The second flag books into the sent counter and the third into the note counter, so each
    // delete must lower its own: 300 to 0 and 50 to 0.
    AdjustMailSize(false, true, false, false, 300);
    AdjustMailSize(false, false, true, false, 50);
    const uint32_t fileID = file->GetID();  // the deletion frees the entry
    ASSERT_TRUE(DeleteMail(mailID, false));
    ASSERT_TRUE(DeleteMail(draftID, false));
    const std::string base = system.files + "/Personal/" + std::to_string(kOwner) + "/";
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + base + std::to_string(fileID)}));
    EXPECT_EQ(services.removedFiles, (std::vector<uint32_t>{9001}));
    EXPECT_EQ(GetSentSize(), 0u);
    EXPECT_EQ(GetNoteSize(), 0u);
}

TEST_F(MailFolderTest, ABulkDeleteThatMeetsItsDeadlineKeepsTheRestOfTheList)
{
    UseTrash(false);
    SetNow(1700000000);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(AddMail(GetMailInboxFolder(), 1600000000 + i));
    // The ids are worked off from the front, so what must remain after 303 deletions is the tail
    // from index 303 on, 697 ids in their old order.
    const std::vector<uint32_t> rest(ids.begin() + 303, ids.end());
    // The clock passes the deadline at the third commit (after 303 mails).
    services.onCommit = [&] {
        // The callback runs inside the bulk delete, at its commits. Moving the clock one second
        // past the limit there makes the next look at the deadline fail at a known place.
        if (services.commits == 3)
            SetNow(1700000000 + HRemovalDeadline::kSeconds + 1);
    };
    bool timedOut = false;
    // Running out of time is no failure: the result is true, timedOut is set, and ids is cut down
    // to the mails not yet deleted, so a caller can pass the same list again.
    ASSERT_TRUE(DeleteMailElements(ids, &timedOut, false));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(ids, rest);
    EXPECT_EQ(Count(GetMailInboxFolder()), 697);
    EXPECT_EQ(records().size(), 303u);
    std::vector<uint32_t> none;
    // An empty list gives false, whereas closed stores raise error 101 below.
    EXPECT_FALSE(DeleteMailElements(none, &timedOut, false));
    services.storesOpen = false;
    EXPECT_EQ(Code([&] { DeleteMailElements(ids, &timedOut, false); }), 101);
}

TEST_F(MailFolderTest, TrashIsCleanedOnceIn300SecondsAndAtMostTheHundredOldest)
{
    std::vector<uint32_t> ids;
    const int32_t start = system.now;
    for (int i = 0; i < 150; ++i) {
        ids.push_back(AddMail(GetMailInboxFolder(), 1600000000 + i));
        // Distinct times give the mails an unambiguous order by age, without which "the hundred
        // oldest" could not be checked by index.
        system.now = start + i;  // each an own DTime, oldest first
        MoveMailToTrash(ids.back());
    }
    ids.push_back(AddMail(GetMailInboxFolder(), 1600001000));
    // The last of the 150 went to Trash at start + 149, so by now even that one has been there for
    // five days and 51 seconds, while the mail moved next has an age of 0.
    system.now = start + 5 * 86400 + 200;
    MoveMailToTrash(ids.back());  // young: stays
    ASSERT_TRUE(CleanMailTrash());
    // One run takes at most 100: of 151 mails, 50 old ones and the young one are left.
    EXPECT_EQ(Count(GetMailTrashFolder()), 51);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(FindMailElement(ids[i]), nullptr) << i;
    // Exactly 300 seconds after the last run is still too early. The call returns true all the
    // same, so its result does not tell whether a clean-up took place. At 301 seconds the
    // remaining 50 old mails go.
    system.now += 300;
    ASSERT_TRUE(CleanMailTrash());
    EXPECT_EQ(Count(GetMailTrashFolder()), 51) << "within 300 seconds of the last run";
    system.now += 1;
    ASSERT_TRUE(CleanMailTrash());
    EXPECT_EQ(Count(GetMailTrashFolder()), 1);
}

TEST_F(MailFolderTest, TheElementCountLimitRefusesTheNextMail)
{
    // The object is not passed to anything; that it exists is enough to put its limit of 2 in
    // force for the calls below.
    struct Small : MailTestServer {
        int32_t GetMailCountLimit() override { return 2; }
    } small;
    AddMail(GetMailInboxFolder(), 1600000000);
    AddMail(GetMailInboxFolder(), 1600000001);
    // With two mails stored the limit is reached, and the third is refused without leaving an
    // element behind in the map.
    EXPECT_EQ(Code([&] { AddMail(GetMailInboxFolder(), 1600000002); }), 14714);
    EXPECT_EQ(GetMailElementMap()->GetEntryCount(), 2);
}

TEST_F(MailFolderTest, StrippingASentMailDropsItsFileSizesAndFiles)
{
    const uint32_t id = AddMail(GetMailSentFolder(), 1600000000, 1000, true, "SentMail");
    AdjustMailSize(false, true, false, false, 1000);
    HTarget* mail = GetMailElement(id);
    HObject* files = store.CreateObject("List");
    mail->SetObject("Files", files);
    HValue v;
    std::vector<uint32_t> fileIDs;
    // The files add up to 900 of the mail's 1000, so 100 must remain both in "Size" and in the
    // sent counter. The file of size 0 checks that no removal is queued for it: the expected
    // actions name the first and third file.
    for (int32_t size : {600, 0, 300}) {
        HPersist* file = store.CreateObject("Object");
        file->SetProperty("Size", v.SetInt(size));
        dynamic_cast<HContainerList*>(files)->AddTail(file);
        fileIDs.push_back(file->GetID());
    }
    ASSERT_TRUE(StripMailAttachments(id));
    EXPECT_EQ(GetMailElement(id)->GetProperty("Size")->GetInt(), 100);
    EXPECT_EQ(GetSentSize(), 100u);
    const std::string base = system.files + "/Personal/" + std::to_string(kOwner) + "/";
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + base + std::to_string(fileIDs[0]),
                                                                "remove " + base + std::to_string(fileIDs[2])}));
    EXPECT_FALSE(StripMailAttachments(4711));
}

// Random moves, trash moves, restores and deletes, each checked against a
// model of where every mail is, the unread counts and the received counter.
TEST_F(MailFolderTest, RandomSequencesAgreeWithAModelOfFoldersAndCounters)
{
    // The fixed seed repeats the same sequence on each run, so a failure at a given step can be
    // reproduced.
    std::mt19937 random(20261219);
    std::vector<uint32_t> folders{GetMailInboxFolder()->GetID(), GetMailTrashFolder()->GetID()};
    for (const char* name : {"a", "b", "c"})
        folders.push_back(AddMailFolder(name, "", 0));
    const uint32_t trash = folders[1];
    struct Mail {
        uint32_t folder;
        bool read;
        uint32_t size;
    };
    std::map<uint32_t, Mail> model;
    uint64_t received = 0;
    for (int step = 0; step < 600; ++step) {
        // 0 adds a mail, 1 moves one, 2 deletes, 3 marks as read and 4 sets or clears the flag.
        // While the model is empty, each step tries to add.
        const int action = static_cast<int>(random() % 5);
        if (action == 0 || model.empty()) {
            const uint32_t folder = folders[random() % folders.size()];
            if (folder == trash)
                continue;
            const uint32_t size = random() % 5000;
            const bool read = random() % 2;
            const uint32_t id = AddMail(GetMailFolder(folder), 1600000000 + step, size, read);
            AdjustMailSize(true, false, false, false, size);
            model[id] = {folder, read, size};
            received += size;
            // An add skips the checks below; its effect on the counters is seen at the next step
            // that acts on a mail.
            continue;
        }
        auto it = model.begin();
        std::advance(it, random() % model.size());
        const uint32_t id = it->first;
        Mail& mail = it->second;
        if (action == 1) {
            const uint32_t folder = folders[random() % folders.size()];
            // The result is ignored because the target may be the folder the mail is in, where the
            // move gives false. The model is right in both cases.
            MoveMailElement(GetMailElement(id), GetMailFolder(folder));
            mail.folder = folder;
        } else if (action == 2) {
            ASSERT_TRUE(DeleteMail(id, false));
            if (mail.folder == trash) {
                // The size must be read before erase, which ends the life of the entry that mail
                // refers to. Just this second delete lowers the counter: a mail in Trash still
                // counts as received.
                received -= mail.size;
                model.erase(it);
            } else {
                mail.folder = trash;
            }
        } else if (action == 3) {
            MarkMailRead(id);
            mail.read = true;
        } else {
            // The model does not follow flags. They are set here to show that they leave the
            // counts alone.
            SetMailFlag(id, random() % 2);
        }
        // All folders are recounted, not just the ones a step touched, so a counter changed in the
        // wrong folder shows up at the step that did it.
        for (uint32_t folder : folders) {
            int32_t count = 0, unread = 0;
            for (const auto& [mailID, m] : model) {
                count += m.folder == folder;
                unread += m.folder == folder && !m.read;
            }
            SCOPED_TRACE("step " + std::to_string(step) + " folder " + std::to_string(folder));
            ASSERT_EQ(Count(GetMailFolder(folder)), count);
            ASSERT_EQ(GetMailFolderWhatsNew(GetMailFolder(folder))->GetEntryCount(), count);
            ASSERT_EQ(Unread(GetMailFolder(folder)), unread);
        }
        // A mail may reach Trash by a move or by a delete; in both cases it must have one entry
        // here, and lose it when it leaves.
        ASSERT_EQ(GetMailTrashDeletes()->GetEntryCount(),
                  static_cast<int32_t>(std::count_if(model.begin(), model.end(),
                                                     [&](const auto& e) { return e.second.folder == trash; })));
        ASSERT_EQ(GetMailElementMap()->GetEntryCount(), static_cast<int32_t>(model.size()));
        ASSERT_EQ(GetReceptSize(), received);
    }
}

// The personal store holds the personal folders' elements too: their ids
// are no mails, and nothing mail does may move or delete them.
TEST_F(MailFolderTest, AnElementOfThePersonalFoldersIsNoMail)
{
    // The map is hung into the "Personal" object of the store before the memo is created in it, so
    // the memo has a valid id there without being a mail.
    HTimeStampMap* cabinet = dynamic_cast<HTimeStampMap*>(store.CreateObject("MyFolderMap"));
    system.GetObject("Personal")->SetObject("CabinetElements", cabinet);
    HTarget* memo = CreateMyFolderElement(cabinet, "Memo", 1600000000, 1600000000);
    const uint32_t id = memo->GetID();
    EXPECT_EQ(FindMailElement(id), nullptr);
    // A foreign id is an error for a move but a success for a delete, just as with an id that does
    // not exist. Both must leave the memo in its map.
    EXPECT_EQ(Code([&] { MoveMailElements({id}, GetMailTrashFolder()->GetID()); }), 501);
    EXPECT_TRUE(DeleteMail(id, false));
    EXPECT_EQ(cabinet->GetEntryCount(), 1);
    EXPECT_EQ(Count(GetMailTrashFolder()), 0);
    EXPECT_TRUE(records().empty());
}
