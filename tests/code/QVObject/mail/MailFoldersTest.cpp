// The mail folder tree: special folders made on first use, the subscribe
// set, folder moves that would make a cycle, name resolution, unread
// counters and the emptying of a folder in portions against the deadline.
#include "QVObject/mail/MailFolders.h"

#include "MailFolderFixture.h"
#include "ThrownText.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HValues.h"

using namespace mailtest;

namespace {

// Reduces any outcome to one number: 0 when the call returns, the code of an HToolsException, and
// -1 for every other exception. Success and refusal can then stand in the same column of a table,
// e.g. 0 next to 501.
int Code(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HToolsException& e) {
        return e.GetCode();
    } catch (...) {
        return -1;
    }
    return 0;
}

// Returns by value, so the caller has an HValue of its own and can pass it on as a temporary.
HValue Int(int32_t n)
{
    HValue v;
    return v.SetInt(n);
}

HValue Text(const char* text)
{
    HValue v;
    return v.SetString(text);
}

} // namespace

TEST_F(MailFolderTest, TheFirstInboxQuestionMakesTheMailObjectTheListAndTheInbox)
{
    // Has to come before the first inbox question, because that question is what makes the mail
    // object.
    EXPECT_EQ(system.GetObject("Personal")->GetObject("Mail"), nullptr);
    HFolder* inbox = GetMailInboxFolder();
    HObject* mail = system.GetObject("Personal")->GetObject("Mail");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(GetMailFolderList()->GetByID(inbox->GetID()), inbox);
    EXPECT_TRUE(IsSpecialMailFolder(inbox));
    EXPECT_EQ(GetMailInboxFolder(), inbox) << "asked again, the same folder";
    // One entry after two questions: the second made no duplicate, and the first put no other
    // special folder into the list.
    EXPECT_EQ(GetMailFolderList()->GetCount(), 1);
}

// The set mixes two kinds of entry: a number for a folder the user made and a lower-case name for
// a special folder.
TEST_F(MailFolderTest, ANewFolderIsSubscribedByItsIdAndTrashNeverIs)
{
    const uint32_t id = AddMailFolder("Work", "", 0);
    HValues* set = GetMailSubscribeSet();
    EXPECT_TRUE(set->Contains(Int(static_cast<int32_t>(id))));
    EXPECT_TRUE(set->Contains(Text("inbox")));
    EXPECT_TRUE(set->Contains(Text("sent")));
    EXPECT_FALSE(set->Contains(Text("unsent")));
    EXPECT_TRUE(IsMailFolderSubscribed(id));

    HFolder* trash = GetMailTrashFolder();
    // Counted after the trash folder exists, so that making it cannot hide or cause a difference.
    const int32_t before = set->GetCount();
    SetMailFolderSubscribe(trash, true, false);
    SetMailFolderSubscribe(GetMailRootFolder(), true, false);
    EXPECT_EQ(GetMailSubscribeSet()->GetCount(), before);
    EXPECT_FALSE(IsMailFolderSubscribed(trash->GetID()));

    // Replaces the whole set, special folders by name and the others by id. Of the three entries
    // given, "trash" is dropped, which leaves "unsent" and the id, so 2. The inbox loses its
    // subscription because it is not named again.
    SetMailSubscribeSet({"unsent", "trash"}, {id});
    EXPECT_TRUE(IsMailFolderSubscribed(GetMailUnsentFolder()->GetID()));
    EXPECT_FALSE(IsMailFolderSubscribed(GetMailInboxFolder()->GetID()));
    EXPECT_EQ(GetMailSubscribeSet()->GetCount(), 2);
}

// The chain is a, b, c, each subscribed when it was made. Since c lies two levels below a, a walk
// over the direct children alone would leave it subscribed.
TEST_F(MailFolderTest, UnsubscribingWithSubfoldersReachesEveryLevel)
{
    const uint32_t a = AddMailFolder("a", "", 0);
    const uint32_t b = AddMailFolder("b", "", a);
    const uint32_t c = AddMailFolder("c", "", b);
    SetMailFolderSubscribe(GetMailFolder(a), false, true);
    EXPECT_FALSE(IsMailFolderSubscribed(a));
    EXPECT_FALSE(IsMailFolderSubscribed(b));
    EXPECT_FALSE(IsMailFolderSubscribed(c));
}

