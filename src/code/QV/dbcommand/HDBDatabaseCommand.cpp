// The "Database" object of the pages (see HDBDatabaseCommand.h).
#include "QV/dbcommand/HDBDatabaseCommand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/DBManagerForm.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/catalogue/DBGeneralSettings.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/housekeeping/DBOptimizer.h"
#include "QVObject/db/index/DBIndexCheck.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/DBRecordSimpleReply.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBCSVFieldDraft.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/search/DBLibrarySearch.h"
#include "QVObject/db/totals/DBGraphOperations.h"
#include "QVObject/db/totals/DBTotalingOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// 301 and 101 are thrown as HServerException and 13763, 13762 and 13761 as HQVException, so a
// handler for one type does not see the other group. 13701 is not thrown in this code but handed
// to IsNameUsed.
constexpr int kTooFewArguments = 301;
constexpr int kDuplicateFieldName = 13763;
constexpr int kNameUsed = 13701;
constexpr int kNoColumnForFields = 13762;
constexpr int kNotCSV = 13761;
constexpr int kNoDraftFile = 101;

// The record-information columns a CSV file may hold, in file order.
constexpr const char* kRecordColumns[] = {"RNumber", "Creator", "CTime", "Modifier", "MTime"};

using Method = HCommandMethod<HDBDatabaseCommand>;

// The order of the rows is the order of the compares.
const Method kMethods[] = {
    {"Add", 0, &HDBDatabaseCommand::Add},
    {"CheckDatabaseName", 0, &HDBDatabaseCommand::CheckDatabaseName},
    {"CheckFieldNames", 0, &HDBDatabaseCommand::CheckFieldNames},
    {"CheckUnit", 0, &HDBDatabaseCommand::CheckUnit},
    {"Delete", 0, &HDBDatabaseCommand::Delete},
    {"IsDustsOver", 0, &HDBDatabaseCommand::IsDustsOver},
    {"Rollback", 0, &HDBDatabaseCommand::Rollback},
    {"DeleteAll", 0, &HDBDatabaseCommand::DeleteAll},
    {"SetGeneral", 0, &HDBDatabaseCommand::SetGeneral},
    {"Optimize", 0, &HDBDatabaseCommand::Optimize},
    {"SetManager", 0, &HDBDatabaseCommand::SetManager},
    {"CheckManager", 0, &HDBDatabaseCommand::CheckManager},
    {"UpdateTimeStamp", 0, &HDBDatabaseCommand::UpdateTimeStamp},
    {"UpdateViewAccessTime", 0, &HDBDatabaseCommand::UpdateViewAccessTime},
    {"Search", 0, &HDBDatabaseCommand::Search},
    {"UpdateCreateTimeIndex", 0, &HDBDatabaseCommand::UpdateCreateTimeIndex},
    {"CheckIndex", 0, &HDBDatabaseCommand::CheckIndex},
    {"RepairIndex", 0, &HDBDatabaseCommand::RepairIndex},
    {"SimpleReply", 0, &HDBDatabaseCommand::SimpleReply},
    {"ImportDBM", 0, &HDBDatabaseCommand::ImportDBM},
    {"AddDBM", 0, &HDBDatabaseCommand::AddDBM},
    {"UploadCSV", 0, &HDBDatabaseCommand::UploadCSV},
    {"CheckCSVCols", 0, &HDBDatabaseCommand::CheckCSVCols},
    {"MargeCSV", 2, &HDBDatabaseCommand::MargeCSV},
    {"InitImportCSVField", 0, &HDBDatabaseCommand::InitImportCSVField},
    {"AddImportCSVField", 0, &HDBDatabaseCommand::AddImportCSVField},
    {"RemoveImportCSVField", 0, &HDBDatabaseCommand::RemoveImportCSVField},
    {"SetAccess", 0, &HDBDatabaseCommand::SetAccess},
    {"AddAccess", 0, &HDBDatabaseCommand::AddAccess},
    {"DeleteAccess", 0, &HDBDatabaseCommand::DeleteAccess},
    {"SetAdvancedAccess", 0, &HDBDatabaseCommand::SetAdvancedAccess},
    {"AddAdvancedAccess", 0, &HDBDatabaseCommand::AddAdvancedAccess},
    {"DeleteAdvancedAccess", 0, &HDBDatabaseCommand::DeleteAdvancedAccess},
    {"EnableCreateFolder", 0, &HDBDatabaseCommand::EnableCreateFolder},
    {"EnableCreateLibrary", 0, &HDBDatabaseCommand::EnableCreateLibrary},
    {"AddDefault", 0, &HDBDatabaseCommand::AddDefault},
    {"SetDefault", 0, &HDBDatabaseCommand::SetDefault},
    {"DeleteDefault", 0, &HDBDatabaseCommand::DeleteDefault},
    {"DefaultFirstTab", 0, &HDBDatabaseCommand::DefaultFirstTab},
    {"DefaultSortID", 0, &HDBDatabaseCommand::DefaultSortID},
    {"DefaultReverse", 0, &HDBDatabaseCommand::DefaultReverse},
    {"DefaultViewID", 0, &HDBDatabaseCommand::DefaultViewID},
    {"DefaultFieldLayoutID", 0, &HDBDatabaseCommand::DefaultFieldLayoutID},
    {"SetDefaultViewID", 0, &HDBDatabaseCommand::SetDefaultViewID},
    {"SetDefaultFieldLayoutID", 0, &HDBDatabaseCommand::SetDefaultFieldLayoutID},
    {"SetDefaultQueryID", 0, &HDBDatabaseCommand::SetDefaultQueryID},
    {"SetDefaultSort", 0, &HDBDatabaseCommand::SetDefaultSort},
    {"SetDefaultTotaling", 0, &HDBDatabaseCommand::SetDefaultTotaling},
    {"AddByTemplate", 0, &HDBDatabaseCommand::AddByTemplate},
    {"CheckTotalingID", 0, &HDBDatabaseCommand::CheckTotalingID},
};

