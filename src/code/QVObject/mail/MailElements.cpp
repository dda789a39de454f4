// The mail elements (see MailElements.h).
#include "QVObject/mail/MailElements.h"

#include <string>

#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailDeleteLog.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailHistory.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailformat/HMailPart.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Places mail elements in folders, moves them, flags them and deletes them, keeping the folder
// indexes, unread counts and size totals in step with the links. Public functions taking an id
// resolve it through the element map first and then work on the element found. Moves, Trash and
// restore are built from one pair: DetachMailFromFolder takes the element out of its folder's
// indexes and AddMailToFolder enters it in the next one's. Deletion for good ends in
// DeleteMailElement, which reads what it needs from the element, removes it from the map, and then
// settles counters and files.
constexpr int kServerError = 101;
constexpr int kNotFound = 501;
constexpr int kTooManyMails = 14714;
constexpr int32_t kTrashCleanInterval = 300;
constexpr int kTrashCleanAtMost = 100;
constexpr int32_t kSecondsPerDay = 86400;

// A null element or one without a type is of no kind; the case of the type is ignored.
bool IsKind(HObject* element, const char* kind)
{
    const char* type = element ? element->GetProperty("ElementType")->GetText() : nullptr;
    return type && *type && CompareNoCase(type, kind, -1, -1) == 0;
}

uint32_t SizeOf(HObject* element)
{
    return element->GetProperty("Size")->GetDWord();
}

// The unsigned number goes into a signed value bit for bit, so 3000000000 is held as -1294967296.
// Readers therefore have to use GetDWord, as SizeOf does.
HValue DWordKey(uint32_t value)
{
    HValue key;
    return key.SetInt(static_cast<int32_t>(value));
}


// Turns a refused index entry or link removal into an exception, so that the caller does not go on
// to adjust counters for a change that did not happen.
void Require(bool done)
{
    if (!done)
        HTHROW(HServerException, kServerError);
}

// Into Trash without leaving a folder first; fromFolderID becomes "FID".
void EnterTrash(HTarget* element, uint32_t fromFolderID)
{
    HFolder* trash = GetMailTrashFolder();
    // One clock reading serves both the key in the delete index and "DTime". CleanMailTrash walks
    // that index but compares "DTime", so the two have to agree.
    const int32_t now = GetMyFolderNow();
    Require(GetMailTrashDeletes()->Add(MyFolderStamp(now), element));
    // An unread mail counts as unread in Trash as well; a caller that moves it has already taken
    // it off the old folder's count.
    AddMailToFolder(element, trash, true);
    element->SetProperty("DTime", MyFolderStamp(now));
    element->SetProperty("FID", DWordKey(fromFolderID));
}

std::string FilePath(uint32_t id)
{
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/Personal/" + std::to_string(LoginUserID()) + "/" +
           std::to_string(id);
}

// Takes a received mail's own id as well as the id of a file kept by a sent mail: both lie in the
// login user's folder.
void QueueRemove(uint32_t id)
{
    GetGeneralSystem()->GetFileActions().QueueFileRemove(FilePath(id).c_str());
}

// The entries are collected before the first visit, so a visitor may change them without
// disturbing the iterator. A null list, or one of another class, gets no visits.
template <class Visit>
void ForEachListed(HObject* list, Visit visit)
{
    auto* entries = dynamic_cast<HContainerList*>(list);
    std::vector<HObject*> objects;
    for (HIterator* it = entries ? entries->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* entry = it->GetNext())
            objects.push_back(entry);
    }
    for (HObject* entry : objects)
        visit(entry);
}

// The records of the parts that a strip leaves only named.
class StrippedParts : public HMail::MultiPartFunctor {
public:
    explicit StrippedParts(HObject* files) : m_files(dynamic_cast<HContainerList*>(files)) {}
    int operator()(HMailPart* part) override;

private:
    HContainerList* m_files;
    // True until the first part has been seen, whatever its type.
    bool m_first = true;
};

