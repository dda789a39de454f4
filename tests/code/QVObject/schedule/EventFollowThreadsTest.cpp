// Comment threads of schedule events in the distributed message store: real
// numbered SQLite files, read back after a commit as a new request would.
#include "QVObject/schedule/EventFollowThreads.h"

#include <gtest/gtest.h>

#include <fstream>

#include "EventCommentFixture.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/MessageFollowTree.h"
#include "ThrownCode.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HMap.h"

namespace {

// Checks how an event finds, creates and removes its comment thread, and how files are attached
// and comments numbered there. An event points to its thread by two properties, "FollowDBID" for
// the message file and "EventFollowID" for the object in it, and many tests compare these with the
// thread itself. Comment adds bare, unnumbered comments to a thread, while Draft makes a draft
// entry together with its bytes on disk. Moves and removals of files are only recorded, so they
// are compared as texts.
class EventFollowThreadsTest : public EventCommentTest {
protected:
    // A comment in the thread with attached file entries.
    HObject* Comment(HObject* thread, int attachments = 0)
    {
        HObject* follows = GetFollowTree(thread);
        HPersist* comment = CreateObjectByClassName("Object", follows);
        EXPECT_EQ(InterfaceOf<HCollection>(follows)->Add(comment), 1);
        for (int i = 0; i < attachments; ++i) {
            // The attachment list is made by the first pass of the loop, so a comment without
            // attachments has no "AttachFiles" at all.
            HObject* list = GetChildObject(comment, "AttachFiles", IFACE_COLLECTION, "List");
            EXPECT_EQ(InterfaceOf<HCollection>(list)->AddTail(CreateObjectByClassName("Object", list)), 1);
        }
        return comment;
    }
    // A draft file of the logged-in user: the entry and the stored bytes.
    uint32_t Draft(const char* name, const std::string& bytes)
    {
        HObject* draft = GetChildObject(system->GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
        HObject* list = GetChildObject(draft, "Files", IFACE_COLLECTION, "List");
        HPersist* entry = CreateObjectByClassName("Object", list);
        EXPECT_EQ(InterfaceOf<HCollection>(list)->AddTail(entry), 1);
        entry->SetProperty("FileName", name);
        entry->SetProperty("Size", HValue().SetInt(static_cast<int32_t>(bytes.size())));
        // The stored file is named after the entry's ID, not its file name, in a folder named
        // after the user. The entry must therefore exist before the path can be built.
        const std::string folder = files + "/Personal/" + std::to_string(system->user->GetID());
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the ID is returned.
        std::ofstream(folder + "/" + std::to_string(entry->GetID()), std::ios::binary) << bytes;
        return entry->GetID();
    }
    int32_t Dbid(HObject* event) { return event->GetProperty("FollowDBID")->GetInt(); }
    uint32_t ThreadId(HObject* event) { return event->GetProperty("EventFollowID")->GetDWord(); }
};

// A JPEG holding only an Exif block whose orientation (tag 274) is 6.
std::string JpegWithOrientation6()
{
    // The length of 26 has to be given, as the text contains zero bytes; without it the string
    // would end after "MM".
    const std::string tiff("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const std::string app1 = std::string("Exif\0\0", 6) + tiff;
    // The length field of a JPEG segment counts its own two bytes: 6 + 26 + 2 = 34. It is written
    // high byte first, here 0 and then 34.
    const size_t length = app1.size() + 2;
    return std::string("\xff\xd8\xff\xe1", 4) + char(length >> 8) + char(length & 0xff) + app1 + "\xff\xd9";
}

TEST_F(EventFollowThreadsTest, ThreadIsMadeOnDemandAndFoundInItsFileByTheNextRequest)
{
    LogIn("Alice");
    HObject* event = StoredEvent({UserID("Alice")});
    // Reading never creates a thread; only GetOrCreateEventFollowThread does.
    EXPECT_EQ(GetEventFollowThread(event), nullptr);
    HObject* thread = GetOrCreateEventFollowThread(event, 0);
    ASSERT_NE(thread, nullptr);
    EXPECT_GT(Dbid(event), 0);
    EXPECT_EQ(ThreadId(event), thread->GetID());
    EXPECT_EQ(GetEventThreadFollows(thread), nullptr) << "no comment set until one is asked for";
    Comment(thread);
    // The IDs are kept because Next replaces the system object; event and thread are then looked
    // up again instead of following old pointers.
    const uint32_t eventId = event->GetID();
    const uint32_t threadId = thread->GetID();
    Next();

    HObject* stored = EventById(eventId);
    HObject* found = GetEventFollowThread(stored);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetID(), threadId);
    // With a thread in place the creating call returns the same one instead of a second.
    EXPECT_EQ(GetOrCreateEventFollowThread(stored, 0)->GetID(), threadId);
    EXPECT_EQ(InterfaceOf<HCollection>(GetEventThreadFollows(found))->GetCount(), 1);
    // The thread hangs below the file's root "Message"/"Calendar"/"EventFollows".
    HObject* set = FindMessageDatabase(Dbid(stored))->GetObject("Calendar")->GetObject("EventFollows");
    EXPECT_TRUE(InterfaceOf<HCollection>(set)->ContainsID(threadId));
}

TEST_F(EventFollowThreadsTest, VanishedThreadIsMadeAgainInTheSameFile)
{
    LogIn("Alice");
    HObject* event = StoredEvent({UserID("Alice")});
    HObject* first = GetOrCreateEventFollowThread(event, 0);
    const int32_t dbid = Dbid(event);
    const uint32_t firstId = first->GetID();
    // Takes the thread out of the file's set while the event keeps both of its properties, so they
    // now name something that is gone.
    InterfaceOf<HCollection>(FindEventCalendarObject(dbid)->GetObject("EventFollows"))->RemoveByID(firstId);
    // A stale ID reads as having no thread and is not an error.
    EXPECT_EQ(GetEventFollowThread(event), nullptr);

    HObject* second = GetOrCreateEventFollowThread(event, 0);
    EXPECT_NE(second->GetID(), firstId);
    // Only the thread ID changes; the new thread goes into the file the event already names.
    EXPECT_EQ(Dbid(event), dbid);
    EXPECT_EQ(ThreadId(event), second->GetID());
}

TEST_F(EventFollowThreadsTest, UnknownFileIsRefusedWithoutTouchingTheEvent)
{
    LogIn("Alice");
    HObject* event = StoredEvent({UserID("Alice")});
    // No message file has this number. Reading then finds nothing, while creating throws 401
    // instead of moving the event to another file.
    event->SetProperty("FollowDBID", HValue().SetInt(999));
    EXPECT_EQ(GetEventFollowThread(event), nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOrCreateEventFollowThread(event, 0); }), 401);
    // Neither property may change in the refused call, so the wrong number is still there and no
    // thread ID has been added.
    EXPECT_EQ(Dbid(event), 999);
    EXPECT_TRUE(event->GetProperty("EventFollowID")->IsEmpty());
}

