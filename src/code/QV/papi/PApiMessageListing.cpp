// The Message service's listings (see PApiMessageListing.h). A folder's
// threads come from its what's-new map, which yields its elements newest
// change first: a walk down to the lower bound of a range sees every
// element in it and stops. A thread's version is the newer of its row's
// change time and the message's own "Version" (for a message the user has
// left, the copy he kept), so an edit or follow that does not move the row
// still shows.
#include "QV/papi/PApiMessageListing.h"

#include <memory>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiMessageParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiMemoService.h"
#include "QV/papi/PApiThreadIds.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageImport.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/myfolder/HMyFolderSearchCollection.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/SharedValues.h"
#include "script/HXmlRpcValue.h"

namespace {

// The address returned is that of the value papi::ReturnValue() refers to, not of a local, so it
// stays good after this function has ended.
const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

// Seconds since 1970; an absent bound does not limit.
struct TimeRange {
    // The flags are kept apart from the bounds so that 0 can be a bound too: from and to mean
    // something only when their flag is set.
    bool hasFrom = false, hasTo = false;
    int64_t from = 0, to = 0;

    // Both ends belong to the range: with from 100 and to 200, the times 100 and 200 are inside,
    // 99 and 201 are not. Without either flag every time is inside.
    bool Contains(int64_t time) const { return !(hasFrom && time < from) && !(hasTo && time > to); }
};

// BoundInstant answers whether the bound counts and writes its instant in the same call, so a flag
// and its value cannot disagree.
TimeRange RangeOf(const HDateTime& start, const HDateTime& end)
{
    TimeRange range;
    range.hasFrom = papi::BoundInstant(start, range.from);
    range.hasTo = papi::BoundInstant(end, range.to);
    return range;
}

// A message element's "DBID" and "EID"; a draft of the message form (a memo
// of "DataType" "Message", not of the bulletin) -1 and its own id.
bool GetElementThreadId(HObject* element, PApiThreadId& id)
{
    // The two kinds are told apart here once for listings and search. For an element of neither
    // kind id is left as it was and false tells the caller to pass it over.
    if (IsMessageElement(element)) {
        id.dbid = element->GetProperty("DBID")->GetInt();
        id.mid = element->GetProperty("EID")->GetInt();
        return true;
    }
    const char* type = element->GetProperty("DataType")->GetString();
    if (IsMemoElement(element) && type && StrICmp(type, "Message") == 0 && element->GetProperty("BC")->GetInt() == 0) {
        id.dbid = -1;
        id.mid = static_cast<int32_t>(element->GetID());
        return true;
    }
    return false;
}

// Stored threads and the client's items are both keyed by a string, so this form has to be the one
// clients send: DBID 0 with MID 42 gives "0-42", the draft element 17 gives "-1-17".
std::string ThreadIdText(const PApiThreadId& id)
{
    return std::to_string(id.dbid) + "-" + std::to_string(id.mid);
}

// The thread's version from its row's time; false for a row whose message
// is gone or whose left copy was not kept.
bool ThreadVersion(const PApiThreadId& id, int64_t rowTime, uint32_t& version)
{
    // The row's time is the starting value and is raised only by a later "Version": a row time of
    // 1000 with a stored 1200 gives 1200, with a stored 900 it stays 1000.
    version = static_cast<uint32_t>(rowTime);
    // A draft has no message to look up, so its row's time is its whole version.
    if (id.dbid == -1)
        return true;
    HObject* source = FindMessage(id.dbid, static_cast<uint32_t>(id.mid), true);
    if (!source)
        return false;
    const uint32_t me = LoginUserID();
    // For a message the user has left, the version must come from his kept copy; reading the live
    // message would show him changes made after he left.
    if (IsOutUID(source, me)) {
        source = GetOutMessageSnapshot(source, me);
        if (!source)
            return false;
    }
    const HValue* stored = source->GetProperty("Version");
    if (!stored->IsEmpty() && stored->GetDWord() > version)
        version = stored->GetDWord();
    return true;
}

// Adds the folder's threads within range to map, which may already hold those of other folders. A
// null folder, or one without a what's-new map, adds nothing, so callers can pass a lookup's
// result straight in.
void CollectFolderThreads(HObject* folder, const TimeRange& range, HPApiVersionMap& map)
{
    HTimeStampMap* rows = folder ? GetFolderWhatsNewRelation(folder) : nullptr;
    if (!rows)
        return;
    // Iterating is switched on just for this walk and off again below; the loop therefore leaves
    // by break and not by return.
    rows->SetProperty("CanIterate", GetTrueValue());
    for (HIterator* it = rows->Iterate(); it && it->HasNext();) {
        HObject* element = it->GetNext();
        if (!element)
            continue;
        const int64_t time = GetElementMTime(element);
        // Too new is skipped but too old ends the walk, which holds only because the rows come
        // newest first. With from 100 and to 200, rows at 250, 180, 120, 90 and 80 give 180 and
        // 120; the row at 90 stops the loop and 80 is not looked at.
        if (range.hasTo && time > range.to)
            continue;
        if (range.hasFrom && time < range.from)
            break;
        PApiThreadId id;
        uint32_t version = 0;
        if (GetElementThreadId(element, id) && ThreadVersion(id, time, version))
            map.Insert(HValue().SetString(ThreadIdText(id).c_str()), version);
    }
    rows->SetProperty("CanIterate", GetFalseValue());
}

}  // namespace

