// The Memo service's actions (see PApiMemoService.h). Items are counted by
// their own name, so other parameter elements are ignored and no items give
// an empty answer. Folder id 1 stands for the root of the personal folders:
// it is answered wherever folders are listed but is never a parent and holds
// no memos.
#include "QV/papi/PApiMemoService.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiMemoParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiFileAnswer.h"
#include "QV/papi/PApiIdItems.h"
#include "QV/papi/PApiMessageService.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr uint32_t kRootFolder = 1;
constexpr int kNoMemoFile = 14913;

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

HQVSystem& System()
{
    return dynamic_cast<HQVSystem&>(HSystem::GetInstance());
}

// Memos are stored with the cabinet's files; before anything reads it.
void OpenCabinetForWriting()
{
    System().SetStoreMode("Cabinet", HQVSystem::kWriteMode);
}

// The readers of the service; the item names are this file's constants.

int32_t CountOf(HPApiParamsFinder& finder, const char* item)
{
    int32_t count = 0;
    finder.CountItems(count, item);
    return count;
}

bool IsUserMemoFolder(uint32_t id)
{
    HContainerList* folders = id != kRootFolder ? GetMyFolderList() : nullptr;
    return folders && folders->ContainsID(id);
}

bool IsValidMemoFolder(uint32_t id)
{
    return IsUserMemoFolder(id) && *GetMyFolder(id)->GetProperty("Name")->GetString();
}

using papi::BoundInstant;

// Memo id -> its time (the deletion time in the trash, else the change
// time) for the memos of a user folder whose time lies within [start, end];
// an id already in the map keeps its first time.
void CollectMemoVersions(uint32_t folderID, int64_t start, const int64_t* end, std::map<uint32_t, uint32_t>& out)
{
    if (folderID == kRootFolder || !IsUserMemoFolder(folderID))
        return;
    HFolder* folder = GetMyFolder(folderID);
    const bool trash = folder == GetMyFolderTrash();
    HTimeStampMap* elements = GetFolderElementRelation(folder);
    if (!elements)
        return;
    // The map is ordered by creation time, not by change time: every entry
    // is looked at.
    elements->SetProperty("CanIterate", GetTrueValue());
    for (HIterator* it = elements->Iterate(); it && it->HasNext();) {
        HObject* element = it->GetNext();
        if (!element || !IsMemoElement(element))
            continue;
        const HValue* dtime = element->GetProperty("DTime");
        const int64_t time = trash && !dtime->IsEmpty() ? dtime->GetTimeStamp() : GetElementMTime(element);
        if (time >= start && !(end && time > *end))
            out.emplace(element->GetID(), static_cast<uint32_t>(time));
    }
    elements->SetProperty("CanIterate", GetFalseValue());
}

void WriteMemoFolder(HXmlRpcValue& result, uint32_t id)
{
    if (id == kRootFolder) {
        AppendIdStruct(result, id);
        return;
    }
    if (!IsUserMemoFolder(id))
        return;
    std::map<uint32_t, uint32_t> changed;
    CollectMemoVersions(id, OneMonthBefore(GetMyFolderNow()), nullptr, changed);
    auto folder = std::make_unique<HXmlRpcValue>();
    auto memos = std::make_unique<HXmlRpcValue>();
    for (const auto& entry : changed)
        AppendIdStruct(*memos, entry.first);
    if (!folder->AddIntMember("ID", static_cast<int32_t>(id)) || !folder->SetMember("Memos", memos.get()))
        HTHROW(HBadAllocException);
    memos.release();
    if (!result.AddArrayItem(folder.get()))
        HTHROW(HBadAllocException);
    folder.release();
}

void WriteMemo(HXmlRpcValue& result, uint32_t id)
{
    if (GetMemoRelation()->ContainsID(id))
        AppendIdStruct(result, id);
}

struct MemoFolderRecord {
    HBasicString<> name, description;
    uint32_t parent = 0;
};

MemoFolderRecord ReadMemoFolder(HPApiMemoParamsFinder& finder, const char* item, int32_t i)
{
    MemoFolderRecord record;
    if (!finder.GetItemAttr(item, i, "name", record.name))
        PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
    finder.GetItemAttr(item, i, "description", record.description);
    HBasicString<> parent;
    if (finder.GetItemAttr(item, i, "parent_folder_id", parent))
        ParseParamULong(parent.GetText(), record.parent);
    if (!IsValidMemoFolder(record.parent))
        record.parent = 0;
    return record;
}

struct MemoFile {
    HBasicString<> name, content;
};

struct MemoRecord {
    HBasicString<> subject, body, html;
    uint32_t folder = 0;
    std::vector<MemoFile> files;
    std::vector<uint32_t> removed;
};