TEST_F(EventFollowThreadsTest, CandidatesOfATemporaryEventShareOneThread)
{
    LogIn("Alice");
    HObject* candidates[] = {StoredEvent({UserID("Alice")}), StoredEvent({UserID("Alice")}),
                             StoredEvent({UserID("Alice")})};
    HObject* other = StoredEvent({UserID("Alice")});
    // Every candidate lists the IDs of all three, its own included, and is marked temporary; that
    // is how one leads to the others.
    for (HObject* candidate : candidates) {
        HPersist* ids = calendar.CreateObject("Items");
        for (HObject* each : candidates)
            InterfaceOf<HVector>(ids)->Add(HValue().SetInt(static_cast<int32_t>(each->GetID())));
        candidate->SetObject("TempEvents", ids);
        candidate->SetProperty("Temporary", HValue().SetInt(1));
    }
    // Made through the middle candidate, so the thread has to reach those listed both before and
    // after it.
    HObject* thread = GetOrCreateEventFollowThread(candidates[1], 0);
    Comment(thread);
    for (HObject* candidate : candidates) {
        ASSERT_NE(GetEventFollowThread(candidate), nullptr);
        EXPECT_EQ(GetEventFollowThread(candidate)->GetID(), thread->GetID());
        EXPECT_EQ(Dbid(candidate), Dbid(candidates[1]));
    }
    // An event outside the candidate list stays without a thread.
    EXPECT_EQ(GetEventFollowThread(other), nullptr);
}