// Only the first part can be exempt, as the mail's text: with the parts text/plain, image/png,
// text/plain, the last two get a record. A mail that begins with text/html gets a record for that
// part too.
int StrippedParts::operator()(HMailPart* part)
{
    HObject* object = part;
    const char* type = object->GetProperty("MIMEType")->GetText();
    const bool first = m_first;
    m_first = false;
    if (first && type &&
        (CompareNoCase(type, "text/plain", -1, -1) == 0 || CompareNoCase(type, "multipart/alternative", -1, -1) == 0))
        return 1;
    HPersist* entry = CreateObjectByClassName("Object", m_files);
    Require(entry && m_files->AddTail(entry));
    entry->SetProperty("FileName", *object->GetProperty("Name"));
    entry->SetProperty("Type", *object->GetProperty("MainType"));
    entry->SetProperty("SubType", *object->GetProperty("SubType"));
    return 1;
}

// A new size, also where the folder's size index files the element.
void ChangeElementSize(HTarget* element, uint32_t newSize)
{
    // The index is rekeyed while "Size" still holds the old value, since the old size is the key
    // under which the element is filed now.
    RekeyMailSizeIndex(GetMailElementFolder(element), element, SizeOf(element), newSize);
    element->SetProperty("Size", DWordKey(newSize));
}

void StripSentMail(HTarget* element)
{
    uint64_t removed = 0;
    ForEachListed(element->GetObject("Files"), [&](HObject* file) {
        // A file without a size counts as stripped already. Emptying "Size" below makes a second
        // strip pass over it, so its bytes are not subtracted twice.
        const uint32_t size = SizeOf(file);
        if (size == 0)
            return;
        removed += size;
        file->SetProperty("Size", HValue());
        QueueRemove(file->GetID());
    });
    const uint64_t size = SizeOf(element);
    // The subtraction stops at 0: with a recorded size of 500 and files of 700 bytes together, the
    // unsigned difference would otherwise wrap to 4294967096.
    ChangeElementSize(element, static_cast<uint32_t>(removed > size ? 0 : size - removed));
    AdjustMailSize(false, true, false, true, removed);
}

void StripReceivedMail(HTarget* element)
{
    auto* mail = dynamic_cast<HMail*>(element);
    if (!mail || !IsStoredReceivedMail(element))
        HTHROW(HServerException, kNotFound);
    // The parts and the text are read from the raw message, which lies in
    // the user's folder until the commit removes it.
    const std::string userKey = std::to_string(LoginUserID());
    mail->SetPersonalOwner(userKey.c_str());
    StrippedParts parts(GetChildObject(element, "Files", IFACE_COLLECTION, HContainerList::kClassName));
    mail->WalkParts(parts, false, false);
    const uint32_t oldSize = SizeOf(element);
    // What remains is measured as the length of the text/plain content alone, and that becomes the
    // mail's size.
    const uint32_t newSize = mail->GetContentLength(userKey.c_str(), "text/plain");
    ChangeElementSize(element, newSize);
    // The total loses the whole old size and then gains the new one: 90000 bytes off and 1200 on,
    // for example. Two steps avoid an unsigned difference that would wrap if the text came out
    // longer than the recorded size.
    AdjustMailSize(true, false, false, true, oldSize);
    AdjustMailSize(true, false, false, false, newSize);
    QueueRemove(element->GetID());
}

// The personal store also holds the elements of the personal folders: an id
// counts as a mail only when the element map holds it.
bool IsEnteredInMap(HTimeStampMap* map, HTarget* element)
{
    HObject* found = map->Lookup(MyFolderStamp(GetElementCTime(element)));
    if (found == element)
        return true;
    // Mails created in the same second share a key, and the map then answers with a collection of
    // them instead of a single element. The element is sought in it by identity.
    HCollection* rows = InterfaceOf<HCollection>(found);
    for (HIterator* it = rows ? rows->GetIterator() : nullptr; it && it->HasNext();) {
        if (it->GetNext() == element)
            return true;
    }
    return false;
}

}  // namespace

// Being listed here gives an element its "Flag" link, and that link is what IsMailElementFlagged
// asks for.
HTimeStampMap* GetMailFlagIndex()
{
    HObject* flag = GetChildObject(GetPersonalMailObject(), "Flag", IFACE_TARGET, "Object");
    return dynamic_cast<HTimeStampMap*>(
        GetRelationObject(flag, "Elements", RELATION_MAP, "Flag", HMyFolderRelation::kClassName));
}