// The format is a plain prefix, not a printf pattern: Formatted("NoUse", 3) gives "NoUse3".
std::string Formatted(const char* format, int32_t column)
{
    return std::string(format) + std::to_string(column);
}

// Any non-zero number counts as set, not just 1.
bool Flag(const char* name)
{
    return RequestParameterInt(name) != 0;
}

// The design right and the form key, before the defaults object is made,
// so that a refusal writes nothing.
HDBDefault* DefaultsForChange(uint32_t did)
{
    RequireDesignRight(did);
    RequireFormPost();
    return GetDBDefault(GetDatabaseInner(did, 0));
}

// The methods that change defaults call this last, so an exception in the change leaves the
// modification time as it was.
void TouchInner(uint32_t did)
{
    TouchMTime(GetDatabaseInner(did, 0));
}

// Each non-empty "UID" value of the request, in request order.
std::vector<std::string> ListedEntries()
{
    // Duplicates stay in the list: an entry posted twice is applied twice by AddAccess,
    // AddAdvancedAccess and AddDefault.
    std::vector<std::string> entries;
    for (std::string& text : RequestParameterTexts("UID")) {
        if (!text.empty())
            entries.push_back(std::move(text));
    }
    return entries;
}

// The ids of the database's fields that the acting user may read, in
// "Fields" order; none for database 0.
std::vector<uint32_t> ReadableFieldIDs(uint32_t did)
{
    std::vector<uint32_t> ids;
    // Database 0 returns before GetDatabaseInner, so a page without a database gets an empty list
    // instead of a lookup of id 0.
    if (did == 0)
        return ids;
    // When "Fields" is no collection, the pointer is null, the walk below never starts and the
    // answer is the empty list.
    auto* fields = InterfaceOf<HCollection>(GetDatabaseInner(did, 1)->GetObject("Fields"));
    for (HIterator* walk = fields ? fields->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* field = walk->GetNext();
        // The readability test is made per field, so the list depends on the acting user: two
        // users can get different ids for the same database.
        if (field && IsObjectReadable(field))
            ids.push_back(field->GetID());
    }
    return ids;
}