TEST_F(EventFollowThreadsTest, RemovingAThreadQueuesTheFilesOfEveryComment)
{
    LogIn("Alice");
    HObject* event = StoredEvent({UserID("Alice")});
    HObject* thread = GetOrCreateEventFollowThread(event, 0);
    // Comments with two, no and one attachment; the empty one has no attachment list and must not
    // stop the removal from reaching the others.
    HObject* withTwo = Comment(thread, 2);
    Comment(thread);
    HObject* withOne = Comment(thread, 1);
    std::vector<std::string> expected;
    // The newest comment comes first, so withOne precedes withTwo although it was added later. The
    // paths are built now, while the entries still exist.
    for (HObject* comment : {withOne, withTwo}) {
        HCollection* list = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            expected.push_back("remove " + files + "/Calendar/Comment/" + std::to_string(Dbid(event)) + "/" +
                               std::to_string(it->GetNext()->GetID()));
    }
    // Read before the removal, after which the thread object is no longer to be used.
    const uint32_t threadId = thread->GetID();
    EXPECT_TRUE(RemoveEventFollowThread(event));
    EXPECT_EQ(system->fileActions.actions, expected);
    EXPECT_FALSE(InterfaceOf<HCollection>(FindEventCalendarObject(Dbid(event))->GetObject("EventFollows"))
                     ->ContainsID(threadId));
    EXPECT_EQ(GetEventFollowThread(event), nullptr);
}

TEST_F(EventFollowThreadsTest, RemovingTheThreadOfAnEventWithoutCommentsChangesNothing)
{
    LogIn("Alice");
    HObject* event = StoredEvent({UserID("Alice")});
    Next();
    HObject* stored = EventById(event->GetID());
    // An event that names no thread counts as done and gives true.
    EXPECT_TRUE(RemoveEventFollowThread(stored));
    // The same holds for an event that does name one, if no such thread exists; no file action may
    // be queued in either case.
    stored->SetProperty("FollowDBID", HValue().SetInt(1));
    stored->SetProperty("EventFollowID", HValue().SetInt(12345));
    EXPECT_TRUE(RemoveEventFollowThread(stored)) << "a thread that is not there";
    EXPECT_TRUE(system->fileActions.actions.empty());
}

TEST_F(EventFollowThreadsTest, AttachedDraftFilesMoveAndTheDraftEntriesStay)
{
    LogIn("Alice");
    const uint32_t photo = Draft("写真.jpg", JpegWithOrientation6());
    const uint32_t text = Draft("memo.txt", "plain text");
    HObject* event = StoredEvent({UserID("Alice")});
    HObject* comment = Comment(GetOrCreateEventFollowThread(event, 0));
    const int32_t dbid = Dbid(event);
    // Both drafts are attached in one call, and the new entries must come out in the order of the
    // IDs given.
    AttachEventCommentFiles(dbid, comment, {photo, text});

    HCollection* list = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
    ASSERT_EQ(list->GetCount(), 2);
    HIterator* it = list->GetIterator();
    HObject* first = it->GetNext();
    ASSERT_TRUE(it->HasNext());
    HObject* second = it->GetNext();
    EXPECT_STREQ(first->GetProperty("FileName")->GetText(), "写真.jpg");
    // The orientation is read from the bytes of the photo that Draft wrote; the text file has
    // none, so its property stays empty.
    EXPECT_EQ(first->GetProperty("ExifOrientation")->GetInt(), 6);
    EXPECT_STREQ(second->GetProperty("FileName")->GetText(), "memo.txt");
    // "plain text" is 10 bytes long, and the size is carried over from the draft entry.
    EXPECT_EQ(second->GetProperty("Size")->GetInt(), 10);
    EXPECT_TRUE(second->GetProperty("ExifOrientation")->IsEmpty());
    const std::string personal = files + "/Personal/" + std::to_string(UserID("Alice")) + "/";
    const std::string comments = files + "/Calendar/Comment/" + std::to_string(dbid) + "/";
    // Each move goes from the draft entry's ID in the user's folder to the new entry's ID in the
    // folder of the message file, so the stored name changes along with the place.
    EXPECT_EQ(system->fileActions.actions,
              (std::vector<std::string>{
                  "move " + personal + std::to_string(photo) + " -> " + comments + std::to_string(first->GetID()),
                  "move " + personal + std::to_string(text) + " -> " + comments + std::to_string(second->GetID())}));
    HObject* drafts = system->GetObject("Personal")->GetObject("Draft")->GetObject("Files");
    EXPECT_EQ(InterfaceOf<HCollection>(drafts)->GetCount(), 2);
}

