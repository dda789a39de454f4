// The Memo service's actions (see PApiMemoService.h). Items are counted by
// their own name, so other parameter elements are ignored and no items give
// an empty answer. Folder id 1 stands for the root of the personal folders:
// it is answered wherever folders are listed but is never a parent and holds
// no memos.
#include "QV/papi/PApiMemoService.h"

#include <memory>
#include <string>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiMemoParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiIdItems.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HObject.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr uint32_t kRootFolder = 1;

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

// Memos are stored with the cabinet's files; before anything reads it.
void OpenCabinetForWriting()
{
    dynamic_cast<HQVSystem&>(HSystem::GetInstance()).SetStoreMode("Cabinet", HQVSystem::kWriteMode);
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

void WriteMemoFolder(HXmlRpcValue& result, uint32_t id)
{
    if (id == kRootFolder || IsUserMemoFolder(id))
        AppendIdStruct(result, id);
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

struct MemoRecord {
    HBasicString<> subject, body, html;
    uint32_t folder = 0;
};

MemoRecord ReadMemo(HPApiMemoParamsFinder& finder, const char* item, int32_t i)
{
    MemoRecord record;
    if (!finder.GetMemoAttr(item, i, "subject", record.subject))
        PAPI_PARAMETER_ERROR("subject", papi::kMissingParameter);
    finder.GetMemoAttr(item, i, "body", record.body);
    finder.GetMemoAttr(item, i, "html_body", record.html);
    finder.GetMemoULong(item, i, "folder_id", record.folder);
    if (finder.CountMemoFiles(item, i) != 0)
        PAPI_PARAMETER_ERROR("file", papi::kBadParameter);
    return record;
}

}  // namespace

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
    const int32_t count = CountOf(finder, "add_memo");
    for (int32_t i = 1; i <= count; ++i) {
        const MemoRecord record = ReadMemo(finder, "add_memo", i);
        const uint32_t folder = IsUserMemoFolder(record.folder) ? record.folder : GetMyFolderInbox()->GetID();
        WriteMemo(*result, AddMemo(record.subject.GetText(), record.body.GetText(), folder, record.html.GetText()));
    }
    return Answer(result);
}

const HValue* MemoModifyMemos(HPApiCommand& command)
{
    OpenCabinetForWriting();
    HPApiMemoParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = CountOf(finder, "modify_memo");
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetMemoULong("modify_memo", i, "id", id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        const MemoRecord record = ReadMemo(finder, "modify_memo", i);
        if (ModifyMemo(id, record.subject.GetText(), record.body.GetText(), record.html.GetText()))
            WriteMemo(*result, id);
    }
    return Answer(result);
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