// Fetching the map does more than a lookup: a guest is refused first, and PlaceReceivedMailFiles
// runs for the login user before the map is fetched or made.
HTimeStampMap* GetMailElementMap()
{
    PlaceReceivedMailFiles(RequireMailLogin()->GetID());
    auto* map = dynamic_cast<HTimeStampMap*>(
        GetChildObject(GetPersonalMailObject(), "Elements", IFACE_MAP, HMyFolderMap::kClassName));
    if (!map)
        HTHROW(HServerException, kNotFound);
    return map;
}

HTarget* FindMailElement(uint32_t elementID)
{
    HTimeStampMap* map = GetMailElementMap();
    HTarget* element = LoadMyFolderElement(map, elementID);
    return element && IsEnteredInMap(map, element) ? element : nullptr;
}

HTarget* GetMailElement(uint32_t elementID)
{
    HTarget* element = FindMailElement(elementID);
    if (!element)
        HTHROW(HServerException, kNotFound);
    return element;
}

bool IsMailElement(HObject* element) { return IsKind(element, "Mail"); }
bool IsSentMailElement(HObject* element) { return IsKind(element, "SentMail"); }
bool IsMailNoteElement(HObject* element) { return IsKind(element, "Note"); }

// Both tests count: the type says it is a received mail, and the class makes sure that HMail's
// methods can be called on it.
bool IsStoredReceivedMail(HObject* element)
{
    return dynamic_cast<HMail*>(element) && IsMailElement(element);
}

// A null element reads as unread here, which is why IsUnreadReceivedMail tests the kind first.
bool IsMailRead(HObject* element) { return element && element->GetProperty("Read")->GetInt() != 0; }
bool IsUnreadReceivedMail(HObject* element) { return IsMailElement(element) && !IsMailRead(element); }

bool IsMailElementInTrash(HObject* element)
{
    HFolder* folder = GetMailElementFolder(element);
    return folder && IsMailTrashFolderObject(folder);
}

bool IsMailElementFlagged(HObject* element)
{
    auto* target = InterfaceOf<HTarget>(element);
    return target && target->GetRelation("Flag", RELATION_MAP_LINK, nullptr) != nullptr;
}

void CheckMailElementCount()
{
    // Reaching the limit is enough to refuse: with a limit of 5000, a map of 4999 elements takes
    // one more and a map of 5000 none.
    if (GetMailElementMap()->GetEntryCount() >= GetGeneralServer()->GetMailCountLimit())
        HTHROW(HQVException, kTooManyMails);
}

HTarget* CreateMailElement(HTimeStampMap* map, const char* elementType, int32_t cTime, int32_t mTime,
                           const char* className, bool checkCount)
{
    if (checkCount)
        CheckMailElementCount();
    return CreateMyFolderElement(map, elementType, cTime, mTime, className);
}

// The folder's element and flagged indexes are keyed by creation time, its news index by
// modification time. The element must have left its former folder, since each of these entries
// also sets a link on it.
void AddMailToFolder(HTarget* element, HFolder* folder, bool countUnread)
{
    Require(GetMailFolderElements(folder)->Add(MyFolderStamp(GetElementCTime(element)), element) &&
            GetMailFolderWhatsNew(folder)->Add(MyFolderStamp(GetElementMTime(element)), element));
    AddToMailSizeIndex(folder, element, SizeOf(element));
    if (countUnread && IsUnreadReceivedMail(element))
        IncrementMailUnreadCount(folder);
    // The flag belongs to the mail and not to the folder, so a flagged mail is entered in the
    // flagged index of whichever folder it comes to.
    if (IsMailElementFlagged(element))
        Require(GetMailFolderFlagged(folder)->Add(MyFolderStamp(GetElementCTime(element)), element));
}

void DetachMailFromFolder(HTarget* element, bool countUnread)
{
    // The folder is fetched before its links go, because the size index and the unread count below
    // still need it.
    HFolder* folder = GetMailElementFolder(element);
    Require(element->RemoveRelation("Folder") && element->RemoveRelation("WFolder"));
    RemoveFromMailSizeIndex(folder, element);
    // An unflagged element has no such link, so it is asked for before a removal that must
    // succeed. The user's own flag index stays as it is, and AddMailToFolder can file the flag
    // again.
    if (element->GetRelation("FFolder", RELATION_MAP_LINK, nullptr))
        Require(element->RemoveRelation("FFolder"));
    if (countUnread && IsUnreadReceivedMail(element))
        DecrementMailUnreadCount(folder);
}