TEST_F(MailFolderTest, AMoveBelowItselfOrItsOwnSubfoldersFailsAndChangesNothing)
{
    const uint32_t a = AddMailFolder("a", "", 0);
    const uint32_t b = AddMailFolder("b", "", a);
    const uint32_t c = AddMailFolder("c", "", b);
    const uint32_t other = AddMailFolder("other", "", 0);
    // Moves the clock on after all four folders are made, so a Version equal to system.now can
    // only come from a change made below this line.
    system.now += 100;
    // The folder itself, its child and its grandchild: each target would close a cycle.
    // ModifyMailFolder takes the parent as its last argument and has to refuse it as
    // MoveMailFolder does.
    for (uint32_t target : {a, b, c}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(MoveMailFolder(a, target));
        EXPECT_FALSE(ModifyMailFolder(a, "a", "", target));
        EXPECT_TRUE(IsInMailFolderTree(c, GetMailFolder(a)));
    }
    // Still the older stamp here, which makes the equal stamp after the accepted move a proof that
    // the move set it.
    EXPECT_NE(GetMailFolder(other)->GetProperty("Version")->GetTimeStamp(), system.now);
    EXPECT_FALSE(MoveMailFolder(GetMailInboxFolder()->GetID(), other)) << "special folders stay";
    EXPECT_TRUE(MoveMailFolder(c, other));
    EXPECT_FALSE(IsInMailFolderTree(c, GetMailFolder(a)));
    // An accepted move stamps both ends: "other", which gains c, and b, which loses it.
    EXPECT_EQ(GetMailFolder(other)->GetProperty("Version")->GetTimeStamp(), system.now);
    EXPECT_EQ(GetMailFolder(b)->GetProperty("Version")->GetTimeStamp(), system.now);
}

// For a special folder the call reports success although the new name is not taken: Name stays
// empty, and only the memo is stored.
TEST_F(MailFolderTest, RenamingTheInboxSetsOnlyItsMemo)
{
    HFolder* inbox = GetMailInboxFolder();
    EXPECT_TRUE(ModifyMailFolder(inbox->GetID(), "Renamed", "note", 0));
    EXPECT_TRUE(inbox->GetProperty("Name")->IsEmpty());
    EXPECT_STREQ(inbox->GetProperty("Memo")->GetText(), "note");
    EXPECT_TRUE(IsSpecialMailFolder(inbox));
}

// The bytes FF and FE occur in no UTF-8 text. The unchanged count shows that the refusal comes
// before a folder enters the list.
TEST_F(MailFolderTest, ANameThatIsNotUtf8IsRefused)
{
    const int32_t before = GetMailFolderList()->GetCount();
    EXPECT_EQ(Code([] { AddMailFolder("\xff\xfe", "", 0); }), 10204);
    EXPECT_EQ(GetMailFolderList()->GetCount(), before);
}