const HValue* MessageGetFoldersById(HPApiCommand& command)
{
    HPApiMessageParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR("folder_id", papi::kMissingParameter);
    HXmlRpcValue* result = command.NewResult();
    TimeRange lastMonth;
    lastMonth.hasFrom = true;
    // Worked out once, so all folders of the request share the same lower bound; there is no upper
    // one.
    lastMonth.from = OneMonthBefore(GetMyFolderNow());
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t id = 0;
        if (!finder.GetItemULong("folder_id", i, id))
            PAPI_PARAMETER_ERROR("folder_id", papi::kMissingParameter);
        // The struct is made before the folder is looked up: an id that is not found is still
        // answered, with "ID" alone and no "Threads".
        auto folder = std::make_unique<HXmlRpcValue>();
        if (!folder->AddIntMember("ID", static_cast<int32_t>(id)))
            HTHROW(HBadAllocException);
        // Only the user's own folders are found: the lookup is his tree's.
        if (HFolder* found = FindMyFolder(id)) {
            HPApiVersionMap stored;
            CollectFolderThreads(found, lastMonth, stored);
            auto threads = std::make_unique<HXmlRpcValue>();
            // The empty map stands for a client that holds nothing yet, as this action takes no
            // versions from the request.
            WriteVersionDiff(*threads, HPApiVersionMap(), stored);
            if (!folder->SetMember("Threads", threads.get()))
                HTHROW(HBadAllocException);
            // The result owns the struct once SetMember has succeeded. Until then the unique_ptr
            // does, so the throw above frees it.
            threads.release();
        }
        if (!result->AddArrayItem(folder.get()))
            HTHROW(HBadAllocException);
        folder.release();
    }
    return Answer(result);
}