void PlaceReceivedMail(HTarget* element, HFolder* folder)
{
    if (IsMailTrashFolderObject(folder))
        EnterTrash(element, GetMailInboxFolder()->GetID());
    else
        AddMailToFolder(element, folder, true);
}

void FileReceivedMail(HTarget* element)
{
    PlaceReceivedMail(element, SelectMailFolderByFilters(element));
}

void MoveMailToTrash(uint32_t elementID)
{
    HTarget* element = GetMailElement(elementID);
    HFolder* from = GetMailElementFolder(element);
    // Noted before the detach, which cuts the links to the folder; 0 stands for an element that
    // was in none.
    const uint32_t fromID = from ? from->GetID() : 0;
    DetachMailFromFolder(element, true);
    EnterTrash(element, fromID);
}

void RestoreMailFromTrash(uint32_t elementID, uint32_t folderID)
{
    HTarget* element = GetMailElement(elementID);
    if (!IsMailElementInTrash(element))
        HTHROW(HServerException, kNotFound);
    // The target is looked up before anything changes, so an unknown folder leaves the mail in
    // Trash as it was.
    HFolder* target = GetMailFolder(folderID);
    DetachMailFromFolder(element, true);
    // The mail has to leave the delete index along with Trash, or CleanMailTrash would still come
    // upon it there.
    Require(element->RemoveRelation("DFolder"));
    element->SetProperty("DTime", HValue());
    AddMailToFolder(element, target, true);
}

bool MoveMailElement(HTarget* element, HFolder* folder)
{
    HFolder* source = GetMailElementFolder(element);
    auto linked = [&](const char* name) {
        return dynamic_cast<HFolder*>(element->GetRelation(name, RELATION_MAP_LINK, nullptr));
    };
    // "SFolder" may be missing, but when it is there it must name the same folder as the other two
    // links. The comparison comes before any change, so a mismatch is reported with nothing moved.
    HFolder* sized = linked("SFolder");
    if (!source || linked("WFolder") != source || (sized && sized != source))
        HTHROW(HServerException, kServerError);
    if (source == folder)
        return false;
    if (IsMailTrashFolderObject(folder)) {
        std::string text;
        // The log text is read while the mail is still in its old folder, and written only once
        // the move has succeeded.
        MailDeleteLogText(element, text);
        MoveMailToTrash(element->GetID());
        WriteMailDeleteLog("MoveToTrash", text);
    } else if (IsMailTrashFolderObject(source)) {
        RestoreMailFromTrash(element->GetID(), folder->GetID());
    } else {
        DetachMailFromFolder(element, true);
        AddMailToFolder(element, folder, true);
    }
    // Both folders have changed their contents, so both get a new version. A mail that was in the
    // target already returned earlier and stamps neither.
    StampMyFolderVersion(source);
    StampMyFolderVersion(folder);
    return true;
}

bool MoveMailElements(const std::vector<uint32_t>& elementIDs, uint32_t folderID)
{
    HFolder* folder = GetMailFolder(folderID);
    // Ids are taken in order, and an unknown one throws 501 when its turn comes. A mail that is
    // already in the folder is passed over without complaint.
    for (uint32_t id : elementIDs)
        MoveMailElement(GetMailElement(id), folder);
    return true;
}

