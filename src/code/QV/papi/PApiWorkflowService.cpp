// The Workflow service's actions (see PApiWorkflowService.h). The version
// lists read the login user's own boxes, so they hold only requests the
// route gave him; the decisions and the downloads check the request itself
// through the workflow logic before anything is read or written.
#include "QV/papi/PApiWorkflowService.h"

#include <cstdio>
#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiWorkflowParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiFileAnswer.h"
#include "QV/papi/PApiIdItems.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowHandle.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/HXmlRpcValue.h"

namespace {

using Operation = HPApiWorkflowOperation;

// Thrown by WorkflowFileDownload both for a request the user may not read and for a file that does
// not belong to the request, so the error does not tell the client which of the two it was.
constexpr int kNotReadable = 16313;

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}



// The number a client compares to see whether its copy is current. A request without a "Version"
// counts as 0 here, while ChangeTimeOf falls back to "TimeStamp" for the same request: with no
// "Version" and a "TimeStamp" of 1000 it is listed with version 0 but is matched against the
// window at 1000.
uint32_t VersionOf(HObject* work)
{
    const HValue* version = work->GetProperty("Version");
    return version->IsEmpty() ? 0 : version->GetDWord();
}

// A request's last change: its "Version", or its "TimeStamp" before any.
int32_t ChangeTimeOf(HObject* work)
{
    const HValue* version = work->GetProperty("Version");
    return (version->IsEmpty() ? work->GetProperty("TimeStamp") : version)->GetInt();
}

// A time range with both ends included, where an end that was not given does not limit. With start
// 100 and no end, 99 is outside and 100 and everything later is inside. A default Window has
// neither end and so holds every time, which is how the unwindowed list is made.
struct Window {
    bool hasStart = false;
    bool hasEnd = false;
    int32_t start = 0;
    int32_t end = 0;

    bool Holds(int32_t time) const { return (!hasStart || time >= start) && (!hasEnd || time <= end); }
};

Window ReadWindow(HPApiWorkflowParamsFinder& finder)
{
    Window window;
    HDateTime start, end;
    // A missing start refuses the call, whereas a missing end leaves hasEnd false and the window
    // open towards later times.
    if (!finder.GetStart(start))
        PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
    window.hasStart = true;
    window.start = start.GetTimeT();
    if (finder.GetEnd(end)) {
        window.hasEnd = true;
        window.end = end.GetTimeT();
    }
    return window;
}

// The version list of one of the login user's boxes; a user without boxes
// has an empty one. Nothing is made: a read never writes the store.
const HValue* WriteWorkflowVersions(HPApiCommand& command, const char* boxName, bool windowed)
{
    const uint32_t userID = RequireLoginUserID();
    HPApiWorkflowParamsFinder finder(command.GetDocument());
    // Without windowed the finder is not asked for the times at all, so a "start" sent to the
    // unprocessed list has no effect and its absence is no error.
    const Window window = windowed ? ReadWindow(finder) : Window{};
    HPApiVersionMap stored;
    HCollection* box = FindBox(FindWorkBoxes(userID), boxName);
    // A missing box gives a null iterator, so the loop is skipped and stored stays empty; the
    // client's items are still read and compared below.
    for (HIterator* it = box ? box->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* work = it->GetNext();
        if (work && window.Holds(ChangeTimeOf(work)))
            stored.Insert(HValue().SetInt(static_cast<int32_t>(work->GetID())), VersionOf(work));
    }
    HPApiVersionMap sent;
    int32_t count = 0;
    // The outcome of the count is not checked here, unlike in WorkflowGetApplicationsById: a
    // client that holds nothing yet sends no items, and sent then stays empty.
    finder.CountItems(count, nullptr);
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0, version = 0;
        if (!finder.GetApplicationItemId(i, id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        if (!finder.GetApplicationItemVersion(i, version))
            PAPI_PARAMETER_ERROR("version", papi::kMissingParameter);
        // Keys are made with the same signed cast as those of stored above. Both maps must build
        // them alike, or the comparison would take one request for two different ones.
        sent.Insert(HValue().SetInt(static_cast<int32_t>(id)), version);
    }
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

// One decision as read from the call. The default Approve is never acted on by itself, because an
// item whose operation cannot be read refuses the call before the handling loop starts.
struct HandleItem {
    uint32_t requestID = 0;
    HBasicString<> comment;
    Operation operation = Operation::Approve;
};

// Translates the client's operation for ProcessHandle. Whatever has no case of its own becomes
// Approve, and that would include Cancel, so the caller must branch off Cancel before calling
// this. A new operation needs its own case here or its own branch there.
HandleAction ActionOf(Operation operation)
{
    switch (operation) {
    case Operation::Reject:
        return HandleAction::Reject;
    case Operation::SentBack:
        return HandleAction::SendBack;
    case Operation::Confirm:
        return HandleAction::Confirm;
    default:
        return HandleAction::Approve;
    }
}

}  // namespace

const HValue* WorkflowGetReceivedApplicationVersions(HPApiCommand& command)
{
    return WriteWorkflowVersions(command, "Recept", true);
}

const HValue* WorkflowGetSentApplicationVersions(HPApiCommand& command)
{
    return WriteWorkflowVersions(command, "Sent", true);
}

const HValue* WorkflowGetUnprocessedApplicationVersions(HPApiCommand& command)
{
    return WriteWorkflowVersions(command, "Handle", false);
}

const HValue* WorkflowGetApplicationsById(HPApiCommand& command)
{
    HPApiWorkflowParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR("application_id", papi::kMissingParameter);
    // The result is filled with the ids exactly as they were sent, in the same order and with
    // duplicates kept; no request is looked up, so an unknown id comes back too.
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetApplicationId(i, id))
            PAPI_PARAMETER_ERROR("application_id", papi::kMissingParameter);
        AppendIdStruct(*result, id);
    }
    return Answer(result);
}

