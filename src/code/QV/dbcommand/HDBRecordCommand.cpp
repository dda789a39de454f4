// The record methods of the database pages: each reads its arguments and
// the submitted form, calls the record editor, the record or the value
// formats of the logic, and answers one of the shared values.
#include "QV/dbcommand/HDBRecordCommand.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QV/server/HBrowserDetection.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBTypedEditor.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/relations/DBLookupDraft.h"
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordReplacer.h"
#include "QVObject/db/records/DBValueReplacerForm.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "objects/model/HSearch.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/viewers/HDBRecordTagViewer.h"
#include "QVObject/db/viewers/HDBRecordTagViewers.h"
#include "QVObject/db/viewers/HDBRecordValueViewerFactory.h"
#include "QVObject/db/viewers/HDBRecordViewers.h"
#include "QVObject/db/views/HDBView.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptNames.h"
#include "script/ScriptObjectSupport.h"
#include "script/ScriptOutput.h"

namespace {

constexpr int kBadArgument = 101;
constexpr int kNotFound = 501;
// Goes out as an HQVException, whereas the two codes above are thrown as HServerException.
constexpr int kNoSuchRecord = 13726;

// The words of a search text as the quick search cuts them.
class HSearchTextWords : public HSearch {};

// Upper bound for HeaderWidth: a request for 5000 hyphens writes 1000.
constexpr int32_t kMaxHyphens = 1000;
constexpr int kNoOldValue = 13930;
constexpr int kBadDate = 13932;

// The field types by number that these methods tell apart.
enum FieldTypeNumber : int32_t {
    // These are compared with what HDBField::GetType returns, so the values have to stay equal to
    // the stored type numbers and cannot be renumbered.
    kNumberType = 2,
    kDateType = 8,
    kTimeType = 9,
    kDateTimeType = 10,
    kFileField = 11,
    kTimeSpanType = 15,
    kCountButton = 20,
};

bool IsTextLikeType(int32_t type)
{
    // Type 2 is missing from the run on purpose of the check order: CheckReplaceValue tests this
    // function first, and numbers must get past it to reach their own branch.
    return type == 0 || type == 1 || (type >= 3 && type <= 7) || type == 12 || type == 22;
}

// A date-family page value: with an old one asked for, it must be given
// (an empty one is a bad date here, not a missing value).
void CheckPageDate(const char* oldName, bool old, const std::function<void()>& readOld,
                   const std::function<void()>& readNew)
{
    // The callbacks run for the exceptions they may throw; whatever they read is discarded. The
    // old value comes first, so when both are bad its error is the one reported.
    if (old) {
        if (LookupValue(oldName).IsEmpty())
            HTHROW(HQVException, kBadDate);
        readOld();
    }
    readNew();
}

// One record from the form: a copy of record "RID" in the "reuse" mode.
int32_t AddFromForm(uint32_t did, const std::string& comment)
{
    // The editor works on the live request parameters, which is how AddForWorkers can change the
    // worker field between two calls and get different records from one form.
    HDBVantoRecordEditor editor(did, GetRequestArgs());
    if (StrICmp(RequestParameterText("mode").c_str(), "reuse") == 0)
        return editor.AddRecordCopy(RequestParameterInt("RID"), comment);
    return editor.AddRecord(comment);
}

// The draft uploads of the form ("File", and "File<id>" of each File
// field) leave the user's draft list once every record of a batch took
// its copy.
void DiscardDraftUploads(uint32_t did)
{
    const uint32_t user = LoginUserID();
    // The draft files lie in a folder named by the user's id, so without a login there is nothing
    // to look for.
    if (user == 0)
        return;
    std::vector<uint32_t> ids = RequestParameterIDs("File");
    EveryCollectionMember(GetDatabaseInner(did, 1)->GetObject("Fields"), [&](HObject* field) {
        auto* typed = dynamic_cast<HDBField*>(field);
        if (!typed || typed->GetType() != kFileField)
            return;
        // The parameter name is the word with the field id appended, so field 12 is read from
        // "File12". Each such parameter may hold several ids.
        for (uint32_t id : RequestParameterIDs(("File" + std::to_string(field->GetID())).c_str()))
            ids.push_back(id);
    });
    // This may be null. The files are then still queued for removal and just the list entries are
    // left alone.
    auto* drafts = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles());
    for (uint32_t id : ids) {
        if (id == 0)
            continue;
        // Draft 15 of user 7 lies at "Personal/7/15" below the file directory. The name is built
        // from the numeric id, not from submitted text, which keeps the path inside the user's
        // folder.
        const std::string path = std::string(GetGeneralSystem()->GetFileDirectory()) + "/Personal/" +
                                 std::to_string(user) + "/" + std::to_string(id);
        GetGeneralSystem()->GetFileActions().QueueFileRemove(path.c_str());
        if (HObject* item = drafts ? drafts->GetByID(id) : nullptr) {
            // The entry itself stays in the collection under its id and loses these four
            // properties that describe the file.
            for (const char* name : {"FileName", "Size", "TimeStamp", "ExifOrientation"})
                item->RemoveProperty(name);
        }
    }
}