bool DeleteMailElement(HTimeStampMap* map, uint32_t elementID)
{
    HTarget* element = LoadMyFolderElement(map, elementID);
    if (!element || !IsEnteredInMap(map, element))
        return true;
    HFolder* folder = GetMailElementFolder(element);
    // Everything needed later is read now, because the element must not be used once the map has
    // removed it.
    const bool unread = IsUnreadReceivedMail(element);
    const bool received = IsMailElement(element);
    const bool sent = IsSentMailElement(element);
    const bool note = IsMailNoteElement(element);
    const uint32_t size = SizeOf(element);
    std::vector<uint32_t> sentFiles;
    std::vector<uint32_t> cabinetFiles;
    if (sent && element->GetProperty("FileDeleted")->GetInt() == 0)
        ForEachListed(element->GetObject("Files"), [&](HObject* file) { sentFiles.push_back(file->GetID()); });
    HMyFolderServices& services = GetMyFolderServices();
    if (auto* ids = note ? dynamic_cast<HValues*>(element->GetObject("FileIDs")) : nullptr) {
        for (int32_t i = 0; i < ids->GetCount(); ++i) {
            const uint32_t fileID = ids->GetAt(i)->GetDWord();
            // Only files still in the hidden folder go with the draft; a listed file that lies
            // elsewhere in the cabinet stays.
            if (fileID && services.IsFileInHiddenFolder(fileID))
                cabinetFiles.push_back(fileID);
        }
    }
    // The map decides: if it refuses, counters and files are left untouched.
    if (!map->Remove(MyFolderStamp(GetElementCTime(element)), elementID))
        return false;
    if (unread)
        DecrementMailUnreadCount(folder);
    AdjustMailSize(received, sent, note, true, size);
    // Each kind keeps its files differently: a received mail has one file under its own id, a sent
    // mail has files under their own ids, and a draft has cabinet files, which are removed through
    // the cabinet's services.
    if (received)
        QueueRemove(elementID);
    for (uint32_t fileID : sentFiles)
        QueueRemove(fileID);
    for (uint32_t fileID : cabinetFiles)
        services.RemoveFile(fileID);
    return true;
}

bool DeleteMail(uint32_t elementID, bool asSpam)
{
    HTarget* element = FindMailElement(elementID);
    // A mail that is gone already counts as deleted, so repeating a request does no harm.
    if (!element)
        return true;
    const bool inTrash = IsMailElementInTrash(element);
    std::string text;
    // No log is written here: MoveMailElement does that when the spam folder turns out to be
    // Trash.
    if (asSpam && IsMailElement(element) && !inTrash) {
        MoveMailToSpamFolder(elementID);
        return true;
    }
    MailDeleteLogText(element, text);
    if (asSpam && IsMailElement(element))
        AddSpamSenderFromMail(elementID);
    if (inTrash || !IsMailTrashUsed()) {
        const bool done = DeleteMailElement(GetMailElementMap(), elementID);
        if (done)
            WriteMailDeleteLog("DeleteMail", text);
        return done;
    }
    MoveMailToTrash(elementID);
    WriteMailDeleteLog("MoveToTrash", text);
    return true;
}

void MoveMailToSpamFolder(uint32_t elementID)
{
    HTarget* element = GetMailElement(elementID);
    HFolder* folder = GetMailFilterFolder(GetPersonalSpamFilter());
    // Tested before the sender is added, so a filter without a usable folder gains no condition
    // from a failed call.
    if (!folder)
        HTHROW(HServerException, kNotFound);
    AddSpamSenderFromMail(elementID);
    MoveMailElement(element, folder);
}

HRemovalDeadline& GetMailElementDeadline()
{
    static HRemovalDeadline deadline;
    return deadline;
}

bool DeleteMailElements(std::vector<uint32_t>& elementIDs, bool* timedOut, bool asSpam)
{
    HRemovalDeadline& deadline = GetMailElementDeadline();
    deadline.HasPassed();
    if (elementIDs.empty())
        return false;
    HMyFolderServices& services = GetMyFolderServices();
    if (!services.AreRemovalStoresOpen())
        HTHROW(HServerException, kServerError);
    size_t done = 0;
    for (int sinceCommit = 0; done < elementIDs.size(); ++done) {
        if (timedOut && deadline.HasPassed()) {
            *timedOut = true;
            break;
        }
        // Unknown ids still count as done, so they leave the list with the others, but they do not
        // bring the next commit nearer.
        if (!FindMailElement(elementIDs[done]))
            continue;
        DeleteMail(elementIDs[done], asSpam);
        if (++sinceCommit == kRemovalPortion) {
            services.CommitRemovalPortion();
            sinceCommit = 0;
        }
    }
    if (timedOut && *timedOut) {
        // If the time runs out before the third of the ids 5, 6, 7, 8, done is 2 and the caller
        // keeps 7 and 8 for its next call.
        elementIDs.erase(elementIDs.begin(), elementIDs.begin() + static_cast<std::ptrdiff_t>(done));
        // Reached when the caller passes timedOut still set from an earlier round and this round
        // gets to the end: done is then the full length, the list empties and the mark is cleared.
        if (elementIDs.empty())
            *timedOut = false;
    }
    return true;
}

