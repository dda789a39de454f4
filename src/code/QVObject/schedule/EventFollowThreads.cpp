// The comment threads of schedule events (see EventFollowThreads.h).
#include "QVObject/schedule/EventFollowThreads.h"

#include <string>

#include "QVObject/message/DistributedMessages.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/EventAttachments.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Locates, creates and removes the comment thread an event refers to, and queues the file work for
// comment attachments. Every lookup goes from the file number to "Calendar", on to "EventFollows"
// and then to the thread id; the reading functions stop with null at the first gap, the creating
// ones fill it. A file number of 0 means that the event has no thread yet. Attached files are
// addressed by file number and entry id, so moving and removing have to build the same path.
constexpr int kListMissing = 101;

HCollection* Collection(HObject* object)
{
    return InterfaceOf<HCollection>(object);
}

// Creates the set when missing, so it belongs on the writing paths; the reading ones fetch
// "EventFollows" with GetObject.
HObject* GetEventFollowSet(HObject* calendar)
{
    return GetChildObject(calendar, "EventFollows", IFACE_COLLECTION, "TreeSet");
}

// The candidates of a temporary event other than the event itself.
std::vector<HObject*> OtherCandidates(HObject* event)
{
    std::vector<HObject*> others;
    HCollection* events = FindEventList();
    for (uint32_t id : GetTemporaryEventCandidates(event, false)) {
        HObject* candidate = events && id != event->GetID() ? events->GetByID(id) : nullptr;
        if (candidate)
            others.push_back(candidate);
    }
    return others;
}

// The two numbers are written together, as a thread id means something only within its file.
void PointAtThread(HObject* event, int32_t dbid, uint32_t threadId)
{
    event->SetProperty("FollowDBID", HValue().SetInt(dbid));
    event->SetProperty("EventFollowID", HValue().SetInt(static_cast<int32_t>(threadId)));
}

HObject* CreateEventFollowThread(HObject* event, int32_t dbid)
{
    HObject* calendar = nullptr;
    if (dbid != 0) {
        calendar = GetEventCalendarObject(dbid);
    } else {
        // The chosen file's number comes back in dbid, which is stored in the event below.
        HObject* root = SelectNewMessageDatabase(dbid);
        calendar = GetChildObject(root, "Calendar", IFACE_TARGET, "Object");
    }
    HPersist* thread = CreateObjectByClassName("Object", calendar);
    // The thread joins the set before any event refers to it: if adding fails, the references stay
    // as they were.
    if (!Collection(GetEventFollowSet(calendar))->Add(thread))
        HTHROW(HServerException, kListMissing);
    PointAtThread(event, dbid, thread->GetID());
    // All candidates get the same reference, so a comment written on one of them shows on the
    // others.
    for (HObject* candidate : OtherCandidates(event))
        PointAtThread(candidate, dbid, thread->GetID());
    return thread;
}

std::string FilesFolder()
{
    return GetGeneralSystem()->GetFileDirectory();
}

// File number 3 and entry 42 give "/Calendar/Comment/3/42" below the file folder.
std::string CommentFilePath(int32_t dbid, uint32_t entryId)
{
    return FilesFolder() + "/Calendar/Comment/" + std::to_string(dbid) + "/" + std::to_string(entryId);
}

} // namespace

HObject* FindEventCalendarObject(int32_t dbid)
{
    HObject* root = FindMessageDatabase(dbid);
    return root ? root->GetObject("Calendar") : nullptr;
}

HObject* GetEventCalendarObject(int32_t dbid)
{
    return GetChildObject(GetMessageDatabaseRoot(dbid), "Calendar", IFACE_TARGET, "Object");
}

HObject* GetEventFollowThread(HObject* event)
{
    const int32_t dbid = event->GetProperty("FollowDBID")->GetInt();
    HObject* calendar = dbid != 0 ? FindEventCalendarObject(dbid) : nullptr;
    HCollection* threads = Collection(calendar ? calendar->GetObject("EventFollows") : nullptr);
    return threads ? threads->GetByID(event->GetProperty("EventFollowID")->GetDWord()) : nullptr;
}