const HValue* WorkflowHandleApplications(HPApiCommand& command)
{
    // Comes before the parameters are read and so before any decision is written. The cast is to a
    // reference, so a system object of another class ends the call with std::bad_cast instead of
    // going on without write mode.
    dynamic_cast<HQVSystem&>(HSystem::GetInstance()).SetStoreMode("WorkFlow", HQVSystem::kWriteMode);
    HPApiWorkflowParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR("handle", papi::kMissingParameter);
    // A malformed item anywhere refuses the whole call before any decision.
    std::vector<HandleItem> items(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i) {
        // Items are counted from 1 in the document and from 0 in the vector, so item 1 goes to
        // items[0].
        HandleItem& item = items[static_cast<size_t>(i - 1)];
        if (!finder.GetHandleApplicationId(i, item.requestID))
            PAPI_PARAMETER_ERROR("application_id", papi::kMissingParameter);
        if (!finder.GetHandleComment(i, item.comment))
            PAPI_PARAMETER_ERROR("comment", papi::kMissingParameter);
        if (!finder.GetHandleOperation(i, item.operation))
            PAPI_PARAMETER_ERROR("operation", papi::kMissingParameter);
    }
    HXmlRpcValue* result = command.NewResult();
    // Decisions are taken in the order sent. An exception from one of them leaves the loop, so the
    // items after it are not handled and no result is returned for those before it.
    for (const HandleItem& item : items) {
        const HValue comment = HValue().SetString(item.comment.GetText());
        // Cancel has its own call and must not reach ActionOf, whose default would turn it into an
        // approval.
        if (item.operation == Operation::Cancel) {
            CancelWork(item.requestID, comment);
        } else {
            HAlertLogic::ProcessAlertQueue("Mention", false, 0);
            ProcessHandle(item.requestID, ActionOf(item.operation), comment, 0, DismissFlags{});
        }
        AppendIdStruct(*result, item.requestID);
    }
    return Answer(result);
}

const HValue* WorkflowFileDownload(HPApiCommand& command)
{
    HPApiWorkflowParamsFinder finder(command.GetDocument());
    uint32_t requestID = 0, fileID = 0;
    if (!finder.GetFileId(requestID, fileID))
        PAPI_PARAMETER_ERROR("file_id", papi::kMissingParameter);
    // The login is required before the request is looked up, so a call without a login user learns
    // nothing about which request ids exist.
    RequireLoginUserID();
    HWorkFlowWork* work = FindWork(requestID);
    if (!work)
        HTHROW(HServerException, 501);
    if (!IsRequestReadable(work))
        HTHROW(HWorkFlowException, kNotReadable);
    // Only a file of this request: the file folder holds every request's.
    auto* files = InterfaceOf<HCollection>(work->GetObject("Files"));
    // The id must be found in this request's own "Files" before it becomes part of a path. Without
    // this check, a reader of one request could fetch another request's file by its number. A
    // request without a file list is refused in the same way.
    if (fileID == 0 || !files || !files->GetByID(fileID))
        HTHROW(HWorkFlowException, kNotReadable);
    // The path is built from the number alone, so no text sent by the client gets into it. File 42
    // is read from "/WorkFlow/42" below the file directory.
    const std::string path =
        std::string(GetGeneralSystem()->GetFileDirectory()) + "/WorkFlow/" + std::to_string(fileID);
    return AnswerFileInBase64(command, path.c_str());
}