// A column name of the draft from a page's list: an integer only when it
// names a readable field of the database.
bool IsDraftColumn(const std::string& name, const std::vector<uint32_t>& readable)
{
    if (name.empty())
        return false;
    // Text that is no integer passes unchecked, which lets the record-information names through.
    // With the readable ids 5 and 12, "12" and "Creator" are accepted while "7" and the empty name
    // are refused.
    if (!IsIntegerText(name.c_str(), static_cast<int>(name.size())))
        return true;
    const uint32_t id = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
    return std::find(readable.begin(), readable.end(), id) != readable.end();
}

// The page's list of column names (every request parameter of that name)
// applied to the draft of arg 1 for the database of arg 0.
void EditDraftColumns(HArgs& args, const char* parameter, void (HDBCSVFieldDraft::*edit)(const char*))
{
    // The readable ids are collected once, before the loop, so that the fields are not walked
    // again for each posted name.
    const std::vector<uint32_t> readable = ReadableFieldIDs(CommandArgID(args, 0));
    // The flag is the same one InitImportCSVField passes as false when it keeps the draft, because
    // additions and removals build on the columns chosen so far.
    HDBCSVFieldDraft draft(CommandArgText(args, 1).GetText(), false);
    for (const std::string& name : RequestParameterTexts(parameter)) {
        // A refused name is skipped without an error and the remaining names still apply. The
        // member pointer is HDBCSVFieldDraft's Add or Remove, so both edits share this filter.
        if (IsDraftColumn(name, readable))
            (draft.*edit)(name.c_str());
    }
}

// The request parameter of that name, made when missing, for the page that
// runs afterwards.
void SetRequestInt(const char* name, int32_t value)
{
    HCGIArgs& request = GetRequestArgs();
    // Looking the parameter up first overwrites an existing one in place. Adding without the
    // lookup could leave two parameters of one name, and a reader might get the old value.
    HProperty* parameter = request.Find(name);
    if (!parameter)
        parameter = request.Add(name);
    parameter->GetValue().SetInt(value);
}

} // namespace

const HValue* HDBDatabaseCommand::Call(const char* method, HArgs& args)
{
    // A method becomes callable by name through its row in kMethods; declaring it in the class is
    // not enough.
    return DispatchCommand(*this, kMethods, method, args);
}