const HValue* MessageGetThreadVersions(HPApiCommand& command)
{
    HPApiMessageParamsFinder finder(command.GetDocument());
    HDateTime start = HDateTime::None(), end = HDateTime::None();
    if (!finder.GetAttrDateTime("start", start))
        PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
    finder.GetAttrDateTime("end", end);
    const TimeRange range = RangeOf(start, end);
    // Importing comes before the folders are walked, so a message filed by this request is already
    // in the versions it answers.
    ImportNewMessagesToMyFolder();
    HAlertLogic::ProcessAlertQueue("Message", false, 0);

    HPApiVersionMap stored, sent;
    int32_t folders = 0;
    finder.CountItems(folders, "folder_id");
    // Without any "folder_id" the whole folder list is walked; with at least one, just the folders
    // named.
    if (folders == 0) {
        HContainerList* list = GetMyFolderList();
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            CollectFolderThreads(it->GetNext(), range, stored);
    }
    for (int32_t i = 1; i <= folders; ++i) {
        uint32_t id = 0;
        // An id that cannot be read is passed over here, whereas MessageGetFoldersById fails the
        // request for it.
        if (finder.GetItemULong("folder_id", i, id))
            CollectFolderThreads(FindMyFolder(id), range, stored);
    }
    int32_t items = 0;
    finder.CountItems(items, "thread_item");
    for (int32_t i = 1; i <= items; ++i) {
        HBasicString<> id;
        uint32_t version = 0;
        // An item needs both its id and its version; one incomplete item fails the request, since
        // it could not be compared.
        if (!finder.GetItemIdText("thread_item", i, id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        if (!finder.GetItemVersion("thread_item", i, version))
            PAPI_PARAMETER_ERROR("version", papi::kMissingParameter);
        sent.Insert(HValue().SetString(id.GetText()), version);
    }
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

const HValue* MessageSearchThreads(HPApiCommand& command)
{
    HPApiMessageParamsFinder finder(command.GetDocument());
    HBasicString<> text;
    if (!finder.GetAttrText("text", text))
        PAPI_PARAMETER_ERROR("text", papi::kMissingParameter);
    HDateTime start = HDateTime::None(), end = HDateTime::None();
    finder.GetAttrDateTime("start", start);
    finder.GetAttrDateTime("end", end);
    uint32_t folderID = 0;
    finder.GetAttrULong("folder_id", folderID);
    int subFolders = 0;
    finder.GetAttrBool("search_sub_folders", subFolders);
    static const char* const kSwitches[] = {"title_search", "body_search", "from_search", "addressee_search",
                                            "follow_search"};
    int on[5] = {};
    // All five switches must be sent, even those that are off; the error names the first one
    // missing. Folder, sub folders and the dates may be left out and then stay 0 or unbounded.
    for (int k = 0; k < 5; ++k) {
        if (!finder.GetAttrBool(kSwitches[k], on[k]))
            PAPI_PARAMETER_ERROR(kSwitches[k], papi::kMissingParameter);
    }
    const bool body = on[1] != 0, follows = on[4] != 0;

    // The one search of the process: what an earlier use set goes first.
    HMyFolderSearchCollection& search = GetMyFolderSearch();
    search.ResetSearch();
    search.RemoveAll();
    search.SetProperty("NoContents", HValue().SetInt(0));
    search.SetProperty("NoFollow", HValue().SetInt(0));
    search.SetProperty("MS", HValue().SetInt(1));
    search.SetProperty("MM", HValue().SetInt(1));
    search.SetProperty("SearchText", HValue().SetString(text.GetText()));
    search.SetProperty("FID", HValue().SetInt(static_cast<int32_t>(folderID)));
    search.SetProperty("SubFolder", HValue().SetInt(subFolders));
    // Matched by index with the first four switches, so both arrays must keep their order:
    // "title_search" adds "SB", "body_search" "DT", "from_search" "FR" and "addressee_search"
    // "TO".
    static const char* const kItems[] = {"SB", "DT", "FR", "TO"};
    for (int k = 0; k < 4; ++k) {
        if (on[k])
            search.GetSearchItems().Add(HValue().SetString(kItems[k]));
    }
    search.SetProperty("IFLW", HValue().SetInt(0));
    // Bodies and follows are both searched through "DT", and the two "No" properties take one of
    // them out. Follows alone: the loop above added no "DT", so it is added here with "NoContents"
    // 1. Body alone: "DT" is there already and "NoFollow" becomes 1. With both on, neither is
    // excluded.
    if (follows && !body) {
        search.GetSearchItems().Add(HValue().SetString("DT"));
        search.SetProperty("NoContents", HValue().SetInt(1));
    } else if (!follows && body) {
        search.SetProperty("NoFollow", HValue().SetInt(1));
    }
    search.SetProperty("SearchNum", HValue().SetInt(0));

    const TimeRange range = RangeOf(start, end);
    HXmlRpcValue* result = command.NewResult();
    for (HIterator* it = search.GetIterator(); it && it->HasNext();) {
        HObject* hit = it->GetNext();
        HObject* element = hit ? hit->GetObject("HitElement") : nullptr;
        PApiThreadId id;
        // The search is not told the dates, so they are applied to its hits here. The id test
        // comes first and drops hits that are no threads, such as plain memos.
        if (element && GetElementThreadId(element, id) && range.Contains(GetElementMTime(element)))
            AppendPApiThread(*result, id.dbid, id.mid);
    }
    return Answer(result);
}
