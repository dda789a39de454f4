// Maintenance of the message stores (see MessageMaintenance.h).
#include "QVObject/message/MessageMaintenance.h"

#include <string>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageSetWalk.h"
#include "QVObject/message/MessageStoreNames.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/values/Clock.h"
#include "TXTools/strings/DecimalDWord.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/values/HValue.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/shell/HStoreServices.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kCommitFailed = 403;
constexpr int kFoldersPerCommit = 100;
constexpr int32_t kSecondsPerCommit = 5;

HDatabase* StoreOf(bool isPrivate)
{
    auto* root = InterfaceOf<HPersist>(GetMessageStore(isPrivate));
    return root ? root->GetStore() : nullptr;
}

// --- Status folders.

std::string StatusRoot()
{
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/" + kMessageStoreName;
}

// The sub-folders of the folder named by a number as the system writes one
// ("0123" is somebody else's folder, not number 123), in name order.
template <class Visit>
void ForEachNumberedFolder(const std::string& folder, Visit visit)
{
    HStringList paths;
    ListDirectory(folder.c_str(), &paths, EntryDirectory);
    for (auto* node = paths.GetHeadPosition(); node;) {
        const std::string path = paths.GetNext(node).GetText();
        const std::string name = path.substr(path.rfind('/') + 1);
        uint32_t number = 0;
        if (IsIntegerText(name.c_str(), static_cast<int>(name.size())) &&
            ParseDecimalDWord(name.c_str(), number) && !visit(path, number))
            return;
    }
}

class StatusFolderCleaner {
public:
    explicit StatusFolderCleaner(int32_t seconds) : m_deadline(GetNow() + seconds), m_lastCommit(GetNow()) {}

    // Whether the work may go on.
    bool Clean(const std::string& path, int32_t dbid, uint32_t messageID)
    {
        if (FindMessage(dbid, messageID, true)) {
            if (auto convert = GetMessageHooks().convertStatusFolder)
                convert(dbid, messageID);
        } else if (!IsAttachmentFolderID(dbid, messageID)) {
            RemoveDirectory(path.c_str(), true);
        }
        ++m_count;
        if (m_count % kFoldersPerCommit == 0 || GetNow() - m_lastCommit > kSecondsPerCommit) {
            CommitAndCloseStores();
            m_lastCommit = GetNow();
        }
        return GetNow() <= m_deadline;
    }

    int32_t GetCount() const { return m_count; }

private:
    // The folded status files go once the read times that hold them are
    // committed.
    static void CommitAndCloseStores()
    {
        CommitMessageStore(true);
        CloseMessageStore(true);
        CommitOpenMessageDatabases();
        CommitMessageDatabases(0);
        FlushMessageStatusFiles();
    }

    int32_t m_deadline;
    int32_t m_lastCommit;
    int32_t m_count = 0;
};

// --- Follows of older releases.

void AppendFileID(HObject* follow, const HValue& fileID)
{
    if (auto* ids = InterfaceOf<HVector>(GetIdList(follow, "FileIDs")))
        ids->Add(fileID);
}

// keepZero: the "Message" store keeps a 0 as it was; the bulletin store
// drops it.
void ConvertFollowsOf(HObject* message, bool keepZero)
{
    WalkMessageSet(message->GetObject("Follows"), true, [&](HObject* follow) {
        const HValue fileID(*follow->GetProperty("FileID"));
        if (fileID.IsEmpty())
            return true;
        follow->RemoveProperty("FileID");
        if (keepZero || fileID.GetInt() > 0)
            AppendFileID(follow, fileID);
        return true;
    });
}

// A store without messages, or missing altogether, has nothing to convert
// and is left as it is.
HObject* FindMessageTree(bool isPrivate)
{
    HObject* store = GetMessageStore(isPrivate);
    return store ? store->GetObject(isPrivate ? "PrivateMessages" : "PublicMessages") : nullptr;
}

void ConvertPrivateSet(HObject* set)
{
    if (!set)
        return;
    if (auto hidden = GetMessageHooks().getHiddenFolder)
        hidden(kMessageStoreName, 0, nullptr);
    WalkMessageSet(set, true, [](HObject* message) {
        ConvertFollowsOf(message, true);
        return true;
    });
}