// One record per worker named by "WorkerUIDs" who is a user, through the
// task's worker field, each committed before the next; the last one's
// number, 0 when none was added.
int32_t AddForWorkers(uint32_t did, const std::string& comment)
{
    // A database without a task root or without a worker field adds nothing and returns before the
    // drafts are discarded, so the uploads remain.
    HObject* root = FindTaskRoot(GetDatabaseInner(did, 1));
    HDBField* worker = root ? FindTaskField(root, "WorkerField") : nullptr;
    if (!worker)
        return 0;
    // Taken as text before the loop, which closes the database between records. From there on the
    // loop needs this string and no longer the field pointer.
    const std::string fid = std::to_string(worker->GetID());
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    int32_t last = 0;
    for (uint32_t uid : RequestParameterIDs("WorkerUIDs")) {
        // Id 0 and ids of no known user are skipped, so one bad entry does not stop the batch.
        HObject* user = users && uid != 0 ? users->GetByID(uid) : nullptr;
        if (!user)
            continue;
        // The commit comes before each further record, not after each one. Three valid workers
        // make two commits here, and the third record is left to be committed after this function.
        if (last != 0)
            CommitAndCloseDatabase(did);
        const std::string name = user->GetProperty("Name")->GetString();
        // The worker's name overwrites the same parameter on each round, so the form read by
        // AddFromForm differs in this field. After the loop the request still carries the last
        // worker's name.
        GetRequestArgs().FindOrAdd(fid.c_str())->GetValue().SetString(name.c_str());
        last = AddFromForm(did, comment);
    }
    DiscardDraftUploads(did);
    return last;
}

HDBRecord* RecordArg(HArgs& args, int index)
{
    // A missing object and an object of another class both come out as null, so the callers need a
    // single test.
    return dynamic_cast<HDBRecord*>(CommandArgObject(args, index));
}

// The record when the logged-in user may read it; null when it is missing,
// and the read refusal (13722) when it is not his to see.
HDBRecord* ReadableRecord(uint32_t did, int32_t number)
{
    // A missing record is left to the caller, and the callers differ: some throw 501, others
    // answer null or an empty text. A denied one does not return from here.
    HDBRecord* record = FindRecordByNumber(GetDatabaseInner(did, 1), number);
    if (record)
        RequireRecordRight(did, HDBBaseAccess::kRead, record);
    return record;
}

// These are values of a view's "Type" property. They decide which of two viewer lists
// GetRecordTagViewers and GetRecordViewers fill.
constexpr int32_t kCalendarView = 2;
constexpr int32_t kCategoryView = 3;

bool IsAllViews(const std::string& text)
{
    return text.empty() || StrICmp(text.c_str(), "all") == 0;
}

// The view of the request's database that the user may see; null for a
// missing list or view and for one denied to him.
HDBView* VisibleView(uint32_t did, uint32_t viewID)
{
    HDBViews* views = FindViews(GetDatabaseInner(did, 1));
    HDBView* view = views ? views->GetView(viewID) : nullptr;
    // The right is asked for only once the view is known to exist. Callers get the same null for a
    // missing and a denied view and so cannot tell the page which it was.
    return view && IsViewAllowed(did, viewID, false) ? view : nullptr;
}

// A tag viewer of the field for the view ("all" or empty: none); its
// value viewer shows nothing of a field the user may not read.
// HServerException 501 for a missing field, view list or view.
std::unique_ptr<HDBRecordTagViewer> MakeFieldTagViewer(uint32_t did, uint32_t fid, const std::string& viewText)
{
    HDBField* field = FindField(GetDatabaseInner(did, 1), fid);
    if (!field)
        HTHROW(HServerException, kNotFound);
    HDBView* view = nullptr;
    if (!IsAllViews(viewText)) {
        // Text that does not begin with a number becomes view id 0 here and is then looked up like
        // any other id.
        view = VisibleView(did, static_cast<uint32_t>(std::strtoul(viewText.c_str(), nullptr, 10)));
        if (!view)
            HTHROW(HServerException, kNotFound);
    }
    // The viewer made for the view's column is preferred; the factory's checked viewer for the
    // field steps in when there is none. The view may be null in both calls.
    HDBRecordValueViewer* viewer = MakeColumnValueViewer(field, view, true, 0);
    if (!viewer)
        viewer = GetDBRecordValueViewerFactory().CreateChecked(field, nullptr, view, 0);
    return std::make_unique<HDBRecordValueTagViewer>(viewer, view, field, HDBCellBrowser());
}

// The value as the shared result, in its own kind.
const HValue* CommandValue(const HValue& value)
{
    // Reading by tag matters: GetDate is dereferenced without a test, which holds only in the date
    // case.
    switch (value.GetTag()) {
    case HValue::kEmpty:
        return CommandNull();
    case HValue::kInteger:
        return CommandInt(value.GetInt());
    case HValue::kDate:
        return CommandDate(*value.GetDate());
    default:
        // Other kinds, such as strings, are assigned to the script's shared result and a pointer
        // to it is returned. The value therefore lasts until something writes that shared result
        // again.
        GetScriptResult() = value;
        return &GetScriptResult();
    }
}

