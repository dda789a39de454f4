// The Message service's actions (see PApiMessageService.h). A thread id is
// "DBID-MID" ("-1-N" for the draft element N); a text that does not parse
// leaves the missing numbers 0, and the page finds nothing for them.
#include "QV/papi/PApiMessageService.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <set>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiThreadIds.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/FolderTree.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "script/HXmlRpcValue.h"

namespace {

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

// The key is the id as an integer value, the same kind as the fixed entry for id 1 below. folder
// must not be null.
void AddFolderVersion(HObject* folder, HPApiVersionMap& map)
{
    map.Insert(HValue().SetInt(static_cast<int32_t>(folder->GetID())), folder->GetProperty("Version")->GetDWord());
}

// The folder (unless skipSelf), then depth first every folder below it; a
// cycle in damaged data is walked once.
void AddSubFolderVersions(HObject* folder, bool skipSelf, HPApiVersionMap& map, std::set<uint32_t>& seen)
{
    // seen is shared by the whole recursion, so a folder reached twice ends its branch at once:
    // with 5 holding 7 and 7 holding 5, the walk enters 5, then 7, and turns back at the second 5.
    if (!seen.insert(folder->GetID()).second)
        return;
    if (!skipSelf)
        AddFolderVersion(folder, map);
    for (uint32_t id : ChildFolderIDs(folder)) {
        // A child id without a folder is passed over together with whatever lay below it.
        if (HFolder* child = FindMyFolder(id))
            AddSubFolderVersions(child, false, map, seen);
    }
}

}  // namespace

const HValue* MessageGetFolderVersions(HPApiCommand& command)
{
    HPApiVersionMap stored, sent;
    // Id 1 is entered by hand with version 0. The root's own "Version" is not read, because the
    // walk below starts with skipSelf.
    stored.Insert(HValue().SetInt(1), 0);
    // These four are added whether or not the walk from the root reaches them. They are not noted
    // in seen, so one that is reached is simply inserted again under the same id.
    for (HFolder* folder : {GetMyFolderInbox(), GetMyFolderSent(), GetMyFolderUnsent(), GetMyFolderTrash()})
        AddFolderVersion(folder, stored);
    std::set<uint32_t> seen;
    if (HFolder* root = GetMyFolderRoot())
        AddSubFolderVersions(root, true, stored, seen);
    HPApiParamsFinder finder(command.GetDocument());
    ReadItemIdVersions(finder, "folder_item", sent, true);
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

const HValue* MessageGetThreadsById(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR("thread_id", papi::kMissingParameter);
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> text;
        if (!finder.GetItemText("thread_id", i, text))
            PAPI_PARAMETER_ERROR("thread_id", papi::kMissingParameter);
        // No message is looked up, so an id of a thread that does not exist is answered like any
        // other: "0-42" gives DBID 0 and MID 42. Order and repeats of the request are kept.
        const PApiThreadId id = ParsePApiThreadId(text.GetText());
        AppendPApiThread(*result, id.dbid, id.mid);
    }
    return Answer(result);
}

const HValue* MessageGetFollows(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HBasicString<> text;
    uint32_t offset = 0, limit = 0;
    if (!finder.GetAttrText("thread_id", text))
        PAPI_PARAMETER_ERROR("thread_id", papi::kMissingParameter);
    if (!finder.GetAttrULong("offset", offset))
        PAPI_PARAMETER_ERROR("offset", papi::kMissingParameter);
    if (!finder.GetAttrULong("limit", limit))
        PAPI_PARAMETER_ERROR("limit", papi::kMissingParameter);
    // Parsed only after all three parameters are known to be there; the error names the first
    // missing one in the order thread, offset, limit.
    const PApiThreadId id = ParsePApiThreadId(text.GetText());
    HXmlRpcValue* result = command.NewResult();
    if (!result->AddIntMember("DBID", id.dbid) || !result->AddIntMember("MID", id.mid) ||
        !result->AddIntMember("offset", static_cast<int32_t>(offset)) ||
        !result->AddIntMember("limit", static_cast<int32_t>(limit)))
        HTHROW(HBadAllocException);
    return Answer(result);
}

const HValue* MessageGetProfiles(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HBasicString<> text;
    // The result of the read is not checked because the attribute is optional: when it is absent,
    // text stays empty and the answer is an empty string.
    finder.GetAttrText("include_system_profile", text);
    HXmlRpcValue* result = command.NewResult();
    if (!result->SetString(text))
        HTHROW(HBadAllocException);
    return Answer(result);
}

const HValue* MessageSetProfiles(HPApiCommand&)
{
    return &HValue::GetNullValue();
}
