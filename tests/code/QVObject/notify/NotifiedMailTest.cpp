// The what's-new list of mail against a model of its merge: the subscribed
// folders newest "MTime" first, the earlier folder on equal times ("Sent"
// always last), unread received mail only, at most the row count.
#include "QVObject/notify/HPersonalNotifiedMail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../mail/MailFolderFixture.h"
#include "QVObject/myfolder/FolderTree.h"
#include "TXTools/process/HException.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

using namespace mailtest;

// Runs the mail list over a real mailbox: a test fills folders with AddMail, may set the
// subscription and the row count, then reads the result through Listed. Lists are kept outside the
// fixture, so they are dropped both before and after each test.
class NotifiedMailTest : public MailFolderTest {
protected:
    // Each test's store is new, and may lie where the last one did.
    NotifiedMailTest() { HWhatsNewList::ForgetAll(); }
    // Runs before the base fixture is torn down, so the kept lists go while its members still
    // exist.
    ~NotifiedMailTest() override { HWhatsNewList::ForgetAll(); }
    HObject* TopPage()
    {
        return GetChildObject(system.GetObject("Personal"), "TopPage", IFACE_TARGET, "Object");
    }
    // The count is stored as text, which lets a test store an empty or a negative one.
    void SetMailRows(const char* rows) { TopPage()->SetProperty("MailRows", rows); }

    // Replaces the whole subscription. The order of the values matters, since it decides which
    // folder goes first on equal times.
    void Subscribe(const std::vector<HValue>& values)
    {
        HValues* set = GetSubscribeSetOf(GetPersonalMailObject());
        set->RemoveAll();
        for (const HValue& value : values)
            set->Add(value);
    }

    // The row count is set on each call and before the list is fetched. With -1 the top page's
    // count applies, and this also replaces a count left by an earlier call.
    std::vector<uint32_t> Listed(int32_t rows = -1)
    {
        HAlertLogic::SetNotifiedMailRows(rows);
        HPersonalNotifiedMail* list = HAlertLogic::GetNotifiedMail();
        std::vector<uint32_t> ids;
        for (HIterator* walk = list->GetIterator(); walk->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(walk->GetNext())->GetID());
        EXPECT_EQ(static_cast<int32_t>(ids.size()), list->GetCount());
        return ids;
    }
};

HValue Text(const char* text) { return HValue().SetString(text); }
// Folders added by a test are subscribed by id, the built-in ones by name through Text.
HValue Number(uint32_t id) { return HValue().SetInt(static_cast<int32_t>(id)); }

TEST_F(NotifiedMailTest, RowCountComesFromTheTopPageClampedToAHundred)
{
    struct Case {
        const char* stored;
        int32_t override;
        size_t expected;
    };
    // The missing count must be tried first, as nothing removes the property once a case has
    // stored it. Missing and empty both give 5, a negative count gives 0, 250 is cut to 100, and a
    // count set by the call, 3, wins over the stored 250.
    const Case cases[] = {
        {nullptr, -1, 5}, {"", -1, 5}, {"0", -1, 0}, {"-3", -1, 0}, {"250", -1, 100}, {"7", -1, 7}, {"250", 3, 3},
    };
    HFolder* inbox = GetMailInboxFolder();
    // More mails than the limit of 100, so a result of 100 shows the clamp and not the end of the
    // folder.
    for (int32_t t = 1; t <= 120; ++t)
        AddMail(inbox, 1000 + t);
    for (const Case& c : cases) {
        if (c.stored)
            SetMailRows(c.stored);
        EXPECT_EQ(Listed(c.override).size(), c.expected) << (c.stored ? c.stored : "(missing)") << " " << c.override;
        // The list is kept for its user: another user's turn makes it gather afresh.
        system.ActAs(kSecondUser);
        Listed();
        system.ActAs(kOwner);
    }
}

TEST_F(NotifiedMailTest, SentAfterInboxReadAndSentMailAndUnsubscribedFoldersLeftOut)
{
    HFolder* inbox = GetMailInboxFolder();
    HFolder* sent = GetMailSentFolder();
    const uint32_t other = AddMailFolder("other", "", 0);
    const uint32_t sentNewest = AddMail(sent, 2000);
    const uint32_t inSent = AddMail(sent, 1500);
    const uint32_t inInbox = AddMail(inbox, 1500);
    // The next three would all come before the mails at 1500 if they were listed: one is read, one
    // is of type "SentMail", one lies in a folder not subscribed. The mails in the sent folder do
    // show, so the type decides and not the folder.
    AddMail(inbox, 1800, 100, true);
    AddMail(inbox, 1900, 100, false, "SentMail");
    AddMail(GetMailFolder(other), 3000);
    // "sent" is subscribed first, yet at 1500 the inbox mail still goes ahead of the sent one.
    Subscribe({Text("sent"), Text("inbox")});
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{sentNewest, inInbox, inSent}));
}

TEST_F(NotifiedMailTest, AFolderSubscribedTwiceIsMergedOnce)
{
    HFolder* inbox = GetMailInboxFolder();
    const uint32_t newer = AddMail(inbox, 2000);
    const uint32_t older = AddMail(inbox, 1000);
    // Folder names match whatever their case, so both values mean the same folder. Merged twice,
    // it would list each mail twice.
    Subscribe({Text("inbox"), Text("INBOX")});
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{newer, older}));
}