HObject* GetOrCreateEventFollowThread(HObject* event, int32_t dbidHint)
{
    // With hint 0 and "FollowDBID" 5 the thread is sought in file 5 and, if its id is not found
    // there, made in file 5. Only when both are 0 is a new file chosen.
    const int32_t dbid = dbidHint != 0 ? dbidHint : event->GetProperty("FollowDBID")->GetInt();
    if (dbid == 0)
        return CreateEventFollowThread(event, 0);
    // The lookup creates nothing; a file or "Calendar" that is missing leads on to the creation
    // below, which makes the object or throws for an unknown file.
    if (HObject* calendar = FindEventCalendarObject(dbid)) {
        HCollection* threads = Collection(GetEventFollowSet(calendar));
        if (HObject* thread = threads->GetByID(event->GetProperty("EventFollowID")->GetDWord()))
            return thread;
    }
    return CreateEventFollowThread(event, dbid);
}

// A "Follows" that is not a collection is treated as missing, so callers may convert a non-null
// answer without a further check.
HObject* GetEventThreadFollows(HObject* thread)
{
    HObject* follows = thread ? thread->GetObject("Follows") : nullptr;
    return Collection(follows) ? follows : nullptr;
}

// The event keeps its two numbers. They then lead to no thread, and a later comment gets a new one
// in the same file.
bool RemoveEventFollowThread(HObject* event)
{
    const int32_t dbid = event->GetProperty("FollowDBID")->GetInt();
    HObject* calendar = dbid != 0 ? FindEventCalendarObject(dbid) : nullptr;
    HCollection* threads = Collection(calendar ? calendar->GetObject("EventFollows") : nullptr);
    const uint32_t threadId = event->GetProperty("EventFollowID")->GetDWord();
    HObject* thread = threads ? threads->GetByID(threadId) : nullptr;
    if (!thread)
        return true;
    HCollection* comments = Collection(GetEventThreadFollows(thread));
    // Must run before the thread goes, because the file paths are built from the entries inside
    // its comments.
    for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();)
        RemoveEventCommentFiles(dbid, it->GetNext());
    return threads->RemoveByID(threadId) != 0;
}

// Queues the files alone and leaves the "AttachFiles" entries in place; the callers delete the
// comment or the whole thread afterwards. A null comment or one without attachments queues
// nothing.
void RemoveEventCommentFiles(int32_t dbid, HObject* comment)
{
    HCollection* files = Collection(comment ? comment->GetObject("AttachFiles") : nullptr);
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* entry = it->GetNext())
            actions.QueueFileRemove(CommentFilePath(dbid, entry->GetID()).c_str());
    }
}

void CheckEventCommentFiles(const std::vector<uint32_t>& draftIds)
{
    // The result is dropped on purpose: what counts here is that a bad id throws.
    FindAttachableDrafts(draftIds);
}

void AttachEventCommentFiles(int32_t dbid, HObject* comment, const std::vector<uint32_t>& draftIds)
{
    if (draftIds.empty())
        return;
    // Looked up before the list is touched, so a refused id leaves the comment's "AttachFiles"
    // unchanged.
    const std::vector<HObject*> drafts = FindAttachableDrafts(draftIds);
    // Clears any earlier list so that the new one holds just these drafts; an empty id list has
    // returned above and leaves it alone.
    comment->SetObject("AttachFiles", nullptr);
    HCollection* list = Collection(GetChildObject(comment, "AttachFiles", IFACE_COLLECTION, "List"));
    for (HObject* draft : drafts) {
        HPersist* entry = CreateObjectByClassName("Object", comment);
        if (!list->AddTail(entry))
            HTHROW(HServerException, kListMissing);
        entry->SetProperty("FileName", *draft->GetProperty("FileName"));
        entry->SetProperty("Size", *draft->GetProperty("Size"));
        // The target path needs the id of the new entry, the source path that of the draft.
        const std::string source = DraftSourcePath(draft->GetID());
        GetGeneralSystem()->GetFileActions().QueueFileMove(source.c_str(),
                                                           CommentFilePath(dbid, entry->GetID()).c_str(), false);
        // Read from the draft's path, where the file still lies because the queued move runs after
        // the commit. An answer of 0 stores no property.
        if (const int orientation = GetJpegExifOrientation(source.c_str()))
            entry->SetProperty("ExifOrientation", HValue().SetInt(orientation));
    }
}