TEST_F(EventFollowThreadsTest, RefusedAttachmentsLeaveTheCommentAsItWas)
{
    LogIn("Alice");
    // With a limit of 2 the largest size allowed is 2 * 1024 = 2048 bytes, so 2049 is one too
    // many.
    const uint32_t big = Draft("big.bin", std::string(2049, 'x'));
    const uint32_t small = Draft("small.bin", "x");
    HObject* config = GetChildObject(calendar.GetRoot(), "Config", IFACE_TARGET, "Object");
    GetChildObject(config, "Cabinet", IFACE_TARGET, "Object")->SetProperty("AttachedFileLimit", HValue().SetInt(2));
    HObject* comment = Comment(GetOrCreateEventFollowThread(StoredEvent({UserID("Alice")}), 0));
    struct {
        const char* name;
        // The acceptable file stands first in both rows. If files were attached one by one while
        // being checked, it would already be in the comment when the second ID is refused.
        std::vector<uint32_t> ids;
        int code;
    } cases[] = {
        {"one above the limit", {small, big}, 14906},
        {"an id that is no draft of the user", {small, 987654}, 501},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThrownCode<HServerException>([&] { AttachEventCommentFiles(1, comment, c.ids); }), c.code)
            << c.name;
        EXPECT_EQ(comment->GetObject("AttachFiles"), nullptr) << c.name;
        EXPECT_TRUE(system->fileActions.actions.empty()) << c.name;
    }
    // The same comment takes the small file by itself, so the refusals above were due to the other
    // ID.
    AttachEventCommentFiles(1, comment, {small});
    EXPECT_EQ(InterfaceOf<HCollection>(comment->GetObject("AttachFiles"))->GetCount(), 1);
}

TEST_F(EventFollowThreadsTest, RenumberingCountsFromTheOldestComment)
{
    LogIn("Alice");
    HObject* thread = GetOrCreateEventFollowThread(StoredEvent({UserID("Alice")}), 0);
    // Elements in a braced initializer are evaluated from left to right, so index 0 is the oldest
    // comment.
    HObject* comments[] = {Comment(thread), Comment(thread), Comment(thread)};
    RenumberFollows(thread, false);
    EXPECT_EQ(thread->GetProperty("MaxFollowNum")->GetInt(), 3);
    HMap* numbers = InterfaceOf<HMap>(GetFollowNumbersRelation(thread, false));
    // Number and map entry are checked together: the comment at index i carries i + 1, and the map
    // leads from i + 1 back to the same object.
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(comments[i]->GetProperty("No")->GetInt(), i + 1);
        ASSERT_NE(numbers->Lookup(HValue().SetInt(i + 1)), nullptr);
        EXPECT_EQ(numbers->Lookup(HValue().SetInt(i + 1))->GetID(), comments[i]->GetID());
    }
}

// An entry whose comment object is gone from the store is passed over: the
// others keep their numbers below "MaxFollowNum" and a new comment takes
// the next one.
TEST_F(EventFollowThreadsTest, RenumberingPassesOverACommentMissingFromTheStore)
{
    LogIn("Alice");
    HObject* thread = GetOrCreateEventFollowThread(StoredEvent({UserID("Alice")}), 0);
    HObject* oldest = Comment(thread);
    HObject* lost = Comment(thread);
    HObject* newest = Comment(thread);
    // Deletes the object from the store but not its entry in the comment tree, so the tree still
    // counts three.
    ASSERT_TRUE(static_cast<HPersist*>(lost)->GetStore()->DeleteID(lost->GetID()));
    RenumberFollows(thread, false);
    // Numbers are given downwards from the count of entries: the newest gets 3, the lost one gets
    // none and the oldest gets 2. Number 1 stays unused.
    EXPECT_EQ(thread->GetProperty("MaxFollowNum")->GetInt(), 3);
    EXPECT_EQ(newest->GetProperty("No")->GetInt(), 3);
    EXPECT_EQ(oldest->GetProperty("No")->GetInt(), 2);
    HObject* next = Comment(thread);
    // A new comment takes "MaxFollowNum" + 1, here 3 + 1 = 4, and does not fill the gap.
    EXPECT_EQ(NumberNewFollow(thread, next, false), 4);
}

} // namespace