void ClearList(HObject* object, const char* name)
{
    if (auto* list = InterfaceOf<HVector>(object->GetObject(name)))
        list->RemoveAll();
}

void ClearRecord(HObject* object, const char* name)
{
    if (auto* record = InterfaceOf<HRecord>(object->GetObject(name)))
        record->RemoveAllValues();
}

} // namespace

bool IsAttachmentFolderID(int32_t dbid, uint32_t id)
{
    HDatabase* store = dbid == 0 ? StoreOf(true) : nullptr;
    return store && store->Contains(id);
}

void CommitMessageStore(bool isPrivate)
{
    HDatabase* store = StoreOf(isPrivate);
    if (!store || store->GetOpenMode() <= HDatabase::kReadOnly || store->Commit(0))
        return;
    auto* file = dynamic_cast<HSQLiteDatabase*>(store);
    GetStoreServices()->ReportDatabaseError(store, file ? file->GetFileName().GetText() : "");
    HTHROW(HServerException, kCommitFailed);
}

void CloseMessageStore(bool isPrivate)
{
    HDatabase* store = StoreOf(isPrivate);
    if (store && store->IsOpen())
        store->Close(nullptr);
}

void FlushMessageStatusFiles()
{
    if (auto flush = GetMessageHooks().flushMessageStatus)
        flush();
}

void DiscardMessageStatusChanges()
{
    if (auto discard = GetMessageHooks().discardMessageStatus)
        discard();
}

int32_t CleanMessageStatusFolders(int32_t seconds)
{
    StatusFolderCleaner cleaner(seconds);
    bool goOn = true;
    ForEachNumberedFolder(StatusRoot() + "/Confirmed", [&](const std::string& dbFolder, uint32_t dbid) {
        // Store 0's folders lie directly below Message; a "Confirmed/0" is
        // none of the numbered stores' and is left alone.
        if (dbid == 0)
            return true;
        ForEachNumberedFolder(dbFolder, [&](const std::string& path, uint32_t messageID) {
            goOn = cleaner.Clean(path, static_cast<int32_t>(dbid), messageID);
            return goOn;
        });
        return goOn;
    });
    if (goOn) {
        ForEachNumberedFolder(StatusRoot(), [&](const std::string& path, uint32_t messageID) {
            return cleaner.Clean(path, 0, messageID);
        });
    }
    return cleaner.GetCount();
}

void ConvertStoreFollowFiles()
{
    auto hidden = GetMessageHooks().getHiddenFolder;
    WalkMessageSet(FindMessageTree(false), true, [&](HObject* thread) {
        if (HObject* box = GetThreadBox(thread); box && hidden)
            hidden("Forum", box->GetID(), box);
        ConvertFollowsOf(thread, false);
        return true;
    });
    ConvertPrivateSet(FindMessageTree(true));
}

void ConvertDistributedFollowFiles()
{
    const int32_t files = GetMessageDatabaseMax();
    for (int32_t dbid = 1; dbid <= files; ++dbid)
        if (HObject* root = FindMessageDatabase(dbid))
            ConvertPrivateSet(root->GetObject("PrivateMessages"));
}

void ClearUserMessageLists()
{
    const uint32_t me = RequireLoginUserID();
    HObject* storeObject = GetStoreUserObject(me, true);
    for (const char* name : {"RIDs", "WIDs", "SIDs"})
        InterfaceOf<HVector>(GetIdList(storeObject, name))->RemoveAll();
    InterfaceOf<HRecord>(GetDeletedIdRecord(storeObject))->RemoveAllValues();
    ClearList(storeObject, "AIDs");
    ClearList(storeObject, "OIDs");
    ClearRecord(storeObject, "AIDTimes");
    ClearRecord(storeObject, "OIDTimes");
    HTarget* root = GetMyFolderObject();
    InterfaceOf<HVector>(GetIdList(root, "RIDs"))->RemoveAll();
    ClearRecord(root, "AIDTimes");
    ClearRecord(root, "OIDTimes");
}