TEST_F(NotifiedMailTest, AnotherUserNeverSeesTheFirstUsersMail)
{
    const uint32_t mine = AddMail(GetMailInboxFolder(), 1000);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{mine}));
    system.ActAs(kSecondUser);
    EXPECT_TRUE(Listed().empty());
    // Newer than the first user's mail, so it would lead his list if the two mailboxes were mixed.
    const uint32_t theirs = AddMail(GetMailInboxFolder(), 1100);
    system.ActAs(kOwner);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{mine}));
    system.ActAs(kSecondUser);
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{theirs}));
}

TEST_F(NotifiedMailTest, GuestGetsAnEmptyListAndNextPastTheEndThrows)
{
    // The owner has a mail to show, so the guest's empty list is not due to an empty store.
    AddMail(GetMailInboxFolder(), 1000);
    system.ActAs(0);
    HPersonalNotifiedMail* list = HAlertLogic::GetNotifiedMail();
    EXPECT_EQ(list->GetCount(), 0);
    HIterator* walk = list->GetIterator();
    EXPECT_FALSE(walk->HasNext());
    EXPECT_THROW(walk->GetNext(), HInvalidArgumentException);
}

// The read mails, at 100 to 1099, are all newer than the unread one at 10. Skipping a read mail
// uses up a round too, so the thousand rounds are spent before the unread mail is reached, though
// no row is filled yet.
TEST_F(NotifiedMailTest, MergeStopsAfterAThousandRounds)
{
    HFolder* inbox = GetMailInboxFolder();
    AddMail(inbox, 10);
    for (int32_t t = 0; t < 1000; ++t)
        AddMail(inbox, 100 + t, 100, true);
    EXPECT_TRUE(Listed().empty());
}

// Random folders, times (ties across folders), read marks, types and
// subscription orders against the model.
TEST_F(NotifiedMailTest, RandomMailboxesMatchTheModel)
{
    // A fixed seed, so that a failing run can be repeated.
    std::mt19937 random(20261220);
    for (int run = 0; run < 40; ++run) {
        // A user of its own for each run, 100 to 139, so mail from earlier runs does not count and
        // no list kept for the last user is reused.
        const uint32_t user = 100 + static_cast<uint32_t>(run);
        system.ActAs(user);
        const uint32_t folderA = AddMailFolder("a", "", 0);
        const uint32_t folderB = AddMailFolder("b", "", 0);
        std::vector<HFolder*> folders = {GetMailInboxFolder(), GetMailSentFolder(), GetMailUnsentFolder(),
                                         GetMailFolder(folderA), GetMailFolder(folderB)};
        // Runs parallel to folders: the same index means the same folder in both, and index 1 is
        // the sent folder.
        std::vector<HValue> keys = {Text("Inbox"), Text("SENT"), Text("unsent"), Number(folderA), Number(folderB)};
        std::vector<size_t> order = {0, 1, 2, 3, 4};
        std::shuffle(order.begin(), order.end(), random);
        const size_t subscribedCount = 1 + random() % 5;
        std::vector<HValue> subscription;
        // The subscribed folders in the order that settles ties, with the sent folder moved to the
        // end. A subscription of 3, 1, 0 gives 3, 0, 1.
        std::vector<size_t> sourceOrder;
        for (size_t i = 0; i < subscribedCount; ++i) {
            subscription.push_back(keys[order[i]]);
            if (order[i] != 1)
                sourceOrder.push_back(order[i]);
        }
        // Looks only at the subscribed front part of order, since the rest was shuffled but not
        // subscribed.
        if (std::find(order.begin(), order.begin() + subscribedCount, 1) != order.begin() + subscribedCount)
            sourceOrder.push_back(1);
        Subscribe(subscription);

        // (mtime, source rank, id) of every mail the list may show.
        std::vector<std::tuple<int32_t, size_t, uint32_t, bool>> model;
        for (size_t f = 0; f < folders.size(); ++f) {
            // Thirty different times, 1000 to 1087 in steps of 3, of which a folder uses at most
            // 11. No two mails of one folder share a time, but mails of different folders may.
            std::vector<int32_t> times(30);
            for (size_t i = 0; i < times.size(); ++i)
                times[i] = 1000 + static_cast<int32_t>(i) * 3;
            std::shuffle(times.begin(), times.end(), random);
            const size_t mails = random() % 12;
            for (size_t i = 0; i < mails; ++i) {
                const bool read = random() % 3 == 0;
                const bool sentMail = random() % 4 == 0;
                const uint32_t id = AddMail(folders[f], times[i], 100, read, sentMail ? "SentMail" : "Mail");
                // A folder that is not subscribed gets its mail in the store but none in the
                // model. Read and sent mail is kept in the model with its last field false.
                const auto rank = std::find(sourceOrder.begin(), sourceOrder.end(), f);
                if (rank != sourceOrder.end())
                    model.emplace_back(times[i], rank - sourceOrder.begin(), id, !read && !sentMail);
            }
        }
        // Newest first, then the lower rank: at 1030, rank 0 goes before rank 2. Time and rank
        // together never repeat, so the sort leaves no order open.
        std::sort(model.begin(), model.end(), [](const auto& a, const auto& b) {
            return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
        });
        const int32_t rows = static_cast<int32_t>(random() % 8);
        std::vector<uint32_t> expected;
        // Mail that is not shown takes up no row. A run has at most 55 mails, so the limit of a
        // thousand rounds plays no part here.
        for (const auto& [mtime, rank, id, shown] : model)
            if (shown && static_cast<int32_t>(expected.size()) < rows)
                expected.push_back(id);
        EXPECT_EQ(Listed(rows), expected) << "run " << run;
    }
}

} // namespace