// The whole item is read and checked first; its files are kept only when
// every item of the request reads.
MemoRecord ReadMemo(HPApiMemoParamsFinder& finder, const char* item, int32_t i)
{
    MemoRecord record;
    if (!finder.GetMemoAttr(item, i, "subject", record.subject))
        PAPI_PARAMETER_ERROR("subject", papi::kMissingParameter);
    finder.GetMemoAttr(item, i, "body", record.body);
    finder.GetMemoAttr(item, i, "html_body", record.html);
    finder.GetMemoULong(item, i, "folder_id", record.folder);
    for (int32_t j = 1, count = finder.CountMemoFiles(item, i); j <= count; ++j) {
        MemoFile file;
        HBasicString<> id;
        if (!finder.GetMemoFileAttr(item, i, j, "id", id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        if (!finder.GetMemoFileAttr(item, i, j, "name", file.name))
            PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
        if (!finder.GetFileContent(item, i, id.GetText(), file.content))
            PAPI_PARAMETER_ERROR("content", papi::kMissingParameter);
        if (!IsBase64Text(file.content.GetText(), std::strlen(file.content.GetText())))
            PAPI_PARAMETER_ERROR("content", papi::kBadParameter);
        RequireAttachableSize(file.content.GetText());
        record.files.push_back(std::move(file));
    }
    for (int32_t j = 1, count = finder.CountRemoveFileIds(item, i); j <= count; ++j) {
        uint32_t id = 0;
        if (finder.GetRemoveFileId(item, i, j, id))
            record.removed.push_back(id);
    }
    return record;
}

std::vector<MemoRecord> ReadMemos(HPApiMemoParamsFinder& finder, const char* item, std::vector<uint32_t>* ids)
{
    std::vector<MemoRecord> records;
    const int32_t count = CountOf(finder, item);
    for (int32_t i = 1; i <= count; ++i) {
        if (ids) {
            uint32_t id = 0;
            if (!finder.GetMemoULong(item, i, "id", id))
                PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
            ids->push_back(id);
        }
        records.push_back(ReadMemo(finder, item, i));
    }
    return records;
}

// The record's files as draft files of the user, then copied to the memo.
void AttachMemoFiles(uint32_t memoID, const MemoRecord& record)
{
    if (record.files.empty())
        return;
    std::vector<uint32_t> drafts;
    for (const MemoFile& file : record.files)
        drafts.push_back(PApiDraftFileFromBase64(file.content.GetText(), file.name.GetText()));
    AttachFilesToMemo(GetMyFolderElement(memoID), drafts, "");
    System().GetFileActions().RunFileActions();
}

// Only the memo's own files go to the cabinet's trash: an id from the
// request reaches no other file.
void RemoveMemoFiles(uint32_t memoID, const std::vector<uint32_t>& removed)
{
    HTarget* memo = GetMyFolderElement(memoID);
    auto* fileIDs = InterfaceOf<HVector>(memo->GetObject("FileIDs"));
    for (const uint32_t id : removed) {
        const HValue value = HValue().SetInt(static_cast<int32_t>(id));
        if (!fileIDs || !fileIDs->Contains(value))
            continue;
        // A file already gone from the cabinet only leaves the memo's list.
        if (HTarget* file = HCabinetLogic::FindFile(id)) {
            HCabinetLogic::CheckFileFullAccess(file);
            HCabinetLogic::RemoveFile(id, "", true, false);
        }
        fileIDs->RemoveEqual(value);
    }
}

// The memo that lists the file among its own, of the login user's memos.
bool IsOwnMemoFile(uint32_t fileID)
{
    const HValue value = HValue().SetInt(static_cast<int32_t>(fileID));
    HContainerList* memos = GetMemoRelation();
    for (HIterator* it = memos ? memos->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* memo = it->GetNext();
        auto* fileIDs = memo ? InterfaceOf<HVector>(memo->GetObject("FileIDs")) : nullptr;
        if (fileIDs && fileIDs->Contains(value))
            return true;
    }
    return false;
}

}  // namespace

int64_t OneMonthBefore(int32_t timeStamp)
{
    LocalFields fields{};
    if (!TimeStampToLocal(timeStamp, fields))
        return timeStamp;
    if (--fields.month == 0) {
        fields.month = 12;
        --fields.year;
    }
    fields.day = std::min(fields.day, DaysInMonth(fields.year, fields.month));
    int64_t bound = timeStamp;
    return LocalToInstant(fields, bound) ? bound : timeStamp;
}

const HValue* MemoAddFolders(HPApiCommand& command)
{
    HPApiMemoParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountOf(finder, "add_folder");
    for (int32_t i = 1; i <= count; ++i) {
        const MemoFolderRecord record = ReadMemoFolder(finder, "add_folder", i);
        WriteMemoFolder(*result, AddMyFolder(record.name.GetText(), record.description.GetText(), record.parent));
    }
    return Answer(result);
}

const HValue* MemoModifyFolders(HPApiCommand& command)
{
    HPApiMemoParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountOf(finder, "modify_folder");
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemId("modify_folder", i, id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        const MemoFolderRecord record = ReadMemoFolder(finder, "modify_folder", i);
        if (!IsUserMemoFolder(id))
            HTHROW(HServerException, 501);
        if (ModifyMyFolder(id, record.name.GetText(), record.description.GetText(), record.parent))
            WriteMemoFolder(*result, id);
    }
    return Answer(result);
}

const HValue* MemoRemoveFolders(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    ForEachIdItem(finder, "folder_id", [](uint32_t id) {
        if (IsValidMemoFolder(id))
            DeleteMyFolder(id, false, nullptr);
    });
    return &HValue::GetNullValue();
}

const HValue* MemoGetFoldersById(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    ForEachIdItem(finder, "folder_id", [&](uint32_t id) { WriteMemoFolder(*result, id); });
    return Answer(result);
}

const HValue* MemoAddMemos(HPApiCommand& command)
{
    OpenCabinetForWriting();
    HPApiMemoParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    for (const MemoRecord& record : ReadMemos(finder, "add_memo", nullptr)) {
        const uint32_t folder = IsUserMemoFolder(record.folder) ? record.folder : GetMyFolderInbox()->GetID();
        const uint32_t id = AddMemo(record.subject.GetText(), record.body.GetText(), folder, record.html.GetText());
        AttachMemoFiles(id, record);
        WriteMemo(*result, id);
    }
    return Answer(result);
}

const HValue* MemoModifyMemos(HPApiCommand& command)
{
    OpenCabinetForWriting();
    HPApiMemoParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    std::vector<uint32_t> ids;
    const std::vector<MemoRecord> records = ReadMemos(finder, "modify_memo", &ids);
    for (size_t k = 0; k < records.size(); ++k) {
        const MemoRecord& record = records[k];
        if (!ModifyMemo(ids[k], record.subject.GetText(), record.body.GetText(), record.html.GetText()))
            continue;
        AttachMemoFiles(ids[k], record);
        RemoveMemoFiles(ids[k], record.removed);
        WriteMemo(*result, ids[k]);
    }
    return Answer(result);
}

const HValue* MemoFileDownload(HPApiCommand& command)
{
    HPApiMemoParamsFinder finder(command.GetDocument());
    uint32_t id = 0;
    if (!finder.GetAttrULong("file_id", id))
        PAPI_PARAMETER_ERROR("file_id", papi::kMissingParameter);
    // Any file but one of the caller's memos is answered as one that does
    // not exist, before the cabinet is asked about it.
    if (id == 0 || !IsOwnMemoFile(id))
        HTHROW(HQVException, kNoMemoFile);
    HTarget* file = HCabinetLogic::FindFile(id);
    if (!file || HCabinetLogic::IsFileRemoved(id))
        HTHROW(HQVException, kNoMemoFile);
    if (!file->GetProperty("DenyRead")->IsEmpty())
        HTHROW(HServerException, 10103);
    HBasicString<> path;
    path.Format("%s/%s/%lu", System().GetFileDirectory(), "Cabinet", static_cast<unsigned long>(id));
    return AnswerFileInBase64(command, path.GetText());
}

const HValue* MemoRemoveMemos(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    ForEachIdItem(finder, "memo_id", [](uint32_t id) {
        // Only memos: a message element is not this service's to remove.
        HTarget* element = FindMyFolderElement(id);
        if (element && IsMemoElement(element))
            RemoveMyFolderElement(GetMyFolderElementMap(), id, false);
    });
    return &HValue::GetNullValue();
}

const HValue* MemoGetMemosById(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    ForEachIdItem(finder, "memo_id", [&](uint32_t id) { WriteMemo(*result, id); });
    return Answer(result);
}

const HValue* MemoGetFolderVersions(HPApiCommand& command)
{
    return MessageGetFolderVersions(command);
}

const HValue* MemoGetMemoVersions(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HDateTime start = HDateTime::None(), end = HDateTime::None();
    if (!finder.GetAttrDateTime("start", start))
        PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
    finder.GetAttrDateTime("end", end);
    int64_t from = 0, to = 0;
    BoundInstant(start, from);
    const bool bounded = BoundInstant(end, to);
    std::map<uint32_t, uint32_t> changed;
    const int32_t folders = CountOf(finder, "folder_id");
    for (int32_t i = 1; i <= folders; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemULong("folder_id", i, id))
            PAPI_PARAMETER_ERROR("folder_id", papi::kMissingParameter);
        CollectMemoVersions(id, from, bounded ? &to : nullptr, changed);
    }
    if (folders == 0) {
        HContainerList* list = GetMyFolderList();
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            if (HObject* folder = it->GetNext())
                CollectMemoVersions(folder->GetID(), from, bounded ? &to : nullptr, changed);
        }
    }
    HPApiVersionMap stored, sent;
    for (const auto& entry : changed)
        stored.Insert(HValue().SetInt(static_cast<int32_t>(entry.first)), entry.second);
    ReadItemIdVersions(finder, "memo_item", sent);
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}