HTimeSpanUnits UnitArgs(HArgs& args, int first)
{
    // Four arguments in a row fill the structure by position, so the page's argument order has to
    // match the order of its members. Both callers start at 1, right after the span itself.
    return {CommandArgInt(args, first) != 0, CommandArgInt(args, first + 1) != 0, CommandArgInt(args, first + 2) != 0,
            CommandArgInt(args, first + 3) != 0};
}

} // namespace

bool FileNameExtension(const std::string& name, std::string& out)
{
    // The cut is at the last dot and keeps it: "a.tar.gz" gives ".gz", and "name." gives ".".
    // Without a dot, out is left as it was.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    out = name.substr(dot);
    return true;
}

std::string ImageTitle(const std::string& path)
{
    std::string title = path;
    const size_t slash = title.rfind('/');
    // A slash at the very end is not cut at, as nothing would remain: "pics/" stays whole.
    // "/a/b/photo.png?v=2" becomes "photo.png?v=2" here and "photo.png" below.
    if (slash != std::string::npos && slash + 1 < title.size())
        title = title.substr(slash + 1);
    const size_t query = title.find('?');
    // A question mark in first place is kept, again so that the title does not become empty.
    if (query != std::string::npos && query != 0)
        title.resize(query);
    return title;
}

const HValue* HDBRecordCommand::Call(const char* method, HArgs& args)
{
    // Where the number beside a name is not 0, it equals the count of arguments the method reads:
    // 5 for GetTimeSpanValue, one span and four unit flags. Change the two together. A 0 does not
    // mean that the method reads no arguments.
    static const HCommandMethod<HDBRecordCommand> table[] = {
        {"GetRowSet", 0, &HDBRecordCommand::GetRowSet},
        {"GetRecordTagViewers", 0, &HDBRecordCommand::GetRecordTagViewers},
        {"GetRecordViewers", 0, &HDBRecordCommand::GetRecordViewers},
        {"GetRecordTagViewer", 0, &HDBRecordCommand::GetRecordTagViewer},
        {"GetCellClass", 0, &HDBRecordCommand::GetCellClass},
        {"MatchCondition", 0, &HDBRecordCommand::MatchCondition},
        {"Add", 0, &HDBRecordCommand::Add},
        {"Modify", 0, &HDBRecordCommand::Modify},
        {"Delete", 0, &HDBRecordCommand::Delete},
        {"Lock", 0, &HDBRecordCommand::Lock},
        {"Unlock", 0, &HDBRecordCommand::Unlock},
        {"HeaderWidth", 0, &HDBRecordCommand::HeaderWidth},
        {"ExistFile", 4, &HDBRecordCommand::ExistFile},
        {"DeleteAll", 0, &HDBRecordCommand::DeleteAll},
        {"MakeDraft", 0, &HDBRecordCommand::MakeDraft},
        {"ReLookup", 0, &HDBRecordCommand::ReLookup},
        {"GetFileNameExt", 0, &HDBRecordCommand::GetFileNameExt},
        {"ModifyCreator", 0, &HDBRecordCommand::ModifyCreator},
        {"GetCreatorIndex", 0, &HDBRecordCommand::GetCreatorIndex},
        {"ForcedUnlock", 1, &HDBRecordCommand::ForcedUnlock},
        {"UpdateAccessTime", 2, &HDBRecordCommand::UpdateAccessTime},
        {"Toggle", 0, &HDBRecordCommand::Toggle},
        {"ModifyPartial", 0, &HDBRecordCommand::ModifyPartial},
        {"SearchRelationRecord", 0, &HDBRecordCommand::SearchRelationRecord},
        {"Replace", 0, &HDBRecordCommand::Replace},
        {"CheckReplaceValue", 0, &HDBRecordCommand::CheckReplaceValue},
        {"MakeReplaceString", 0, &HDBRecordCommand::MakeReplaceString},
        {"GetImageTitle", 1, &HDBRecordCommand::GetImageTitle},
        {"GetCurTimeCalcValue", 0, &HDBRecordCommand::GetCurTimeCalcValue},
        {"GetTimeSpanValue", 5, &HDBRecordCommand::GetTimeSpanValue},
        {"GetDateSpanValue", 4, &HDBRecordCommand::GetDateSpanValue},
        {"GetRoundTimeSpanSeconds", 5, &HDBRecordCommand::GetRoundTimeSpanSeconds},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HDBRecordCommand::GetRowSet(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    const std::string sortKey = CommandArgText(args, 1).GetText();
    const std::string reverseText = CommandArgText(args, 2).GetText();
    // The word "n" in either case means not reversed, and anything else is read as a number. The
    // row set takes the opposite sense, so the flag is negated when passed on.
    const bool reverse = StrICmp(reverseText.c_str(), "n") == 0 ? false : CommandArgInt(args, 2) != 0;
    // Argument 5 can be a search draft object or a search text. An object wins, and the text is
    // then left empty so that the two are not both passed on.
    HObject* draft = CommandArgObject(args, 5);
    const std::string text = draft ? std::string() : std::string(CommandArgText(args, 5).GetText());
    auto access = static_cast<uint32_t>(CommandArgInt(args, 6));
    // A missing or zero access kind becomes the read check, so leaving the argument out does not
    // give an unchecked list.
    if (access == 0)
        access = kListRead;
    // The unchecked kind serves the system's own walks; from a page it
    // would list records the user may not read, so only the database's
    // administrator, who reads them all anyway, keeps it.
    if (access == kListUnchecked && !IsEditAllowedByDID(did, nullptr))
        access = kListRead;
    // Empty texts are passed as null pointers, which keeps "not given" apart from an empty string.
    // Argument 7 counts as set for any number but 0, while argument 8 must be exactly the text
    // "1".
    HObject* rowSet = MakeRecordRowSet(did, sortKey.empty() ? nullptr : sortKey.c_str(), !reverse,
                                       CommandArgInt(args, 3), CommandArgID(args, 4), draft,
                                       text.empty() ? nullptr : text.c_str(), access, CommandArgInt(args, 7) != 0,
                                       std::string(CommandArgText(args, 8).GetText()) == "1");
    return CommandObject(rowSet);
}

const HValue* HDBRecordCommand::GetRecordTagViewers(HArgs& args)
{
    // Both are references to objects living outside this method. The page gets a pointer to one of
    // them, not a copy, so they must not become locals.
    HDBRecordTagViewers& fieldViewers = GetDBRecordTagViewers();
    HDBCalendarRecordTagViewers& calendarViewers = GetDBCalendarRecordTagViewers();
    const uint32_t did = RequestParameterID("DID");
    // Fields the user may not read are left out unless he administers the
    // database: the page's flag alone would show them.
    const bool checkReadable = CommandArgInt(args, 2) == 0 || !IsEditAllowedByDID(did, nullptr);
    // Without a particular view the list is built from all fields of the database. The reading
    // check applies here just as it does to a view's columns.
    if (IsAllViews(CommandArgText(args, 0).GetText())) {
        HObject* fields = GetDatabaseInner(did, 1)->GetObject("Fields");
        if (!fields)
            return CommandNull();
        fieldViewers.BuildFromFields(fields, checkReadable);
        return CommandObject(&fieldViewers);
    }
    HDBView* view = VisibleView(did, CommandArgID(args, 0));
    if (!view)
        return CommandNull();
    // The conditional yields a reference to the base class, so the calendar object is neither
    // copied nor sliced, and the code below can treat both kinds alike.
    HDBRecordTagViewers& viewers =
        view->GetProperty("Type")->GetInt() == kCalendarView ? calendarViewers : fieldViewers;
    viewers.Build(view, checkReadable, CommandArgInt(args, 1));
    return CommandObject(&viewers);
}

const HValue* HDBRecordCommand::GetRecordViewers(HArgs& args)
{
    HDBViewRecordViewers& viewViewers = GetDBViewRecordViewers();
    HDBCategoryViewRecordViewers& categoryViewers = GetDBCategoryViewRecordViewers();
    // Record viewers exist here per view, so "all" or an empty argument has none to offer and
    // answers null.
    if (IsAllViews(CommandArgText(args, 0).GetText()))
        return CommandNull();
    HDBView* view = VisibleView(RequestParameterID("DID"), CommandArgID(args, 0));
    if (!view)
        return CommandNull();
    HDBViewRecordViewers& viewers =
        view->GetProperty("Type")->GetInt() == kCategoryView ? categoryViewers : viewViewers;
    // The second parameter is fixed, unlike in GetRecordTagViewers, where an argument of the page
    // has a say in it.
    viewers.Build(view, true, CommandArgInt(args, 1));
    return CommandObject(&viewers);
}

const HValue* HDBRecordCommand::GetRecordTagViewer(HArgs& args)
{
    // Handed to the page and kept, as the page may call it for every row.
    static std::vector<std::unique_ptr<HDBRecordTagViewer>> handedOut;
    // The vector holds pointers, so when it grows the viewers themselves stay where they are and
    // addresses given out earlier remain valid. If making the viewer throws, nothing has been
    // added.
    handedOut.push_back(MakeFieldTagViewer(CommandArgID(args, 0), CommandArgID(args, 1), CommandArgText(args, 2).GetText()));
    return CommandObject(handedOut.back().get());
}

const HValue* HDBRecordCommand::GetCellClass(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    HDBField* field = FindField(GetDatabaseInner(did, 1), CommandArgID(args, 2));
    HDBView* view = VisibleView(did, CommandArgID(args, 3));
    // The record is looked up only when field and view are both there. A missing one of the three
    // gives an empty class, while a record the user may not read ends in the refusal thrown by
    // ReadableRecord.
    HDBRecord* record = field && view ? ReadableRecord(did, static_cast<int32_t>(CommandArgID(args, 1))) : nullptr;
    if (!record)
        return CommandText("");
    // MakeFieldTagViewer takes the view as text, hence the id is written out and parsed again. The
    // viewer is needed for this one cell and is released on return.
    const std::unique_ptr<HDBRecordTagViewer> viewer =
        MakeFieldTagViewer(did, field->GetID(), std::to_string(view->GetID()));
    const char* cssClass = viewer->GetCSSClass(record);
    // The text is handed on while the viewer still exists, as the pointer may belong to it. A null
    // class becomes an empty text.
    return CommandText(cssClass ? cssClass : "");
}

const HValue* HDBRecordCommand::MatchCondition(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    HDBRecord* record = FindRecordByNumber(GetDatabaseInner(did, 1), static_cast<int32_t>(CommandArgID(args, 0)));
    // Existence is settled before the right is asked, so a missing record gives 13726 and not the
    // read refusal.
    if (!record)
        HTHROW(HQVException, kNoSuchRecord);
    RequireRecordRight(did, HDBBaseAccess::kRead, record);
    HDBSearchConditionFactory factory;
    // The sources are tried in the order draft object, search text, key of a stored draft, and the
    // first argument that is not empty decides alone. They are not combined.
    HDBSearchCondition* condition = nullptr;
    if (!CommandArgIsEmpty(args, 1)) {
        HObject* draft = CommandArgObject(args, 1);
        if (!draft)
            return CommandNull();
        condition = factory.CreateFromSearchDraft(did, draft, true, 0);
    } else if (!CommandArgIsEmpty(args, 2)) {
        HSearchTextWords words;
        words.GetSearchText() = CommandArgText(args, 2);
        words.ParseSearchText();
        // When the cutting finds no words, the text is used as a single condition; otherwise the
        // list of words is used.
        condition = words.GetWords().GetCount() == 0
                        ? factory.CreateFromText(did, words.GetSearchText().GetText(), true)
                        : factory.CreateFromTexts(did, words.GetWords(), true);
    } else if (!CommandArgIsEmpty(args, 3)) {
        HDBSearchDraft draft;
        if (!draft.LoadRead(CommandArgText(args, 3).GetText()))
            return CommandNull();
        condition = factory.CreateFromSearchDraft(did, &draft, true, 0);
    } else {
        // With no condition given, every readable record counts as matching.
        return CommandTrue();
    }
    // A source that yields no condition object is treated as no match, unlike the case above where
    // none was asked for.
    return CommandTruth(condition && condition->Match(record) != 0);
}

const HValue* HDBRecordCommand::Add(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    const std::string comment = RequestParameterText("NewComment");
    if (RequestParameterInt("BatchEntry") == 0)
        return CommandInt(AddFromForm(did, comment));
    // A batch without a worker who is a user (none sent, or only empty or
    // unknown ids) adds nothing, not one record of the form for nobody,
    // and leaves the shared result of an earlier call alone; with no
    // worker sent at all it keeps the draft uploads too.
    if (RequestParameterValues("WorkerUIDs").empty())
        return CommandNull();
    // The number is 0 when no sent id belongs to a user or the database has no worker field. The
    // page then gets null and not a record number 0.
    const int32_t last = AddForWorkers(did, comment);
    return last != 0 ? CommandInt(last) : CommandNull();
}

const HValue* HDBRecordCommand::Modify(HArgs&)
{
    HDBVantoRecordEditor editor(RequestParameterID("DID"), GetRequestArgs());
    // The field values are not passed here: the editor takes them from the request it was
    // constructed with.
    editor.EditRecordWithComment(RequestParameterInt("RID"), RequestParameterText("NewComment"));
    return CommandNull();
}

const HValue* HDBRecordCommand::Delete(HArgs&)
{
    // A record of a shared database goes only from a posted form of this site.
    RequireFormPost();
    HDBVantoRecordEditor editor(RequestParameterID("DID"), GetRequestArgs());
    editor.DeleteRecord(RequestParameterInt("RID"));
    return CommandNull();
}

const HValue* HDBRecordCommand::Lock(HArgs& args)
{
    // An argument that is not a record is passed over quietly, and the answer is null either way,
    // so the page cannot read from it whether a lock was taken.
    if (HDBRecord* record = RecordArg(args, 0))
        record->Lock(RequestParameterText("SSID").c_str());
    return CommandNull();
}

const HValue* HDBRecordCommand::Unlock(HArgs& args)
{
    // The same request parameter is handed over as in Lock; ForcedUnlock passes the database id
    // instead.
    if (HDBRecord* record = RecordArg(args, 0))
        record->ReleaseEditLock(RequestParameterText("SSID").c_str());
    return CommandNull();
}

const HValue* HDBRecordCommand::HeaderWidth(HArgs& args)
{
    const int32_t count = CommandArgInt(args, 0);
    // Negative counts have to leave here as well: converted to size_t further down, they would
    // become huge lengths.
    if (count <= 0) {
        WriteOutput("<br>");
        return CommandNull();
    }
    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    // These browsers get an extra element around the hyphens to keep them on one line. The flag is
    // kept because the opening and closing parts must be written under the same condition.
    const bool nobr = browser.IsNS4() || browser.IsMSIE5();
    WriteOutput("<span>");
    if (nobr)
        WriteOutput("<nobr>");
    const std::string hyphens(static_cast<size_t>(count < kMaxHyphens ? count : kMaxHyphens), '-');
    WriteOutput(hyphens.c_str(), static_cast<int>(hyphens.size()));
    if (nobr)
        WriteOutput("</nobr>");
    WriteOutput("</span>");
    return CommandNull();
}

const HValue* HDBRecordCommand::ExistFile(HArgs& args)
{
    HBasicString<> path;
    // The path is filled only when the lookup succeeds, so it must not be used before this test.
    // Failure answers null without touching the disk.
    if (!FindReadableRecordFile(path, CommandArgID(args, 0), CommandArgID(args, 1), CommandArgID(args, 2),
                                CommandArgID(args, 3)))
        return CommandNull();
    // With an error object the check reports trouble as false and does not throw. A directory at
    // that path also counts as no file.
    std::error_code error;
    return CommandTruth(std::filesystem::is_regular_file(path.GetText(), error));
}

const HValue* HDBRecordCommand::GetFileNameExt(HArgs& args)
{
    std::string extension;
    // Null tells the page that the name has no dot, and a name ending in one still answers ".".
    if (!FileNameExtension(CommandArgText(args, 0).GetText(), extension))
        return CommandNull();
    return CommandText(extension.c_str());
}

const HValue* HDBRecordCommand::DeleteAll(HArgs&)
{
    RequireFormPost();
    const std::string text = RequestParameterText("Text");
    // The key in "SSID" counts only when "DR" is set. Otherwise it is dropped here, so a key that
    // merely travels with the request does not become part of the selection.
    const std::string key = RequestParameterInt("DR") != 0 ? RequestParameterText("SSID") : std::string();
    // Text and key go in as null pointers when empty, and the query as the request parameter
    // itself.
    DeleteRecords(RequestParameterID("DID"), text.empty() ? nullptr : text.c_str(), key.empty() ? nullptr : key.c_str(),
                  RequestParameter("QID"));
    return CommandNull();
}

const HValue* HDBRecordCommand::ModifyCreator(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    // Both requirements must be met before the creator is written: the right to design the
    // database and a posted form. Either one failing leaves the record unchanged.
    RequireDesignRight(did);
    RequireFormPost();
    SetRecordCreatorByNumber(did, static_cast<int32_t>(CommandArgID(args, 0)), CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HDBRecordCommand::GetCreatorIndex(HArgs& args)
{
    const std::string kind = CommandArgText(args, 1).GetText();
    std::string name;
    // The empty case has to be tested first: the search for a character other than a digit finds
    // nothing in an empty string too, and it would be taken for a number in the last test.
    if (kind.empty())
        name = "Records";
    else if (StrICmp(kind.c_str(), "CTime") == 0)
        name = "CreateTime";
    else if (StrICmp(kind.c_str(), "MTime") == 0)
        name = "WhatsNew";
    else if (kind.find_first_not_of("0123456789") == std::string::npos)
        name = std::to_string(CommandArgID(args, 1));
    else
        return CommandNull();
    HMap* index = FindLoginUserSubIndexNamed(GetDatabaseInner(CommandArgID(args, 0), 1), name.c_str());
    // The map interface is cast across to the object the script can hold; a missing index stays
    // null through the cast.
    return CommandObject(dynamic_cast<HObject*>(index));
}

const HValue* HDBRecordCommand::MakeDraft(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    HDBLookupDraftSource source;
    // Both arguments are optional. Without a relation the source keeps its default values, and a
    // relation that is given must exist or the draft is not touched.
    if (args.GetCount() >= 1) {
        source.relationID = CommandArgID(args, 0);
        if (!FindFieldRelation(GetDatabaseInner(did, 1), source.relationID))
            HTHROW(HServerException, kNotFound);
        if (args.GetCount() >= 2)
            source.sourceNumber = CommandArgInt(args, 1);
    }
    HCGIArgs& request = GetRequestArgs();
    if (RequestParameterText("DRKey").empty()) {
        // Request time and process id form the key, for example "1000-42", so two processes
        // handling requests in the same second get different keys.
        const std::string key = std::to_string(GetGeneralSystem()->GetRequestTime()) + "-" + std::to_string(getpid());
        // A parameter that is present but empty is filled in place. Adding a second one under the
        // same name would leave the empty one in the request.
        HProperty* parameter = request.Find("DRKey");
        (parameter ? parameter : request.Add("DRKey"))->GetValue().SetString(key.c_str());
    }
    auto* draft = dynamic_cast<HTarget*>(GetGeneralSystem()->GetDraftObject(false));
    if (!draft)
        HTHROW(HServerException, kNotFound);
    // A record left in the draft by an earlier call is dropped first, so the new one does not
    // start with old values.
    draft->RemoveObject("Record");
    HObject* record = GetChildObject(draft, "Record", IFACE_RECORD, HDBRecord::kClassName);
    FillLookupDraftRecord(did, record, source, request);
    return CommandNull();
}

const HValue* HDBRecordCommand::SearchRelationRecord(HArgs& args)
{
    // Without a relation id there is nothing to search by. This and a search without a hit both
    // answer null.
    if (args.GetCount() < 1)
        return CommandNull();
    HObject* found = FindSubmittedRelatedRecord(RequestParameterID("DID"), CommandArgID(args, 0), GetRequestArgs());
    return found ? CommandObject(found) : CommandNull();
}

const HValue* HDBRecordCommand::ReLookup(HArgs&)
{
    RequireFormPost();
    const uint32_t did = RequestParameterID("DID");
    const uint32_t relation = RequestParameterID("RLID");
    const std::string text = RequestParameterText("Text");
    const std::string key = RequestParameterText("SSID");
    const std::string query = RequestParameterText("QID");
    // One selection is used, in the order text, draft key, query. If none is sent, the last branch
    // passes no restriction at all.
    if (!text.empty()) {
        ReLookupSelected(did, relation, text.c_str(), nullptr, 0);
    } else if (!key.empty()) {
        HDBSearchDraft draft;
        // A key that cannot be loaded must stop here. Going on to the later branches could widen
        // the work to records that were not selected.
        if (!draft.LoadRead(key.c_str()))
            HTHROW(HServerException, kBadArgument);
        ReLookupSelected(did, relation, nullptr, &draft, 0);
    } else if (!query.empty() && query.find_first_not_of("0123456789") == std::string::npos) {
        // This branch is reached for a "QID" made of digits alone. A word such as "all" goes to
        // the branch without a restriction.
        const uint32_t queryID = RequestParameterID("QID");
        // A query that is not usable for the user stops the call with an exception. The returned
        // object serves as the draft, and its id is passed as well.
        ReLookupSelected(did, relation, nullptr, RequireUsableQuery(did, queryID), queryID);
    } else {
        ReLookupSelected(did, relation, nullptr, nullptr, 0);
    }
    return CommandNull();
}

const HValue* HDBRecordCommand::ForcedUnlock(HArgs& args)
{
    // No key of the lock's holder is needed for this variant; the request's database id is passed
    // instead.
    if (HDBRecord* record = RecordArg(args, 0))
        record->ForceReleaseEditLock(RequestParameterID("DID"));
    return CommandNull();
}

const HValue* HDBRecordCommand::UpdateAccessTime(HArgs& args)
{
    RequireLoginUserID();
    const uint32_t did = CommandArgID(args, 0);
    const auto number = static_cast<int32_t>(CommandArgID(args, 1));
    // The reading right is required even though just a time is stored. A missing record gives 501,
    // and a denied one throws inside ReadableRecord.
    if (!ReadableRecord(did, number))
        HTHROW(HServerException, kNotFound);
    SetRecordAccessTime(did, static_cast<uint32_t>(number));
    return CommandNull();
}

const HValue* HDBRecordCommand::Toggle(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    const auto number = static_cast<int32_t>(CommandArgID(args, 1));
    const uint32_t fid = CommandArgID(args, 2);
    // Just the existence is tested and the pointer is not kept, since the edit below may close the
    // store it points into.
    if (!FindRecordByNumber(GetDatabaseInner(did, 1), number))
        HTHROW(HServerException, kNotFound);
    HDBField* field = FindField(GetDatabaseInner(did, 1), fid);
    if (field && field->GetType() == kCountButton) {
        // Argument 3 holds the state to leave: nonzero submits "off", 0 submits "on". The editor
        // reads it from the parameter named by the field id, as with a normal form.
        GetRequestArgs().FindOrAdd(std::to_string(fid).c_str())->GetValue().SetString(
            CommandArgInt(args, 3) != 0 ? "off" : "on");
        // Limits the edit to this one field, so other parameters in the request are not taken as
        // changes. A field of another type skips the edit and goes straight to the count.
        const std::vector<uint32_t> only{fid};
        HDBVantoRecordEditor(did, GetRequestArgs()).EditRecord(number, &only, 0, 0);
    }
    // The store may have been closed by the edit's notification.
    HDBRecord* record = ReadableRecord(did, number);
    // The record may also have gone in the meantime, so the fresh lookup needs its own test.
    if (!record)
        HTHROW(HServerException, kNotFound);
    char name[64];
    // For field 12 the name is "CountButtonUsers_12". The longest 32-bit id adds ten digits, which
    // fits the buffer easily.
    std::snprintf(name, sizeof name, "%s_%lu", "CountButtonUsers", static_cast<unsigned long>(fid));
    auto* users = InterfaceOf<HVector>(record->GetObject(name));
    // A record without such a list counts as 0, for instance before anyone has used the button.
    return CommandInt(users ? users->GetCount() : 0);
}

const HValue* HDBRecordCommand::ModifyPartial(HArgs& args)
{
    // As in Toggle, the list holds the edit to a single field; its new value has to be in the
    // request already.
    const std::vector<uint32_t> only{CommandArgID(args, 2)};
    HDBVantoRecordEditor(CommandArgID(args, 0), GetRequestArgs())
        .EditRecord(static_cast<int32_t>(CommandArgID(args, 1)), &only, 0, 0);
    return CommandNull();
}

const HValue* HDBRecordCommand::Replace(HArgs&)
{
    RequireFormPost();
    const uint32_t did = RequestParameterID("DID");
    // A user who may change no record is refused before the replacer
    // touches the database.
    if (!HDBRecordRights(did, HDBBaseAccess::kWrite).AllowsDatabase())
        RequireRecordRight(did, HDBBaseAccess::kWrite, nullptr);
    // The replacer gets its search value, new value and scope from the request, so nothing else is
    // passed to it.
    HDBVantoRecordReplacer replacer(did, GetRequestArgs());
    return CommandInt(static_cast<int32_t>(replacer.Run()));
}

const HValue* HDBRecordCommand::CheckReplaceValue(HArgs&)
{
    const HCGIArgs& form = GetRequestArgs();
    const uint32_t fid = RequestParameterID("FID");
    // "ReplaceType" 0 replaces a given old value, and a missing parameter that reads as 0 means
    // the same. Other types check just the new value.
    const bool old = RequestParameterInt("ReplaceType") == 0;
    // Without a field there is no type to check against, so it is enough that the old text is not
    // empty.
    if (fid == 0) {
        if (RequestParameterText("OldStr").empty())
            HTHROW(HQVException, kNoOldValue);
        return CommandNull();
    }
    HDBField* field = FindField(GetDatabaseInner(RequestParameterID("DID"), 1), fid);
    if (!field)
        HTHROW(HServerException, kNotFound);
    // The readers below are called for the exceptions they throw on bad input. Their results are
    // dropped, nothing is changed, and the closing null means the form passed. Types without a
    // branch pass unchecked.
    const int32_t type = field->GetType();
    if (IsTextLikeType(type)) {
        if (old)
            HDBReplaceForm::OldText(form);
    } else if (type == kNumberType) {
        if (old)
            HDBReplaceForm::OldNumber(form);
        // An empty new number is let through when no old value is asked for. With an old value the
        // new one is always read, even if empty.
        if (old || !RequestParameterText("NewStr").empty())
            HDBReplaceForm::NewNumber(form);
    } else if (type == kDateType) {
        CheckPageDate("DateOldStr", old, [&] { HDBReplaceForm::OldDate(form); }, [&] { HDBReplaceForm::NewDate(form); });
    } else if (type == kTimeType) {
        CheckPageDate("TimeOldStr", old, [&] { HDBReplaceForm::OldTime(form); }, [&] { HDBReplaceForm::NewTime(form); });
    } else if (type == kDateTimeType) {
        CheckPageDate("DateTimeOldStr", old, [&] { HDBReplaceForm::OldDateTime(form); },
                      [&] { HDBReplaceForm::NewDateTime(form); });
    } else if (type == kTimeSpanType) {
        // Here the new value is checked before the old one, the reverse of the other branches, so
        // its error is reported first when both are bad.
        HDBReplaceForm::NewSpanParts(form);
        if (old)
            HDBReplaceForm::OldSpanParts(form);
    }
    return CommandNull();
}

const HValue* HDBRecordCommand::MakeReplaceString(HArgs&)
{
    HDBVantoRecordReplacer replacer(RequestParameterID("DID"), GetRequestArgs());
    // Both texts are taken before either parameter is written. The replacer works on the same
    // request, so writing "OldStr" first could change what is read for the new text.
    const std::string oldText = replacer.GetOldText();
    const std::string newText = replacer.GetNewText();
    // "OldStr" is written just for the kind of replacement that has an old value; otherwise the
    // parameter stays as it was sent.
    if (RequestParameterInt("ReplaceType") == 0)
        GetRequestArgs().FindOrAdd("OldStr")->GetValue().SetString(oldText.c_str());
    GetRequestArgs().FindOrAdd("NewStr")->GetValue().SetString(newText.c_str());
    return CommandNull();
}

const HValue* HDBRecordCommand::GetImageTitle(HArgs& args)
{
    // The title is wanted only on pages that load the lightbox, and the others get null.
    if (RequestParameterInt("LoadLightbox") == 0)
        return CommandNull();
    return CommandText(ImageTitle(CommandArgText(args, 0).GetText()).c_str());
}

const HValue* HDBRecordCommand::GetCurTimeCalcValue(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    const auto number = static_cast<int32_t>(CommandArgID(args, 1));
    // The database is looked up first, so an unknown id answers null before ReadableRecord goes on
    // to open it.
    if (!FindDatabase(did) || !ReadableRecord(did, number))
        return CommandNull();
    HValue value;
    // The leading colons are needed: inside this class the plain name means the method itself,
    // which hides the free function. Any result but 1 leaves the value unused.
    if (::GetCurTimeCalcValue(did, number, CommandArgID(args, 2), value) != 1)
        return CommandNull();
    return CommandValue(value);
}

const HValue* HDBRecordCommand::GetTimeSpanValue(HArgs& args)
{
    HBasicString<> text;
    // The four unit flags follow the span, as arguments 1 to 4.
    FormatTimeSpanValue(CommandArgInt(args, 0), text, UnitArgs(args, 1));
    return CommandText(text);
}

const HValue* HDBRecordCommand::GetDateSpanValue(HArgs& args)
{
    HBasicString<> text;
    // A date span has three flags, arguments 1 to 3, passed one by one and not as a structure.
    FormatDateSpanValue(CommandArgInt(args, 0), text, CommandArgInt(args, 1) != 0, CommandArgInt(args, 2) != 0,
                        CommandArgInt(args, 3) != 0);
    return CommandText(text);
}

const HValue* HDBRecordCommand::GetRoundTimeSpanSeconds(HArgs& args)
{
    // Takes the same arguments as GetTimeSpanValue but answers a number, so the page can go on
    // calculating with the rounded span.
    return CommandInt(RoundTimeSpan(CommandArgInt(args, 0), UnitArgs(args, 1), false));
}