// A special name matches in any case, and 0 or an empty value stands for the inbox. An unknown
// name gives 0, or error 501 when strict is set.
TEST_F(MailFolderTest, RequestValuesResolveToFolders)
{
    const uint32_t inbox = GetMailInboxFolder()->GetID();
    const struct {
        HValue value;
        bool strict;
        int code;
        const char* special;  // the folder expected, or null for 0
    } cases[] = {
        {Text("trash"), false, 0, "Trash"}, {Text("TRASH"), true, 0, "Trash"}, {Int(0), false, 0, "Inbox"},
        {HValue(), false, 0, "Inbox"},      {Text("Archive"), false, 0, nullptr}, {Text("Archive"), true, 501, nullptr},
        {Text("root"), false, 0, "Root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.GetText() ? c.value.GetText() : "(integer or empty)");
        // Starts at 99 so that a 0 for "Archive" is known to come from the call and not from the
        // initial value.
        uint32_t id = 99;
        EXPECT_EQ(Code([&] { id = ResolveMailFolder(c.value, c.strict); }), c.code);
        if (c.code == 0) {
            EXPECT_EQ(id, c.special ? GetSpecialMailFolder(c.special)->GetID() : 0u);
        }
    }
    // ResolveMailFolder does not look a number up, even when strict. ResolveMailFolderObject needs
    // a real folder, so the same id throws 501 there, while an unknown name gives null.
    EXPECT_EQ(ResolveMailFolder(Int(4711), true), 4711u) << "an id is taken as it is";
    EXPECT_EQ(ResolveMailFolderObject(Text("Archive")), nullptr);
    EXPECT_EQ(ResolveMailFolderObject(Int(0))->GetID(), inbox);
    EXPECT_EQ(Code([] { ResolveMailFolderObject(Int(4711)); }), 501);
}

// A decrement at 0 stays at 0. An increment from -5 gives 1 and not -4, so a negative counter is
// treated as 0 before it is raised.
TEST_F(MailFolderTest, UnreadCountersStayWithinTheirBounds)
{
    HFolder* folder = GetMailInboxFolder();
    DecrementMailUnreadCount(folder);
    EXPECT_EQ(Unread(folder), 0);
    folder->SetProperty("UnreadCount", Int(-5));
    IncrementMailUnreadCount(folder);
    EXPECT_EQ(Unread(folder), 1);
}

TEST_F(MailFolderTest, DeletingAFolderOf250MailsMovesThemToTrashCommittingAfter101And202)
{
    const uint32_t id = AddMailFolder("big", "", 0);
    for (int i = 0; i < 250; ++i)
        AddMail(GetMailFolder(id), 1600000000 + i);
    std::vector<int32_t> trashAtCommit;
    // Runs inside the removal at each commit, so the list records both how many commits there were
    // and how far the move had come at each.
    services.onCommit = [&] { trashAtCommit.push_back(Count(GetMailTrashFolder())); };
    bool timedOut = false;
    ASSERT_TRUE(DeleteMailFolder(id, &timedOut));
    EXPECT_FALSE(timedOut);
    // A portion is 101 mails. The last 250 - 202 = 48 do not fill another one, so the hook is not
    // called for them.
    EXPECT_EQ(trashAtCommit, (std::vector<int32_t>{101, 202}));
    EXPECT_EQ(Count(GetMailTrashFolder()), 250);
    EXPECT_EQ(Unread(GetMailTrashFolder()), 250);
    EXPECT_EQ(FindMailFolder(id), nullptr);
    EXPECT_FALSE(GetMailSubscribeSet()->Contains(Int(static_cast<int32_t>(id))));
}

TEST_F(MailFolderTest, ADeleteThatReachesTheDeadlineLeavesTheRestAndTheFolder)
{
    // Fixes the clock, so time passes only where the commit hook moves it.
    SetNow(1700000000);
    const uint32_t id = AddMailFolder("big", "", 0);
    for (int i = 0; i < 150; ++i)
        AddMail(GetMailFolder(id), 1600000000 + i);
    // The first portion takes longer than the whole budget.
    services.onCommit = [] { SetNow(1700000000 + HRemovalDeadline::kSeconds + 1); };
    bool timedOut = false;
    // The result is true although the folder remains; timedOut is what tells the caller that work
    // is left.
    ASSERT_TRUE(DeleteMailFolder(id, &timedOut));
    EXPECT_TRUE(timedOut);
    ASSERT_NE(FindMailFolder(id), nullptr);
    // 150 mails less the one portion of 101 leaves 49.
    EXPECT_EQ(Count(GetMailFolder(id)), 49);
    EXPECT_EQ(Count(GetMailTrashFolder()), 101);
    // The deadline is the process's: a repeated request stops at once.
    timedOut = false;
    // The fixture resets the deadline only in its constructor, so this call finds it already
    // passed and moves nothing.
    ASSERT_TRUE(DeleteMailFolder(id, &timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(Count(GetMailFolder(id)), 49);
}

TEST_F(MailFolderTest, EmptyingNeedsTheStoresOfARemoval)
{
    const uint32_t id = AddMailFolder("f", "", 0);
    AddMail(GetMailFolder(id), 1600000000);
    services.storesOpen = false;
    bool timedOut = false;
    // Here 101 is the error code for closed stores, not the portion size. No mail is touched
    // before the refusal.
    EXPECT_EQ(Code([&] { EmptyMailFolder(id, false, false, &timedOut); }), 101);
    EXPECT_EQ(Count(GetMailFolder(id)), 1);
    // The stores are still closed, yet this returns false without an exception: a special folder
    // is turned down without needing them.
    EXPECT_FALSE(DeleteMailFolder(GetMailInboxFolder()->GetID(), &timedOut));
}

TEST_F(MailFolderTest, EmptyingTrashOrWithoutTrashDeletesForGood)
{
    UseTrash(false);
    const uint32_t id = AddMailFolder("f", "", 0);
    const uint32_t sub = AddMailFolder("sub", "", id);
    AddMail(GetMailFolder(id), 1600000000);
    AddMail(GetMailFolder(sub), 1600000001);
    bool timedOut = false;
    ASSERT_TRUE(EmptyMailFolder(id, true, true, &timedOut));
    EXPECT_EQ(Count(GetMailFolder(id)), 0);
    EXPECT_EQ(Count(GetMailFolder(sub)), 0) << "kept and emptied";
    EXPECT_EQ(Count(GetMailTrashFolder()), 0);
    // AddMail puts each mail into this map, so 0 shows that the mails themselves are gone and were
    // not merely taken out of their folders.
    EXPECT_EQ(GetMailElementMap()->GetEntryCount(), 0);
}

// Another user's folder and mail ids name nothing in the actor's own mail
// data, and a guest is refused before anything is made: the owner's folder
// and mail stay as they were.
TEST_F(MailFolderTest, AnotherUsersFoldersAndMailsAreRefusedAndStayAsTheyWere)
{
    const uint32_t folder = AddMailFolder("private", "memo", 0);
    const uint32_t mail = AddMail(GetMailFolder(folder), 1600000000);
    // Calls that must find the folder or mail expect 501 for another user. Those that report
    // through their result, or silently do nothing, expect 0.
    const struct {
        const char* name;
        std::function<void()> call;
        int otherUserCode;  // 0: no error, but nothing of the owner's changes
    } rows[] = {
        {"GetMailFolder", [&] { GetMailFolder(folder); }, 501},
        {"ModifyMailFolder", [&] { ModifyMailFolder(folder, "mine", "x", 0); }, 501},
        {"MoveMailFolder", [&] { MoveMailFolder(folder, 0); }, 501},
        {"DeleteMailFolder", [&] { bool t = false; DeleteMailFolder(folder, &t); }, 501},
        {"EmptyMailFolder", [&] { bool t = false; EmptyMailFolder(folder, true, false, &t); }, 501},
        {"GetMailElement", [&] { GetMailElement(mail); }, 501},
        {"MoveMailElements", [&] { MoveMailElements({mail}, GetMailTrashFolder()->GetID()); }, 501},
        {"DeleteMail", [&] { EXPECT_TRUE(DeleteMail(mail, false)); }, 0},
        {"DeleteMailElements", [&] { std::vector<uint32_t> ids{mail}; bool t = false; DeleteMailElements(ids, &t, false); }, 0},
        {"SetMailFlag", [&] { EXPECT_FALSE(SetMailFlag(mail, true)); }, 0},
        {"MarkMailRead", [&] { MarkMailRead(mail); }, 0},
        {"StripMailAttachments", [&] { EXPECT_FALSE(StripMailAttachments(mail)); }, 0},
        {"RestoreMailFromTrash", [&] { RestoreMailFromTrash(mail, 0); }, 501},
        {"MoveMailToTrash", [&] { MoveMailToTrash(mail); }, 501},
    };
    for (const auto& row : rows) {
        for (uint32_t actor : {0u, kSecondUser}) {
            SCOPED_TRACE(std::string(row.name) + " as user " + std::to_string(actor));
            system.ActAs(actor);
            // Compared for the guest alone. The second user may write to data of their own, e.g.
            // when the MoveMailElements row asks for that user's trash folder.
            const uint64_t changes = store.GetChangeCount();
            EXPECT_EQ(Code(row.call), actor == 0 ? 10102 : row.otherUserCode);
            if (actor == 0) {
                EXPECT_EQ(store.GetChangeCount(), changes);
            }
            // Ids are looked up in the acting user's data, so the owner has to act again before
            // the folder and mail can be checked.
            system.ActAs(kOwner);
            HFolder* kept = GetMailFolder(folder);
            EXPECT_STREQ(kept->GetProperty("Name")->GetText(), "private");
            EXPECT_STREQ(kept->GetProperty("Memo")->GetText(), "memo");
            EXPECT_EQ(GetMailElementFolderId(mail), folder);
            // The mail was added unread, so a MarkMailRead that got through would show here as 0.
            EXPECT_EQ(Unread(kept), 1);
            EXPECT_FALSE(IsMailElementFlagged(GetMailElement(mail)));
        }
    }
}
