// Mail size accounting: the counters and their migration from the 32-bit
// form, the recount, the display texts, the limits with the server's cap,
// the quota test with the bytes being added, the per-user limit and its CSV
// import, and the size index of a folder.
#include "QVObject/mail/MailSizes.h"

#include <fstream>
#include <map>
#include <random>

#include "MailFolderFixture.h"
#include "QVObject/mail/MailSettings.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HCollection.h"
#include "objects/btree/HDWordItem.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HMap.h"

using namespace mailtest;

namespace {

class MailSizesTest : public MailFolderTest {
protected:
    // The users go into the store that the base fixture has already set up, since a base class is
    // constructed first.
    MailSizesTest() { AddStoredUsers(store, {kOwner, kSecondUser}); }

    HObject* Mail() { return GetPersonalMailObject(); }
    HObject* User(uint32_t id) { return InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"))->GetByID(id); }
    void SetInt(HObject* object, const char* name, int32_t value)
    {
        HValue v;
        object->SetProperty(name, v.SetInt(value));
    }
    // Read as unsigned, because a low part may lie above the signed range, such as 3221225472.
    uint32_t Part(const char* name) { return Mail()->GetProperty(name)->GetDWord(); }
    // The sizes of the folder's size index in its ascending order.
    std::vector<uint32_t> IndexedSizes(HObject* index)
    {
        // The index comes as a plain object and is walked directly as a tree with 32-bit keys. It
        // has to be one that MailSizes built, as the result of the cast is not checked.
        auto* tree = dynamic_cast<HBTreeBase<HDWordItem>*>(index);
        std::vector<uint32_t> sizes;
        HBTreeFlagsScope<HDWordItem> flags(tree);
        // The walk must run forwards, because the expected lists are written in ascending order.
        tree->SetReverse(0);
        tree->SetCanIterate(1);
        tree->StartIteration();
        while (tree->HasNextEntry()) {
            HValue key;
            // Takes the size from the key and not from the mail, so the test sees what the index
            // holds even where the two differ.
            tree->NextEntry()->GetKeyValue(key);
            sizes.push_back(key.GetDWord());
        }
        return sizes;
    }
};

}  // namespace

TEST_F(MailSizesTest, AnOlderCounterMovesToTheSixtyFourBitFormWhenRead)
{
    SetInt(Mail(), "ReceptSize", 5000);
    EXPECT_EQ(GetReceptSize(), 5000u);
    EXPECT_EQ(Part("_ReceptSizeLowPart"), 5000u);
    // A missing property also reads as 0, so the check for emptiness is what proves that the high
    // part was written.
    EXPECT_FALSE(Mail()->GetProperty("_ReceptSizeHighPart")->IsEmpty());
    EXPECT_EQ(Part("_ReceptSizeHighPart"), 0u);
    // From now on the parts count, not the older value.
    SetInt(Mail(), "ReceptSize", 1);
    // If the older value still counted, this would give 1.
    EXPECT_EQ(GetReceptSize(), 5000u);
}

TEST_F(MailSizesTest, EveryWriteStoresBothPartsAndTheOlderValue)
{
    struct Case {
        uint64_t value;
        // The value is split at 32 bits, and the older property is held at its signed maximum. For
        // 5 * 2^32 + 17 the low part is 17, the high part 5 and the older value 0x7FFFFFFF.
        uint32_t low, high, older;
    } cases[] = {
        {0, 0, 0, 0},
        {0x7FFFFFFE, 0x7FFFFFFE, 0, 0x7FFFFFFE},
        {0x7FFFFFFF, 0x7FFFFFFF, 0, 0x7FFFFFFF},
        {3221225472u, 3221225472u, 0, 0x7FFFFFFF},
        {(uint64_t{5} << 32) + 17, 17, 5, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetSentSize(c.value);
        EXPECT_EQ(Part("_SentSizeLowPart"), c.low);
        EXPECT_EQ(Part("_SentSizeHighPart"), c.high);
        EXPECT_EQ(Part("SentSize"), c.older);
        EXPECT_EQ(GetSentSize(), c.value);
    }
}

TEST_F(MailSizesTest, AdjustingSubtractsToZeroAndTheTotalSaturates)
{
    // The flags choose received, sent or note, and the fourth one subtracts. Taking 700 from 500
    // stops at 0 and does not wrap round to a huge number.
    AdjustMailSize(false, false, true, false, 500);
    AdjustMailSize(false, false, true, true, 700);
    EXPECT_EQ(GetNoteSize(), 0u);
    // The first flag set takes the change.
    AdjustMailSize(false, true, true, false, 40);
    EXPECT_EQ(GetSentSize(), 40u);
    EXPECT_EQ(GetNoteSize(), 0u);
    // With the 40 sent bytes the true sum lies 30 above the 64-bit maximum. Wrapped round it would
    // be 29, and a full mailbox would look almost empty.
    SetReceptSize(UINT64_MAX - 10);
    EXPECT_EQ(GetTotalMailSize(), UINT64_MAX);
    SetReceptSize(100);
    EXPECT_EQ(GetTotalMailSize(), 140u);
}

TEST_F(MailSizesTest, ACounterPastTheOlderFormNeedsARecountUntilOneIsMade)
{
    EXPECT_FALSE(NeedsMailSizeNormalize());
    // 3 * 2^30 is 3221225472, more than the older signed form can hold.
    SetReceptSize(uint64_t{3} << 30);
    EXPECT_TRUE(NeedsMailSizeNormalize());
    ASSERT_TRUE(NormalizeMailSizes());
    // There are no mails in the store, so the recount replaces the counter with 0.
    EXPECT_EQ(GetReceptSize(), 0u);
    EXPECT_EQ(Mail()->GetProperty("_NormalizeTotalSize")->GetInt(), 1);
    // The same size as before no longer asks for a recount, because the mark left by the first one
    // is found.
    SetReceptSize(uint64_t{3} << 30);
    EXPECT_FALSE(NeedsMailSizeNormalize());
}

TEST_F(MailSizesTest, AnOlderValueAtItsMaximumNeedsARecount)
{
    // The maximum is also what a larger size is cut down to, so the true size cannot be told from
    // it.
    SetInt(Mail(), "NoteSize", 0x7FFFFFFF);
    EXPECT_TRUE(NeedsMailSizeNormalize());
}

TEST_F(MailSizesTest, TotalTexts)
{
    // KB and MB are rounded up to whole numbers: 1025 bytes are 2KB, and one byte below 1MB still
    // reads 1024KB. From 1GB on the text has two decimals and no longer jumps to the next whole
    // number.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0byte"},           {1023, "1023byte"},     {1024, "1KB"},         {1025, "2KB"},
        {1048575, "1024KB"},    {1048576, "1MB"},       {1048577, "2MB"},      {1073741823, "1024MB"},
        {1073741824, "1.00GB"}, {uint64_t{5} << 30, "5.00GB"}, {1610612736, "1.50GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatTotalMailSize(bytes), text) << bytes;
}

TEST_F(MailSizesTest, EffectiveLimitsWithTheServersCap)
{
    struct Case {
        int32_t capMB;
        const char* send;  // nullptr: unset
        const char* receive;
        // The cap is given in MB and the limits in KB, so a cap of 10 becomes 10240. A result of 0
        // means no limit, which is why a cap has to replace it and cannot be compared with it as
        // the smaller number.
        int64_t sendKB, receiveKB;
    } cases[] = {
        {0, nullptr, nullptr, 512, 1024},
        {10, nullptr, nullptr, 512, 1024},   // the defaults lie below the cap
        {1, nullptr, nullptr, 512, 1024},    // and never above the smallest one
        {10, "0", "0", 10240, 10240},         // no limit becomes the cap
        {10, "20000", "300", 10240, 300},     // the smaller one holds
        {0, "0", "2048", 0, 2048},
        {2097151, "0", "99999999", 0, 99999999},  // a cap out of range is none
        {2097150, "0", "0", int64_t{2097150} * 1024, int64_t{2097150} * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capMB);
        server.maxMailMB = c.capMB;
        HObject* config = GetMailConfigObject();
        // The cases share one settings object. An unset limit takes the default while a stored 0
        // means none, so the property has to be removed and not zeroed.
        config->RemoveProperty("SendLimit");
        config->RemoveProperty("ReceiveLimit");
        if (c.send)
            SetInt(config, "SendLimit", std::stoi(c.send));
        if (c.receive)
            SetInt(config, "ReceiveLimit", std::stoi(c.receive));
        // Neither result can be -1, so a value that was not filled in shows up.
        int64_t send = -1, receive = -1;
        GetMailSizeLimits(&send, &receive);
        EXPECT_EQ(send, c.sendKB);
        EXPECT_EQ(receive, c.receiveKB);
        // The caller may want just one limit, so either pointer may be null.
        GetMailSizeLimits(nullptr, &receive);
        GetMailSizeLimits(&send, nullptr);
    }
}

TEST_F(MailSizesTest, LimitTextsReplaceOrAddTheNamedValues)
{
    // Limits are rounded down, unlike the totals above: 1500KB reads 1MB, and 1023KB stays in KB.
    // The last text is Japanese for "unlimited" and stands for 0.
    const std::pair<int32_t, const char*> cases[] = {
        {2048, "2MB"}, {1500, "1MB"}, {1024, "1MB"}, {1023, "1023KB"}, {0, "無制限"}};
    for (const auto& [kb, text] : cases) {
        SetInt(GetMailConfigObject(), "SendLimit", kb);
        SetInt(GetMailConfigObject(), "ReceiveLimit", 512);
        HProperties params;
        // "SendLimit" is already there and must be replaced, while "ReceiveLimit" is missing and
        // must be added.
        params.Add("SendLimit")->GetValue().SetString("old");
        SetMailLimitTexts(params);
        EXPECT_EQ(std::string(params.Find("SendLimit")->GetValue().GetString()), text) << kb;
        ASSERT_NE(params.Find("ReceiveLimit"), nullptr);
        EXPECT_EQ(std::string(params.Find("ReceiveLimit")->GetValue().GetString()), "512KB");
    }
}

TEST_F(MailSizesTest, SystemLimitsAreStoredByKindWithinTheCap)
{
    system.ActAs(kAdministrator);
    server.maxMailMB = 1;
    HObject* config = GetMailConfigObject();
    // The kind is matched without regard to case: "RECV", "Recv" and "send" all find their limit.
    SetMailLimit("RECV", 1000);
    // A negative limit is stored as 0, that is, as no limit.
    SetMailLimit("send", -5);
    SetMailLimit("all", 5000);  // the cap is for single mails only
    EXPECT_EQ(config->GetProperty("ReceiveLimit")->GetInt(), 1000);
    EXPECT_EQ(config->GetProperty("SendLimit")->GetInt(), 0);
    EXPECT_EQ(config->GetProperty("UserLimit")->GetInt(), 5000);
    // The cap of 1MB is 1024KB, so 1025 is the first value refused. The limit stored before stays
    // as it was.
    EXPECT_EQ(Outcome([] { SetMailLimit("send", 1025); }), 14711);
    EXPECT_EQ(Outcome([] { SetMailLimit("Recv", 2000); }), 14711);
    EXPECT_EQ(config->GetProperty("SendLimit")->GetInt(), 0);
    EXPECT_EQ(config->GetProperty("ReceiveLimit")->GetInt(), 1000);
    // An unknown or null kind is ignored without an error, and no property is made from the given
    // name.
    SetMailLimit("other", 7);
    SetMailLimit(nullptr, 7);
    EXPECT_EQ(config->GetProperty("other")->IsEmpty(), true);
}

TEST_F(MailSizesTest, TheUsersOwnLimitReplacesTheSystems)
{
    system.ActAs(kAdministrator);
    SetInt(GetMailConfigObject(), "UserLimit", 100);
    EXPECT_EQ(GetUserMailLimit(kOwner), 100);
    SetUserMailLimit(kOwner, 0);  // 0 is the user's own "no limit"
    EXPECT_EQ(GetUserMailLimit(kOwner), 0);
    SetUserMailLimit(kOwner, 30);
    EXPECT_EQ(GetUserMailLimit(kOwner), 30);
    EXPECT_EQ(GetUserMailLimit(kSecondUser), 100);
    // -1 deletes the user's own limit, so the system's 100 applies again. A stored 0 would go on
    // meaning "no limit".
    SetUserMailLimit(kOwner, -1);
    EXPECT_TRUE(User(kOwner)->GetProperty("MailLimit")->IsEmpty());
    EXPECT_EQ(GetUserMailLimit(kOwner), 100);
    SetUserMailLimit(4711, 5);  // no such user: nothing happens
    system.ActAs(kOwner);
    // 0 stands for the acting user. An ordinary user may ask for his own limit, but asking for
    // another's gives 10103.
    EXPECT_EQ(GetUserMailLimit(0), 100);
    EXPECT_EQ(Outcome([] { GetUserMailLimit(kSecondUser); }), 10103);
}

TEST_F(MailSizesTest, TheQuotaTestCountsTheBytesBeingAdded)
{
    constexpr uint64_t kMiB = 1048576;
    struct Case {
        // 0 switches the limit off, so even full counters pass.
        uint32_t limitMB;
        uint64_t received, sent, note, adding;
        // Reaching the limit exactly is still within it: 500000 + 500000 + 48576 is 1048576, and
        // one more byte is too much. The entries with UINT64_MAX check that huge values do not
        // slip through.
        bool within;
    } cases[] = {
        {0, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, true},
        {1, kMiB, 0, 0, 0, true},
        {1, kMiB + 1, 0, 0, 0, false},
        {1, 500000, 500000, 48576, 0, true},
        {1, 500000, 500000, 48576, 1, false},
        {1, kMiB - 10, 0, 0, 10, true},
        {1, kMiB - 10, 0, 0, 11, false},
        {1, 0, 0, 0, kMiB + 1, false},
        {4095, UINT64_MAX, 0, 0, 0, false},  // a counter alone, whatever the sum
        {1, 0, 0, 0, UINT64_MAX, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWithinMailLimit(c.limitMB, c.received, c.sent, c.note, c.adding), c.within)
            << c.limitMB << " " << c.received << " " << c.adding;
}

TEST_F(MailSizesTest, TheUsersQuotaTestReadsTheCountersAndWritesNothing)
{
    SetReceptSize(1048576 - 100);
    SetSentSize(50);
    SetNoteSize(0);
    // Committed first, so that HasChanges further down reports only what the quota test itself
    // might have written.
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    // 1048476 received, 50 sent and 50 to be added make exactly 1MB. With 51 it is one byte over.
    EXPECT_TRUE(IsUserWithinMailLimit(1, 50));
    EXPECT_FALSE(IsUserWithinMailLimit(1, 51));
    EXPECT_TRUE(IsUserWithinMailLimit(0, 1u << 31));
    // Reading the counters here must leave the store unchanged.
    EXPECT_FALSE(store.HasChanges());
    system.ActAs(0);
    EXPECT_EQ(Outcome([] { IsUserWithinMailLimit(1, 0); }), 10102);
}

// Stored totals after random stores, deletes and strips of every kind equal
// a brute-force sum over the elements, and a recount from scratch finds the
// same; the recount unloads what it loaded.
TEST_F(MailSizesTest, CountersEqualABruteForceRecountAfterRandomChanges)
{
    // A fixed seed, and a generator whose output the C++ standard lays down, so a failing run can
    // be repeated step by step.
    std::mt19937 random(20261219);
    const char* const kinds[] = {"Mail", "SentMail", "Note"};
    // The folders, the kinds, the flags of AdjustMailSize and the sums further down share one
    // order. Keep it the same in all of them.
    HFolder* folders[] = {GetMailInboxFolder(), GetMailSentFolder(), GetMailUnsentFolder()};
    std::vector<uint32_t> ids;
    for (int step = 0; step < 400; ++step) {
        // About two steps in three add a mail, so the mailbox grows while deletions stay frequent.
        // With nothing left to delete, the step adds one.
        if (ids.empty() || random() % 3 != 0) {
            const int kind = static_cast<int>(random() % 3);
            const uint32_t size = random() % 100000;
            ids.push_back(AddMail(folders[kind], 1600000000 + step, size, true, kinds[kind]));
            // AddMail puts the mail in place without counting it, so the counter is raised here.
            // Deletion is different: DeleteMailElement lowers the counter itself, and nothing else
            // in this loop does.
            AdjustMailSize(kind == 0, kind == 1, kind == 2, false, size);
        } else {
            const size_t at = random() % ids.size();
            ASSERT_TRUE(DeleteMailElement(GetMailElementMap(), ids[at]));
            ids.erase(ids.begin() + static_cast<long>(at));
        }
    }
    uint64_t sums[3] = {0, 0, 0};
    for (uint32_t id : ids) {
        HTarget* element = GetMailElement(id);
        for (int kind = 0; kind < 3; ++kind) {
            // Sorts by the type stored in the element and not by its folder, the way the recount
            // does it.
            if (std::string(element->GetProperty("ElementType")->GetText()) == kinds[kind])
                sums[kind] += element->GetProperty("Size")->GetDWord();
        }
    }
    EXPECT_EQ(GetReceptSize(), sums[0]);
    EXPECT_EQ(GetSentSize(), sums[1]);
    EXPECT_EQ(GetNoteSize(), sums[2]);
    EXPECT_EQ(GetTotalMailSize(), sums[0] + sums[1] + sums[2]);

    // Wrong values on purpose, one of them with its high part set, so the recount has to replace
    // both parts and cannot build on the old numbers.
    SetReceptSize(1);
    SetSentSize(uint64_t{9} << 33);
    SetNoteSize(0);
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    // Closing and reopening leaves the elements unloaded. Without it they would still be in memory
    // from the loop above, and the check for leftovers would prove nothing.
    store.Close(nullptr);
    ASSERT_TRUE(store.Open((scratch / "personal.odbx").c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    ASSERT_TRUE(NormalizeMailSizes());
    EXPECT_EQ(GetReceptSize(), sums[0]);
    EXPECT_EQ(GetSentSize(), sums[1]);
    EXPECT_EQ(GetNoteSize(), sums[2]);
    for (uint32_t id : ids) {
        int loadedNow = 0;
        // Reports 1 when this very call had to load the object. A 0 would mean that the recount
        // had left it in memory, which adds up in a large mailbox.
        store.LoadObject(id, &loadedNow, nullptr);
        EXPECT_EQ(loadedNow, 1) << "element " << id << " stayed loaded after the recount";
    }
}

TEST_F(MailSizesTest, ARecountIgnoresOtherKindsAndNeedsAMyFolderMap)
{
    AddMail(GetMailInboxFolder(), 1600000000, 300, true, "Mail");
    // The element lies in the inbox but is no mail, so its 999 bytes must not be counted.
    AddMail(GetMailInboxFolder(), 1600000001, 999, true, "Memo");
    ASSERT_TRUE(NormalizeMailSizes());
    EXPECT_EQ(GetTotalMailSize(), 300u);

    // Swaps the element map for one of another class. The recount then returns false and leaves
    // the counters alone, shown by the 12 set just before it.
    Mail()->SetObject("Elements", store.CreateObject("TimeStampMap"));
    SetReceptSize(12);
    EXPECT_FALSE(NormalizeMailSizes());
    EXPECT_EQ(GetReceptSize(), 12u);
}

TEST_F(MailSizesTest, TheCsvImportSetsEachListedUsersLimit)
{
    const std::string path = scratch / "limits.csv";
    // The columns are user ID, name and limit. The temporary stream is closed at the end of the
    // statement, so the file is complete before the import opens it.
    std::ofstream(path) << "7,owner,30\r\n"
                           "8,second,none\r\n"     // no number: left as it is
                           "4711,nobody,5\r\n"     // no such user
                           "8,second,\r\n"
                           "8,second,12\r\n"
                           "7\r\n";
    system.ActAs(kAdministrator);
    SetUserMailLimit(kSecondUser, 99);
    const auto failures = ImportCsvRows(path.c_str(), "", false, ImportMailLimitRow);
    // Rows with an unknown user, no number or too few columns are passed over and not reported as
    // failures. The valid row for user 8 after them still takes effect.
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(User(kOwner)->GetProperty("MailLimit")->GetInt(), 30);
    EXPECT_EQ(User(kSecondUser)->GetProperty("MailLimit")->GetInt(), 12);

    // The two negative values act differently: -1 leaves the owner's 30 in place, while -3 removes
    // the second user's limit.
    std::ofstream(path) << "7,owner,-1\r\n8,second,-3\r\n";
    ImportCsvRows(path.c_str(), "", false, ImportMailLimitRow);
    EXPECT_EQ(User(kOwner)->GetProperty("MailLimit")->GetInt(), 30);
    EXPECT_TRUE(User(kSecondUser)->GetProperty("MailLimit")->IsEmpty());

    system.ActAs(kOwner);
    std::ofstream(path) << "7,owner,1000\r\n";
    const auto refused = ImportCsvRows(path.c_str(), "", false, ImportMailLimitRow);
    // The import itself does not throw for a user who is no administrator. The refusal comes back
    // as a failure of the row, with its code, and the limit stays at 30.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].code, 10104);
    EXPECT_EQ(User(kOwner)->GetProperty("MailLimit")->GetInt(), 30);
}

TEST_F(MailSizesTest, ABuiltSizeIndexFollowsTheFoldersMails)
{
    HFolder* inbox = GetMailInboxFolder();
    const uint32_t other = AddMailFolder("other", "", 0);
    // The sizes are added out of order, so the ascending result must come from the index and not
    // from the order of arrival.
    for (uint32_t size : {500u, 20u, 300u})
        AddMail(inbox, 1600000000 + static_cast<int32_t>(size), size, true);
    const uint32_t moving = AddMail(GetMailFolder(other), 1600001000, 150, true);
    EXPECT_FALSE(HasMailSizeIndex(inbox));

    HValue inboxName;
    // The folder may be given by name, as here, or by its ID, as for the new folder below.
    HObject* index = BuildMailSizeIndex(inboxName.SetString("inbox"));
    ASSERT_TRUE(HasMailSizeIndex(inbox));
    EXPECT_EQ(IndexedSizes(index), (std::vector<uint32_t>{20, 300, 500}));
    // A second call returns the same object, and the list that follows shows that no mail was
    // entered twice.
    EXPECT_EQ(BuildMailSizeIndex(inboxName), index);  // built once
    EXPECT_EQ(IndexedSizes(index), (std::vector<uint32_t>{20, 300, 500}));

    MoveMailElement(GetMailElement(moving), inbox);
    EXPECT_EQ(IndexedSizes(index), (std::vector<uint32_t>{20, 150, 300, 500}));
    // Moves the entry from 150 to 1000. The old size has to be passed because the index is ordered
    // by size and the entry is found under it.
    RekeyMailSizeIndex(inbox, GetMailElement(moving), 150, 1000);
    EXPECT_EQ(IndexedSizes(index), (std::vector<uint32_t>{20, 300, 500, 1000}));
    // The entry now stands under 1000 and not 150, and it must still be found and dropped when the
    // mail leaves the folder.
    MoveMailElement(GetMailElement(moving), GetMailFolder(other));
    EXPECT_EQ(IndexedSizes(index), (std::vector<uint32_t>{20, 300, 500}));
    // A folder never indexed stays without one.
    EXPECT_FALSE(HasMailSizeIndex(GetMailFolder(other)));
    // Adding to a folder without an index does nothing and does not start one, as an index holding
    // just this mail would look complete. GetMailSizeIndex, in contrast, builds a missing index.
    AddToMailSizeIndex(GetMailFolder(other), GetMailElement(moving), 1);
    EXPECT_FALSE(HasMailSizeIndex(GetMailFolder(other)));
    EXPECT_NE(GetMailSizeIndex(GetMailFolder(other)), nullptr);
    EXPECT_TRUE(HasMailSizeIndex(GetMailFolder(other)));

    // A folder that never held a mail gets an empty index that fills.
    const uint32_t fresh = AddMailFolder("fresh", "", 0);
    HValue freshID;
    HObject* empty = BuildMailSizeIndex(freshID.SetInt(static_cast<int32_t>(fresh)));
    EXPECT_TRUE(IndexedSizes(empty).empty());
    // The index was built while the folder was empty, and the pointer to it stays valid: the new
    // mail shows up in the same object.
    AddMail(GetMailFolder(fresh), 1600002000, 77, true);
    EXPECT_EQ(IndexedSizes(empty), (std::vector<uint32_t>{77}));

    HValue unknown;
    EXPECT_EQ(Outcome([&] { BuildMailSizeIndex(unknown.SetString("nowhere")); }), 501);
}

TEST_F(MailSizesTest, StrippingASentMailMovesItInTheSizeIndex)
{
    HFolder* sent = GetMailSentFolder();
    const uint32_t id = AddMail(sent, 1600000000, 1000, true, "SentMail");
    AddMail(sent, 1600000001, 400, true, "SentMail");
    // The index has to exist before the attachments are removed. Built afterwards, it would simply
    // take the new size and show nothing about the move.
    HObject* index = GetMailSizeIndex(sent);
    HObject* files = store.CreateObject("List");
    GetMailElement(id)->SetObject("Files", files);
    HPersist* file = store.CreateObject("Object");
    // The file's size is what gets taken off the mail: 1000 less 900 leaves 100, which puts the
    // mail ahead of the one with 400.
    SetInt(file, "Size", 900);
    dynamic_cast<HContainerList*>(files)->AddTail(file);
    ASSERT_TRUE(StripMailAttachments(id));
    EXPECT_EQ(IndexedSizes(index), (std::vector<uint32_t>{100, 400}));
}