bool CleanMailTrash()
{
    // Runs on each call, even when the interval below ends the clean-up early.
    PruneMailHistories();
    HFolder* trash = GetMailTrashFolder();
    auto* deletes = dynamic_cast<HTimeStampMap*>(trash->GetRelation("Deletes", RELATION_MAP, nullptr));
    if (!deletes)
        return true;
    HObject* mail = GetPersonalMailObject();
    const int32_t now = GetMyFolderNow();
    const HValue* last = mail->GetProperty("CleanTrashTime");
    // Without a stored time the clean-up runs at once. After a run at 1000, a call at 1300 is
    // still too early and one at 1301 goes ahead.
    if (last->GetTag() == HValue::kTimeStamp && static_cast<int64_t>(now) - last->GetTimeStamp() <= kTrashCleanInterval)
        return true;
    mail->SetProperty("CleanTrashTime", MyFolderStamp(now));
    // With 30 days and a clock of 10000000 the limit is 7408000: mails with an earlier "DTime"
    // have expired, and one of exactly that time stays.
    const int64_t cutOff = static_cast<int64_t>(now) - static_cast<int64_t>(GetTrashDustDays()) * kSecondsPerDay;
    // Ids are gathered first and deleted after the walk, since each deletion takes an entry out of
    // the index being walked.
    std::vector<uint32_t> expired;
    deletes->SetProperty("CanIterate", GetTrueValue());
    deletes->SetProperty("Reverse", GetFalseValue());
    for (HIterator* it = deletes->Iterate(); it && it->HasNext() && expired.size() < kTrashCleanAtMost;) {
        HObject* element = it->GetNext();
        if (!element)
            continue;
        // The index runs from the oldest deletion on, so the first mail that has not expired ends
        // the search.
        if (element->GetProperty("DTime")->GetTimeStamp() >= cutOff)
            break;
        expired.push_back(element->GetID());
    }
    deletes->SetProperty("CanIterate", GetFalseValue());
    bool allDone = true;
    for (uint32_t id : expired)
        allDone = DeleteMailElement(GetMailElementMap(), id) && allDone;
    return allDone;
}

bool SetMailFlag(uint32_t elementID, bool on)
{
    HTarget* element = FindMailElement(elementID);
    HTimeStampMap* index = element ? GetMailFlagIndex() : nullptr;
    if (!index)
        return false;
    if (on == IsMailElementFlagged(element))
        return true;
    const HValue key = MyFolderStamp(GetElementCTime(element));
    // A flag lives in two places, the user's index and the folder's flagged index, and both have
    // to go. The second is skipped for an element that has no link to it.
    if (!on)
        return index->Remove(key, elementID) &&
               (!element->GetRelation("FFolder", RELATION_MAP_LINK, nullptr) || element->RemoveRelation("FFolder"));
    HFolder* folder = GetMailElementFolder(element);
    return index->Add(key, element) && (!folder || GetMailFolderFlagged(folder)->Add(key, element));
}

void MarkMailRead(HTarget* element)
{
    // This test keeps the unread count right: a second call for the same mail finds it read and
    // subtracts nothing.
    if (!IsUnreadReceivedMail(element))
        return;
    element->SetProperty("Read", GetTrueValue());
    DecrementMailUnreadCount(GetMailElementFolder(element));
    RecordMailHistory(element);
}

void MarkMailRead(uint32_t elementID)
{
    // An unknown id gives null, which is no unread mail, so nothing happens.
    MarkMailRead(FindMailElement(elementID));
}

bool StripMailAttachments(uint32_t elementID)
{
    HTarget* element = FindMailElement(elementID);
    if (!element)
        return false;
    // A draft or note keeps its files: they are the mail still being written.
    if (IsSentMailElement(element))
        StripSentMail(element);
    else if (IsMailElement(element))
        StripReceivedMail(element);
    return true;
}