const HValue* HDBDatabaseCommand::CheckDatabaseName(HArgs&)
{
    const uint32_t folderID = RequestParameterID("ID");
    // Folder id 0 stands for the root folder, so a form without a chosen folder is checked against
    // the names there.
    HDBFolder* folder = folderID == 0 ? GetRootFolder() : GetDBFolder(folderID);
    const std::string name = RequestParameterText("Name");
    CheckUTF8Input(name.c_str());
    // The result is dropped and the method answers null whenever it returns, so a used name can
    // show only as an exception out of this call, which is given the code for it.
    IsNameUsed(folder, name.c_str(), kNameUsed, 0);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::CheckFieldNames(HArgs&)
{
    const int32_t columns = RequestParameterInt("Cols");
    std::vector<std::string> names;
    // Columns count from 1, and a count of 0 or less checks nothing. With Cols 3, Name1 "A",
    // NoUse2 set and Name3 "A", column 2 is skipped before its name is read and column 3 throws
    // 13763.
    for (int32_t column = 1; column <= columns; ++column) {
        if (RequestParameterInt(Formatted("NoUse", column).c_str()) != 0)
            continue;
        std::string name = RequestParameterText(Formatted("Name", column).c_str());
        CheckUTF8Input(name.c_str());
        for (const std::string& earlier : names) {
            // The compare is exact, so "Price" and "price" count as two different names.
            if (earlier == name)
                HTHROW(HQVException, kDuplicateFieldName);
        }
        names.push_back(std::move(name));
    }
    return CommandNull();
}

const HValue* HDBDatabaseCommand::CheckUnit(HArgs&)
{
    // The unit text matters only when the option is "dummy", in any case; with another option its
    // content is not looked at.
    if (StrICmp(RequestParameterText("UnitOption").c_str(), "dummy") == 0)
        CheckUTF8Input(RequestParameterText("UnitString").c_str());
    return CommandNull();
}

const HValue* HDBDatabaseCommand::Delete(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    // The result is not used, so the lookup matters only for an exception it may raise. Standing
    // first, it would stop the request before the form check and the deletion.
    GetDatabase(did);
    RequireFormPost();
    DeleteDatabase(GetDBRoot()->GetObject("Databases"), did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::IsDustsOver(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    // The order of the two tests matters: IsDeletePeriodOver is asked only about a database that
    // FindDatabase has found.
    return CommandBoolean(FindDatabase(did) && IsDeletePeriodOver(did) != 0);
}

const HValue* HDBDatabaseCommand::Rollback(HArgs& args)
{
    // The count is checked before either argument is read, so a call with one id never reaches
    // RestoreDatabase.
    if (args.GetCount() < 2)
        HTHROW(HServerException, kTooFewArguments);
    RestoreDatabase(CommandArgID(args, 0), CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HDBDatabaseCommand::DeleteAll(HArgs& args)
{
    // The administrator check comes before the argument count, so other users are refused for
    // their right and not for the form of the call.
    RequireAdministratorPost();
    if (args.GetCount() < 1)
        HTHROW(HServerException, kTooFewArguments);
    int more = 0;
    const int removed = DeleteAllDatabases(more);
    const HBasicString<> name = CommandArgText(args, 0);
    // Arg 0 names a request parameter that carries a second result beside the count. Called with
    // "Rest", the page finds "Rest" as 1 when the call reported more to do, else 0. With an empty
    // name only the count is returned.
    if (!name.IsEmpty())
        SetRequestInt(name.GetText(), more ? 1 : 0);
    return CommandInt(removed);
}

const HValue* HDBDatabaseCommand::CheckManager(HArgs&)
{
    CheckManagerForm(GetRequestArgs());
    return CommandNull();
}

const HValue* HDBDatabaseCommand::UpdateTimeStamp(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    GetDatabase(did);
    // The pages stamp a database after its records changed: whoever may
    // write or add records may stamp it.
    if (!HDBRecordRights(did, HDBBaseAccess::kWrite).AllowsDatabase() &&
        !HDBRecordRights(did, HDBBaseAccess::kCreate).AllowsDatabase())
        HTHROW(HQVException, RecordRightRefusalCode(HDBBaseAccess::kWrite));
    // Reached when either of the two rights holds. With neither, the refusal carries the write
    // right's code, even for a user who only wanted to add records.
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::UpdateViewAccessTime(HArgs&)
{
    TouchViewAccessTime(RequestParameterID("DID"));
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SimpleReply(HArgs&)
{
    ::SimpleReply(RequestParameterID("DID"), RequestParameterID("RID"), RequestParameterID("FRID"),
                  RequestParameterText("Value").c_str(), RequestParameterInt("Cancel") != 0);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::UploadCSV(HArgs&)
{
    HFileItem* upload = GetUploadedFile();
    const char* fileName = upload->GetFileName();
    // The last dot decides: "a.b.CSV" passes and "data.csv.txt" is refused. A missing file name or
    // one without a dot leaves the pointer null and is refused by the same test.
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (!dot || StrICmp(dot + 1, "csv") != 0)
        HTHROW(HQVException, kNotCSV);
    // A null text asks for a new key, whereas the later steps of the import construct HDBDraftKey
    // from the key returned here.
    const HDBDraftKey key(nullptr);
    HBasicString<> path;
    // The folder is made now although the file arrives later, because the queued save needs an
    // existing place to write to.
    if (!key.GetFilePath(path) || !key.CreateFolder())
        HTHROW(HServerException, kNoDraftFile);
    // The save is only queued, so the file is not yet at its path when this method returns. Code
    // of the same request must not try to read it.
    if (!GetGeneralSystem()->GetFileActions().QueueUploadSave(upload, path.GetText()))
        HTHROW(HServerException, kNoDraftFile);
    // The key is the link between the requests of an import: the page passes it on to the methods
    // that edit the column draft and finally to MargeCSV as arg 1.
    return CommandText(key.GetText());
}

const HValue* HDBDatabaseCommand::CheckCSVCols(HArgs& args)
{
    HDBCSVFieldDraft draft(CommandArgText(args, 0).GetText(), CommandArgInt(args, 2) == 0);
    // Arg 1 is the number of columns in the file, and each flagged record-information column uses
    // up one of them.
    int32_t forFields = CommandArgInt(args, 1);
    for (const char* column : kRecordColumns) {
        if (RequestParameterInt(column) != 0) {
            draft.Add(column);
            --forFields;
        }
    }
    // With three columns and "RNumber" and "CTime" flagged, one is left and the check passes; with
    // a third flag the rest is 0 and the request is refused, since no field could receive data.
    if (forFields < 1)
        HTHROW(HQVException, kNoColumnForFields);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::InitImportCSVField(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    const bool keep = CommandArgInt(args, 2) != 0;
    // The flag is the reverse of arg 2: a non-zero arg 2 keeps the draft as the page left it,
    // while zero builds the list from the fields the user may read.
    HDBCSVFieldDraft draft(CommandArgText(args, 1).GetText(), !keep);
    if (!keep) {
        for (uint32_t id : ReadableFieldIDs(did))
            draft.Add(std::to_string(id).c_str());
    }
    // Each column of the draft becomes a request parameter of its own name, such as "12" or
    // "RNumber", with the value 1. The page that runs afterwards can thus test a column by name
    // without access to the draft.
    for (int32_t index = 0; index < draft.GetCount(); ++index)
        SetRequestInt(draft.GetAt(index), 1);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::AddImportCSVField(HArgs& args)
{
    EditDraftColumns(args, "AID", &HDBCSVFieldDraft::Add);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::RemoveImportCSVField(HArgs& args)
{
    // The filter for additions holds here too: a numeric name outside the user's readable fields
    // is skipped and stays in the draft.
    EditDraftColumns(args, "RID", &HDBCSVFieldDraft::Remove);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetAccess(HArgs& args)
{
    // All four rights are written together, so the form has to send the complete state of the
    // entry and not only the flag that changed.
    SetRecordAccessEntry(CommandArgID(args, 0), CommandArgText(args, 1).GetText(), Flag("Read"), Flag("Write"),
                         Flag("Create"), Flag("Delete"));
    return CommandNull();
}

const HValue* HDBDatabaseCommand::AddAccess(HArgs& args)
{
    // New entries start with all four rights; SetAccess narrows them afterwards.
    const uint32_t did = CommandArgID(args, 0);
    for (const std::string& entry : ListedEntries())
        SetRecordAccessEntry(did, entry.c_str(), true, true, true, true);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::DeleteAccess(HArgs& args)
{
    // Deleting is the same call as in SetAccess with no right left, so a SetAccess form with all
    // four flags at zero has the same effect.
    SetRecordAccessEntry(CommandArgID(args, 0), CommandArgText(args, 1).GetText(), false, false, false, false);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetAdvancedAccess(HArgs& args)
{
    // The seven flags are positional and all of type bool, so the compiler accepts them in a wrong
    // order. A change here has to be matched with the parameter order of SetAdvancedAccessEntry.
    SetAdvancedAccessEntry(CommandArgID(args, 0), CommandArgText(args, 1).GetText(), Flag("CSV"), Flag("Replace"),
                           Flag("DeleteAll"), Flag("ReLookup"), Flag("XML"), Flag("RecordCopy"),
                           Flag("DownloadAttach"));
    return CommandNull();
}

const HValue* HDBDatabaseCommand::AddAdvancedAccess(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    for (const std::string& entry : ListedEntries())
        SetAdvancedAccessEntry(did, entry.c_str(), true, true, true, true, true, true, true);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::DeleteAdvancedAccess(HArgs& args)
{
    // As with the basic rights, an entry goes by having all its flags set to false.
    SetAdvancedAccessEntry(CommandArgID(args, 0), CommandArgText(args, 1).GetText(), false, false, false, false,
                           false, false, false);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::EnableCreateFolder(HArgs&)
{
    // CommandTruth answers null instead of false when the right is missing, so pages test for null
    // here, unlike with IsDustsOver, which uses CommandBoolean.
    return CommandTruth(CanCreateFolder());
}

const HValue* HDBDatabaseCommand::EnableCreateLibrary(HArgs&)
{
    return CommandTruth(CanCreateDatabase());
}

const HValue* HDBDatabaseCommand::AddDefault(HArgs& args)
{
    // This tests for any "UID" value, empty ones included. Without one the method ends before the
    // right is checked or the defaults are fetched; with a single empty value it goes on, adds no
    // target and still stamps the database.
    if (RequestParameterValues("UID").empty())
        return CommandNull();
    const uint32_t did = CommandArgID(args, 0);
    HDBDefault* defaults = DefaultsForChange(did);
    for (const std::string& entry : ListedEntries())
        defaults->AddTarget(entry.c_str());
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::DeleteDefault(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    RequireDesignRight(did);
    RequireFormPost();
    // DefaultsForChange is avoided because it would make a defaults object just to remove
    // something from it. When none exists there is nothing to remove, and the database is not
    // stamped either.
    HDBDefault* defaults = FindDBDefaultByDID(did);
    if (defaults) {
        defaults->RemoveTarget(CommandArgText(args, 1).GetText());
        TouchInner(did);
    }
    return CommandNull();
}

const HValue* HDBDatabaseCommand::DefaultFirstTab(HArgs& args)
{
    return GetDefaultFirstTab(CommandArgID(args, 0));
}

const HValue* HDBDatabaseCommand::DefaultSortID(HArgs& args)
{
    return GetDefaultSID(CommandArgID(args, 0));
}

const HValue* HDBDatabaseCommand::DefaultReverse(HArgs& args)
{
    return CommandInt(GetDefaultRev(CommandArgID(args, 0)));
}

const HValue* HDBDatabaseCommand::DefaultViewID(HArgs& args)
{
    return CommandInt(static_cast<int32_t>(GetDefaultVID(CommandArgID(args, 0))));
}

const HValue* HDBDatabaseCommand::DefaultFieldLayoutID(HArgs& args)
{
    return CommandInt(static_cast<int32_t>(GetDefaultFVID(CommandArgID(args, 0))));
}

const HValue* HDBDatabaseCommand::SetDefaultViewID(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    // The empty target is the database's own default, the same entry that SetDefault reaches
    // through the name "default". The database comes from the request, the view from arg 0.
    DefaultsForChange(did)->SetVID("", CommandArgInt(args, 0));
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetDefaultFieldLayoutID(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    DefaultsForChange(did)->SetFVID("", CommandArgInt(args, 0));
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetDefaultQueryID(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    DefaultsForChange(did)->SetQID("", CommandArgInt(args, 0));
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetDefaultSort(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    // Fetched once for both settings, so the right and the form key are checked once and before
    // either is written.
    HDBDefault* defaults = DefaultsForChange(did);
    // The sort id is passed on as a value and not turned into a number, matching DefaultSortID,
    // which also hands back the value itself. The direction is a plain integer.
    defaults->SetSID("", CommandArg(args, 0));
    defaults->SetRev("", CommandArgInt(args, 1));
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetDefaultTotaling(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    DefaultsForChange(did)->SetTID("", CommandArg(args, 0));
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetGeneral(HArgs&)
{
    SetDatabaseGeneral(RequestParameterID("DID"), GetRequestArgs());
    return CommandNull();
}

const HValue* HDBDatabaseCommand::Optimize(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    GetDatabase(did);
    HDBLibraryOptimizer().OptimizeDatabase(did, 0);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetManager(HArgs&)
{
    SetEditAccess(RequestParameterID("DID"), true, GetRequestArgs());
    return CommandNull();
}

const HValue* HDBDatabaseCommand::Search(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    const uint32_t resume = CommandArgID(args, 1);
    const HBasicString<> key = CommandArgText(args, 2);
    const uint32_t folderID = CommandArgID(args, 3);
    const bool recursive = CommandArgInt(args, 4) != 0;
    // Arg 5 is tested for being empty and not for its number, unlike arg 4, where 0 means no.
    const bool inRecords = !CommandArgIsEmpty(args, 5);
    HDBLibrarySearcher& searcher = GetLibrarySearcher();
    // A search runs over several calls. The first has 0 in arg 1 and takes the counting variant;
    // if it answers 57, the page calls again with 57 in arg 1, and so on until the answer is 0.
    // The other arguments must be repeated each time, as they are read afresh. The last two flags
    // are both the opposite of inRecords, so one call covers either the records or the names and
    // memos.
    const uint32_t paused =
        resume == 0
            ? searcher.CountAndSearch(text.GetText(), key.GetText(), folderID, recursive, inRecords, !inRecords,
                                      !inRecords)
            : searcher.Search(text.GetText(), resume, key.GetText(), folderID, recursive, inRecords, !inRecords,
                              !inRecords);
    return CommandInt(static_cast<int32_t>(paused));
}

const HValue* HDBDatabaseCommand::UpdateCreateTimeIndex(HArgs&)
{
    const uint32_t did = RequestParameterID("DID");
    GetDatabase(did);
    // The design right is checked here, before the rebuild starts, while CheckIndex and
    // RepairIndex rely on the functions they call for it.
    RequireDesignRight(did);
    RebuildCreateTimeIndex(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::CheckIndex(HArgs& args)
{
    const uint32_t fid = CommandArgIsEmpty(args, 1) ? 0 : CommandArgID(args, 1);
    return CommandTruth(CheckDatabaseIndexes(CommandArgID(args, 0), fid));
}

const HValue* HDBDatabaseCommand::RepairIndex(HArgs& args)
{
    RepairDatabaseIndexes(CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HDBDatabaseCommand::SetDefault(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    const HBasicString<> entry = CommandArgText(args, 1);
    // "default" in any case becomes the empty target. A null text is replaced by an empty one for
    // the compare and again in the call below. The pointer may lead into entry, which therefore
    // has to live until the settings are written.
    const char* target = StrICmp(entry.GetText() ? entry.GetText() : "", "default") == 0 ? "" : entry.GetText();
    DefaultsForChange(did)->SetFromParameters(target ? target : "", GetRequestArgs());
    TouchInner(did);
    return CommandNull();
}

const HValue* HDBDatabaseCommand::CheckTotalingID(HArgs& args)
{
    const uint32_t did = RequestParameterID("DID");
    // An empty argument falls back on the "TID" of the resolved defaults, so the answer can differ
    // with the acting user and with the "DID" of the request.
    const uint32_t id = CommandArgIsEmpty(args, 0) ? ResolveDefaults(did)->GetProperty("TID")->GetDWord()
                                                   : CommandArgID(args, 0);
    // The id may belong to a graph or to a totaling, and one of the two being alive is enough. Id
    // 0 means nothing is chosen and is sorted out before either lookup.
    if (id == 0 || !(CheckGraphAlive(did, id) || IsTotalingAlive(did, id)))
        return CommandNull();
    return CommandInt(static_cast<int32_t>(id));
}
