// Personal folders and memos (see MyFolders.h).
#include "QVObject/myfolder/MyFolders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/FolderTree.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

std::string DraftFilePath(uint32_t draftID)
{
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/Personal/" +
           std::to_string(LoginUserID()) + "/" + std::to_string(draftID);
}

HContainerList* FindDraftFiles()
{
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    HObject* draft = personal->GetObject("Draft");
    return draft ? dynamic_cast<HContainerList*>(draft->GetObject("Files")) : nullptr;
}

// Bytes of the stored draft file, or -1 when it cannot be examined.
int64_t DraftFileSize(uint32_t draftID)
{
    struct stat info {};
    return ::stat(DraftFilePath(draftID).c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

namespace {

constexpr int kServerError = 101;
constexpr int kNotFound = 501;
constexpr int kNotAdministrator = 10104;
constexpr int kBadInput = 10204;
constexpr int kMemoLimitExceeded = 14601;
constexpr int kDraftTooLarge = 14906;

const char* Text(const char* text)
{
    return text ? text : "";
}

const char* RequestText(HObject* request, const char* name)
{
    const char* text = request ? request->GetProperty(name)->GetString() : "";
    return Text(text);
}

void SetMyFolderNameMemo(HFolder* folder, const char* name, const char* memo)
{
    folder->SetProperty("Name", Text(name));
    folder->SetProperty("Memo", Text(memo));
}

void RequireAdministrator()
{
    RequireLoginUser();
    if (!GetMyFolderServices().IsAdministrator())
        HTHROW(HServerException, kNotAdministrator);
}

HTarget* FindUser(uint32_t userID)
{
    HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && userID ? InterfaceOf<HTarget>(users->GetByID(userID)) : nullptr;
}

HObject* FirstFolderElement(HFolder* folder)
{
    auto* elements = dynamic_cast<HTimeStampMap*>(folder->GetRelation("Elements", RELATION_MAP, nullptr));
    if (!elements || elements->GetEntryCount() == 0)
        return nullptr;
    elements->SetProperty("CanIterate", GetTrueValue());
    HIterator* it = elements->Iterate();
    HObject* first = it && it->HasNext() ? it->GetNext() : nullptr;
    elements->SetProperty("CanIterate", GetFalseValue());
    return first;
}

bool IsStale(HObject* cached, HTarget* root)
{
    if (root->GetProperty("FTime")->GetTag() != HValue::kTimeStamp)
        root->SetProperty("FTime", MyFolderStamp(GetMyFolderNow()));
    const HValue* utime = cached->GetProperty("UTime");
    return utime->GetTag() != HValue::kTimeStamp ||
           utime->GetTimeStamp() < root->GetProperty("FTime")->GetTimeStamp();
}

int64_t UpdateElementTotalSize(HTarget* memo)
{
    int64_t total = 0;
    HMyFolderServices& services = GetMyFolderServices();
    if (auto* files = dynamic_cast<HValues*>(memo->GetObject("FileIDs"))) {
        for (int32_t i = 0; i < files->GetCount(); ++i) {
            const uint32_t fileID = files->GetAt(i)->GetDWord();
            if (fileID && services.IsFileInHiddenFolder(fileID))
                total += services.GetFileSize(fileID);
        }
    }
    memo->SetProperty("TotalSize", static_cast<double>(total));
    memo->SetProperty("UTime", MyFolderStamp(GetMyFolderNow()));
    return total;
}

int32_t FileCount(HObject* memo)
{
    auto* files = dynamic_cast<HValues*>(memo->GetObject("FileIDs"));
    return files ? files->GetCount() : 0;
}

// The memo's and the user's counted sizes are recounted when next asked.
void ForgetMemoSizes(HTarget* memo)
{
    memo->RemoveProperty("UTime");
    GetMyFolderObject()->RemoveProperty("UTime");
}

int64_t ReadBytes(HObject* object, const char* name)
{
    return static_cast<int64_t>(object->GetProperty(name)->GetDouble());
}

}  // namespace

void DropRemovedFiles(HObject* owner)
{
    auto* files = dynamic_cast<HValues*>(owner->GetObject("FileIDs"));
    if (!files)
        return;
    for (int32_t i = files->GetCount() - 1; i >= 0; --i) {
        if (GetMyFolderServices().IsFileRemoved(files->GetAt(i)->GetDWord()))
            files->RemoveAt(i);
    }
}

HRemovalDeadline& GetFolderEmptyingDeadline()
{
    static HRemovalDeadline deadline;
    return deadline;
}

uint32_t AddMyFolder(const char* name, const char* memo, uint32_t parentID)
{
    CheckUTF8Input(name);
    HFolder* parent = parentID ? GetMyFolder(parentID) : GetMyFolderRoot();
    HFolder* folder = CreateChildFolder(GetMyFolderList(), parent);
    SetMyFolderNameMemo(folder, name, memo);
    SetMyFolderSubscribe(folder, true, false);
    StampMyFolderVersion(folder);
    StampMyFolderVersion(parent);
    return folder->GetID();
}

int ModifyMyFolder(uint32_t id, const char* name, const char* memo, uint32_t parentID)
{
    HFolder* folder = GetMyFolder(id);
    if (IsSpecialMyFolder(folder)) {
        StampMyFolderVersion(folder);
        folder->SetProperty("Memo", Text(memo));
        return 1;
    }
    CheckUTF8Input(name);
    StampMyFolderVersion(folder);
    SetMyFolderNameMemo(folder, name, memo);
    return parentID ? MoveMyFolder(folder, parentID) : 1;
}

int MoveMyFolder(HFolder* folder, uint32_t newParentID)
{
    HFolder* current = ParentFolder(folder);
    if (!current)
        return 0;
    if (current->GetID() == newParentID)
        return 1;
    if (IsFolderInSubtree(folder, newParentID))
        return 0;
    HFolder* parent = GetMyFolder(newParentID);
    if (!folder->RemoveRelation("Parent"))
        HTHROW(HServerException, kServerError);
    LinkToParent(folder, parent);
    StampMyFolderVersion(current);
    StampMyFolderVersion(parent);
    return 1;
}

int DeleteMyFolder(uint32_t id, bool purge, bool* timedOut)
{
    if (IsSpecialMyFolderID(id))
        return 0;
    if (!DeleteAllElements(id, purge, true, false, timedOut))
        return 0;
    if (timedOut && *timedOut)
        return 1;
    return RemoveEmptyMyFolder(id);
}

int DeleteAllElements(uint32_t id, bool purge, bool recurse, bool emptySubFolders, bool* timedOut)
{
    HRemovalDeadline& deadline = GetFolderEmptyingDeadline();
    deadline.HasPassed();
    if (recurse) {
        for (uint32_t sub : ChildFolderIDs(GetMyFolder(id))) {
            const int done = emptySubFolders ? DeleteAllElements(sub, purge, true, true, timedOut)
                                             : DeleteMyFolder(sub, purge, timedOut);
            if (!done)
                return 0;
            if (timedOut && *timedOut)
                return 1;
        }
    }
    HMyFolderServices& services = GetMyFolderServices();
    if (!services.AreRemovalStoresOpen())
        HTHROW(HServerException, kServerError);
    for (int sinceCommit = 0;;) {
        // Looked up again each time: a commit may have reloaded the objects.
        HFolder* folder = GetMyFolder(id);
        HObject* first = FirstFolderElement(folder);
        if (!first)
            return 1;
        if (timedOut && deadline.HasPassed()) {
            *timedOut = true;
            return 1;
        }
        const uint32_t elementID = first->GetID();
        if (IsMyFolderTrash(id) || !IsMyFolderTrashUsed()) {
            // A refused removal would otherwise hand back the same element forever.
            if (!RemoveMyFolderElement(GetMyFolderElementMap(), elementID, purge))
                return 0;
        } else {
            MoveElementToTrash(elementID);
        }
        if (++sinceCommit == kRemovalPortion) {
            services.CommitRemovalPortion();
            sinceCommit = 0;
        }
    }
}

int RemoveEmptyMyFolder(uint32_t id)
{
    HFolder* folder = GetMyFolder(id);
    if (IsSpecialMyFolder(folder) || !ChildFolderIDs(folder).empty() || FirstFolderElement(folder))
        return 0;
    StampMyFolderVersion(ParentFolder(folder));
    // The subscribe set must not keep the id of a folder that is gone.
    SetMyFolderSubscribe(folder, false, false);
    return GetMyFolderList()->RemoveByID(id);
}

uint32_t AddMemo(const char* subject, const char* text, uint32_t folderID, const char* html)
{
    if (!subject || !*subject)
        HTHROW(HServerException, kBadInput);
    CheckUTF8Input(subject);
    HFolder* folder = GetMyFolder(folderID);
    if (IsRootMyFolder(folder))
        HTHROW(HServerException, kServerError);
    const int32_t now = GetMyFolderNow();
    HTarget* memo = CreateMyFolderElement(GetMyFolderElementMap(), "Memo", now, now);
    memo->SetProperty("Subject", subject);
    memo->SetProperty("Data", Text(text));
    memo->SetProperty("HtmlData", Text(html));
    PutElementIntoFolder(memo, folder, false);
    GetMemoRelation()->AddTail(memo);
    return memo->GetID();
}

uint32_t AddMyFolderMemo(HObject* request, uint32_t folderID, const std::vector<uint32_t>& draftIDs,
                         const char* group)
{
    const uint32_t id = AddMemo(RequestText(request, "Subject"), RequestText(request, "Data"), folderID,
                                RequestText(request, "HtmlData"));
    AttachFilesToMemo(GetMyFolderElement(id), draftIDs, group);
    return id;
}

int ModifyMemo(uint32_t id, const char* subject, const char* text, const char* html)
{
    if (!subject || !*subject)
        HTHROW(HServerException, kBadInput);
    CheckUTF8Input(subject);
    HTarget* memo = GetMyFolderElement(id);
    if (!IsMemoElement(memo))
        HTHROW(HServerException, kNotFound);
    const int32_t oldMTime = GetElementMTime(memo);
    const int32_t now = GetMyFolderNow();
    memo->SetProperty("Subject", subject);
    memo->SetProperty("Data", Text(text));
    memo->SetProperty("HtmlData", Text(html));
    memo->SetProperty("MTime", MyFolderStamp(now));
    HContainerList* memos = GetMemoRelation();
    if (memos->ContainsID(id))
        memos->MoveToTail(id);
    else
        memos->AddTail(memo);
    HFolder* folder = GetElementFolder(memo);
    return folder ? GetFolderWhatsNewRelation(folder)->ChangeKey(MyFolderStamp(oldMTime), id, MyFolderStamp(now)) : 0;
}

bool ModifyMyFolderMemo(uint32_t id, HObject* request, const std::vector<uint32_t>& draftIDs, const char* group)
{
    if (!ModifyMemo(id, RequestText(request, "Subject"), RequestText(request, "Data"),
                    RequestText(request, "HtmlData")))
        return false;
    AttachFilesToMemo(GetMyFolderElement(id), draftIDs, group);
    return true;
}

std::vector<HObject*> CheckMemoFiles(const std::vector<uint32_t>& draftIDs)
{
    HContainerList* drafts = FindDraftFiles();
    std::vector<HObject*> files;
    int64_t addedBytes = 0;
    for (uint32_t draftID : draftIDs) {
        // Only the user's own drafts: an id from the request names nothing else.
        HObject* draft = drafts ? drafts->GetByID(draftID) : nullptr;
        if (!draft)
            continue;
        files.push_back(draft);
        addedBytes += std::max<int64_t>(DraftFileSize(draftID), 0);
    }
    if (files.empty())
        return files;
    HMyFolderServices& services = GetMyFolderServices();
    const uint32_t userID = LoginUserID();
    if (!services.PrepareHiddenFolder(userID))
        HTHROW(HToolsException, 2);
    if (IsMemoLimitExceeded(0, addedBytes))
        HTHROW(HQVException, kMemoLimitExceeded);
    const int64_t fileLimit = services.GetHiddenFolderFileSizeLimit(userID);
    for (HObject* draft : files) {
        if (fileLimit > 0 && DraftFileSize(draft->GetID()) > fileLimit)
            HTHROW(HQVException, kDraftTooLarge);
    }
    return files;
}

void AttachFilesToMemo(HTarget* memo, const std::vector<uint32_t>& draftIDs, const char* group)
{
    const int32_t kept = FileCount(memo);
    DropRemovedFiles(memo);
    if (FileCount(memo) != kept)
        ForgetMemoSizes(memo);
    const std::vector<HObject*> files = CheckMemoFiles(draftIDs);
    if (files.empty())
        return;
    // The limit check above counted the sizes; the files added now must
    // count at the next question, also within this second.
    ForgetMemoSizes(memo);
    HMyFolderServices& services = GetMyFolderServices();
    const uint32_t userID = LoginUserID();
    auto* fileIDs = dynamic_cast<HValues*>(GetChildObject(memo, "FileIDs", IFACE_VECTOR, HValues::kClassName));
    for (HObject* draft : files) {
        const uint32_t fileID = services.AddFileFromStoredFile(userID, Text(group),
                                                               DraftFilePath(draft->GetID()).c_str(),
                                                               draft->GetProperty("FileName")->GetString());
        if (!fileID || !fileIDs)
            continue;
        HValue value;
        fileIDs->Add(value.SetInt(static_cast<int32_t>(fileID)));
        for (const char* name : {"FileName", "Size", "TimeStamp", "ExifOrientation"})
            draft->RemoveProperty(name);
    }
}

int64_t GetElementTotalSize(uint32_t id)
{
    HTarget* memo = FindMyFolderElement(id);
    if (!IsMemoElement(memo))
        return 0;
    if (IsStale(memo, GetMyFolderObject()))
        return UpdateElementTotalSize(memo);
    return ReadBytes(memo, "TotalSize");
}

int64_t GetMemoTotalSize()
{
    HTarget* root = GetMyFolderObject();
    if (!IsStale(root, root))
        return ReadBytes(root, "MemoTotalSize");
    int64_t total = 0;
    HContainerList* memos = GetMemoRelation();
    std::vector<uint32_t> ids;
    for (HIterator* it = memos->GetIterator(); it && it->HasNext();) {
        if (HObject* memo = it->GetNext())
            ids.push_back(memo->GetID());
    }
    for (uint32_t id : ids)
        total += GetElementTotalSize(id);
    root->SetProperty("MemoTotalSize", static_cast<double>(total));
    root->SetProperty("UTime", MyFolderStamp(GetMyFolderNow()));
    return total;
}

int32_t GetUserMemoLimit(uint32_t userID)
{
    RequireLoginUser();
    if (userID != LoginUserID())
        RequireAdministrator();
    if (HTarget* user = FindUser(userID)) {
        const HValue* limit = user->GetProperty("MemoLimit");
        if (!limit->IsEmpty())
            return limit->GetInt();
    }
    // Read without making the settings: the main store may be open for
    // reading only, and a made object would fail its commit.
    HObject* config = GetGeneralSystem()->GetObject("Config");
    HObject* settings = config ? config->GetObject("MyFolder") : nullptr;
    return settings ? settings->GetProperty("UserLimit")->GetInt() : 0;
}

void SetMemoLimit(int32_t mebibytes)
{
    RequireAdministrator();
    RequireFormPost();
    GetMyFolderConfig()->SetProperty("UserLimit", mebibytes);
}

void SetMemoUserLimit(uint32_t userID, int32_t mebibytes)
{
    RequireAdministrator();
    RequireFormPost();
    HTarget* user = FindUser(userID);
    if (!user)
        return;
    if (mebibytes < 0)
        user->RemoveProperty("MemoLimit");
    else
        user->SetProperty("MemoLimit", mebibytes);
}

int IsMemoLimitExceeded(int64_t limitBytes, int64_t extraBytes)
{
    const int64_t limit =
        limitBytes > 0 ? limitBytes : static_cast<int64_t>(GetUserMemoLimit(LoginUserID())) << 20;
    if (limit <= 0)
        return 0;
    return GetMemoTotalSize() + extraBytes > limit ? 1 : 0;
}

void ImportMemoLimitRow(const std::vector<std::string>& columns)
{
    if (columns.size() < 3 || !IsNumberText(columns[2].c_str()))
        return;
    // Read as the value conversion reads numbers: clamped, never thrown.
    HValue number;
    number.SetString(columns[0].c_str());
    const uint32_t userID = IsDigits(columns[0].c_str()) ? number.GetDWord() : 0;
    number.SetString(columns[2].c_str());
    SetMemoUserLimit(userID, number.GetInt());
}
