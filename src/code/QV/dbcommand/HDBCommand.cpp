// The "DB" area's methods (see the header). Each method reads its input,
// checks who acts, and calls one operation of the database application;
// the settings, logs and link schemes belong to the system administrator
// and change only by a posted form.
#include "QV/dbcommand/HDBCommand.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "QV/dbcommand/HDBVantoSearchConditionParameter.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/server/RequestPairs.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/records/DBDraftFile.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordSetFiles.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QV/server/HBrowserDetection.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/root/HTemporaryFile.h"
#include "TXTools/formats/HZipWriter.h"
#include "TXTools/process/HPageOutput.h"
#include "QVObject/db/housekeeping/DBHousekeeping.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/search/DBLibrarySearch.h"
#include "QVObject/db/tasks/DBTaskLists.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDate.h"
#include "objects/model/HCollection.h"
#include "objects/model/HRecord.h"
#include "objects/model/HReferenceMap.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/shell/HServerServices.h"
#include "objects/shell/StoredFilePaths.h"
#include "objects/store/HSQLiteDatabase.h"
#include "script/HtmlOutput.h"
#include "script/ScriptVariables.h"

namespace {

// Null when there is no general system. The callers pass the result on through InterfaceOf and
// treat a missing list as one without users.
HObject* SystemUsers()
{
    HGeneralSystem* system = GetGeneralSystem();
    return system ? system->GetObject("Users") : nullptr;
}

enum : int {
    kBadDate = 10401,
    kDefaultBackupMB = 1000,
    kDefaultAttachMB = 500,
};

// The date of arguments 0 to 2; HServerException 10401 when they spell none.
HDate DateArguments(HArgs& args)
{
    // Argument 0 alone is tested for being empty; MakeCheckedDate judges the three numbers
    // together, and date stays None until it accepts them.
    HDate date = HDate::None();
    if (CommandArgIsEmpty(args, 0) ||
        !MakeCheckedDate(CommandArgInt(args, 0), CommandArgInt(args, 1), CommandArgInt(args, 2), date))
        HTHROW(HServerException, kBadDate);
    return date;
}

// The process's server must be an HServer, since the settings belong to that class; another kind
// of server, or none, is answered with 501.
const HServerSettings& ServerSettings()
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    if (!server)
        HTHROW(HServerException, 501);
    return server->GetSettings();
}

// Zero and negative settings count as not set: a setting of 0 with the fallback 1000 gives 1000,
// while a setting of 20 stays 20.
int32_t MegabytesOr(int32_t setting, int32_t fallback)
{
    return setting > 0 ? setting : fallback;
}

// A file below "DB/<database id>/" is the database's, which its readers may
// measure; any other file of the folder only the administrator.
void RequireFileReadable(const HStringArray& parts)
{
    // The order matters: without a login the request ends here, the administrator passes for any
    // path, and the database rule is tried last.
    RequireLoginUser();
    if (GetGeneralSystem()->IsAdmin())
        return;
    // The folder name is compared without regard to case. A second part with no leading digits
    // reads as id 0, which no database is looked up for, so it falls through to the refusal.
    if (StrICmp(parts.GetAt(0).GetText(), "DB") == 0) {
        const uint32_t did = static_cast<uint32_t>(std::strtoul(parts.GetAt(1).GetText(), nullptr, 10));
        if (did != 0 && FindDatabase(did) && CanReadRecordsByDID(did, false))
            return;
    }
    HTHROW(HServerException, 10103);
}

// The file size of arguments 0 to 3; false when the parts make no path.
bool FileSize(HArgs& args, int64_t& size)
{
    // Four parts are appended even when fewer arguments were given, so that RequireFileReadable
    // can read parts 0 and 1 without asking for the count.
    HStringArray parts;
    for (int at = 0; at < 4; ++at)
        parts.Append(CommandArgText(args, at).GetText(), -1);
    HBasicString<> path;
    if (!MakeFilePathFromParts(path, parts))
        return false;
    // The right is checked before the file is measured, so a refusal does not depend on whether
    // the file exists.
    RequireFileReadable(parts);
    size = GetFileSizeByParts(parts);
    return true;
}

// The request parameter of that name, made when missing.
HValue& FormValue(const char* name)
{
    // The reference points into the request's own list. Writing through it is how these methods
    // hand a form's state to the page, and how a later IsChosen sees a choice made here.
    return GetRequestArgs().FindOrAdd(name)->GetValue();
}

// The parameter an "AID" or "RID" value names: an id by its decimal text,
// a text as it is.
std::string LevelTarget(const HValue& value)
{
    // Other kinds of value, and a null text, give an empty name, which UpdateAccessLevel passes
    // over.
    if (value.GetTag() == HValue::kInteger)
        return std::to_string(value.GetDWord());
    return value.GetTag() == HValue::kString && value.GetText() ? value.GetText() : "";
}

// The form's state from the access object the page holds as "a".
void StartLevelsFrom(HObject* access, uint32_t full)
{
    // Without an access object the form starts with full access for "All". An object that is not
    // valid starts it at 0, and a valid one has its levels copied, first the three groups and then
    // each listed id.
    if (!access) {
        FormValue("All").SetInt(static_cast<int32_t>(full));
        return;
    }
    if (access->GetProperty("IsValid")->GetInt() == 0) {
        FormValue("All").SetInt(0);
        return;
    }
    for (const char* name : {"All", "User", "Guest"})
        FormValue(name).SetInt(access->GetProperty(name)->GetInt());
    // "IDs" lists who has a level of their own. The level is read by number when the object is a
    // record and by the decimal name otherwise; an id with no level found is shown as 0.
    HVector* ids = InterfaceOf<HVector>(access->GetObject("IDs"));
    HRecord* record = InterfaceOf<HRecord>(access);
    for (int32_t at = 0; ids && at < ids->GetCount(); ++at) {
        const uint32_t id = ids->GetAt(at)->GetDWord();
        const std::string name = std::to_string(id);
        const HValue* level = record ? record->GetValue(id) : access->GetProperty(name.c_str());
        FormValue(name.c_str()).SetInt(level ? level->GetInt() : 0);
    }
}

// The record information columns of an export, in their order.
constexpr const char* kExportInfo[] = {"RNumber", "Creator", "CTime", "Modifier", "MTime", "Comment"};
// An export-field list file larger than this is not read.
constexpr size_t kExportListLimit = 1 << 20;

// A choice is a request parameter of the column's or field's name with a number other than 0, so a
// missing parameter and one set to 0 both mean not chosen.
bool IsChosen(const char* name)
{
    return RequestParameterInt(name) != 0;
}

// Each field of the list object in its order.
template <class Visit>
void EveryListedField(HObject* list, Visit visit)
{
    // A null list, or an object that is no collection, visits nothing, and null entries are passed
    // over, so the visit can use its field without a check.
    auto* fields = InterfaceOf<HCollection>(list);
    for (HIterator* it = fields ? fields->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* field = it->GetNext())
            visit(field);
    }
}

// The comparison is exact, case included, and a null name is refused. UpdateExportField uses it so
// that a text value can mark or unmark nothing but the six information columns.
bool IsExportInfo(const char* name)
{
    for (const char* info : kExportInfo) {
        if (name && std::strcmp(name, info) == 0)
            return true;
    }
    return false;
}

// Marks the fields of the holder's "FIDs" list as chosen. A null holder or a missing list marks
// none; callers that must tell this from an empty list look at "FIDs" again themselves.
void ChooseFieldIDs(HObject* holder)
{
    HVector* fids = InterfaceOf<HVector>(holder ? holder->GetObject("FIDs") : nullptr);
    for (int32_t at = 0; fids && at < fids->GetCount(); ++at)
        FormValue(std::to_string(fids->GetAt(at)->GetDWord()).c_str()).SetInt(1);
}

// A view's date or category column: a record time by its name (when names
// count), else a field of the inner by its id.
void ChooseViewColumn(const HValue& column, HObject* inner, bool names)
{
    // The text stays null for a column of another kind, so the name comparison below is skipped
    // and the value is read as a field id.
    const char* text = column.GetTag() == HValue::kString ? column.GetText() : nullptr;
    if (names && text && (std::strcmp(text, "CTime") == 0 || std::strcmp(text, "MTime") == 0)) {
        FormValue(text).SetInt(1);
        return;
    }
    // An id is marked when the inner still has that field; 0 or a field that is gone leaves the
    // form as it was.
    const uint32_t fid = column.GetDWord();
    if (fid != 0 && inner && FindField(inner, fid))
        FormValue(std::to_string(fid).c_str()).SetInt(1);
}

// The first choice of the form from the page's objects; false when they
// give no field list, so that every field is chosen.
bool ChooseFromPage(HObject* view, HObject* inner)
{
    if (!view)
        return false;
    // Types 0, 2 and 3 carry their own column lists. Other types show records through a form view,
    // whose fields are taken further down.
    const int32_t type = view->GetProperty("Type")->GetInt();
    if (type == 0 || type == 2 || type == 3) {
        // The view spells the creator "Creater".
        const struct {
            const char* stored;
            const char* chosen;
        } infos[] = {{"RNumber", "RNumber"}, {"Creater", "Creator"}, {"CTime", "CTime"}, {"Modifier", "Modifier"},
                     {"MTime", "MTime"}};
        HVector* ris = InterfaceOf<HVector>(view->GetObject("RIs"));
        // Each entry is looked up by its stored spelling and marked under the export's spelling:
        // "Creater" marks "Creator", while "CTime" marks itself. A name outside the table is
        // ignored.
        for (int32_t at = 0; ris && at < ris->GetCount(); ++at) {
            const char* name = ris->GetAt(at)->GetText();
            for (const auto& info : infos) {
                if (name && std::strcmp(name, info.stored) == 0)
                    FormValue(info.chosen).SetInt(1);
            }
        }
        // Type 2 has a date column, which can be a record time instead of a field, so names count
        // here. The category column of type 3 is taken as a field id alone.
        if (type == 2)
            ChooseViewColumn(*view->GetProperty("DateFID"), inner, true);
        if (type == 3)
            ChooseViewColumn(*view->GetProperty("CategoryFID"), inner, false);
        ChooseFieldIDs(view);
        // The answer depends on the list being there, not on its length: an empty "FIDs" list
        // still counts as a choice of no fields. Marks set above stay when the answer is false,
        // and the caller then adds the whole field list to them.
        return InterfaceOf<HVector>(view->GetObject("FIDs")) != nullptr;
    }
    const HValue* own = view->GetProperty("FVID");
    // The view's own form view id wins over the one set on the inner; without either, 0 is looked
    // up. Without an inner there are no form views to search, and the answer is false.
    const uint32_t fvid = !own->IsEmpty() ? own->GetDWord() : (inner ? inner->GetProperty("FVID")->GetDWord() : 0);
    HDBFormViews* forms = inner ? FindFormViews(inner) : nullptr;
    HObject* form = forms ? forms->GetFormView(fvid) : nullptr;
    if (!form)
        return false;
    // In a form view a property that is not empty is enough to choose the column, whatever its
    // value.
    for (const char* name : {"RNumber", "Creator", "CTime", "Modifier", "MTime"}) {
        if (!form->GetProperty(name)->IsEmpty())
            FormValue(name).SetInt(1);
    }
    ChooseFieldIDs(form);
    return InterfaceOf<HVector>(form->GetObject("FIDs")) != nullptr;
}

// The target a value names, as the creation rights spell it; empty for one
// that names none.
std::string CreateAccessTarget(const HValue& value)
{
    // Ids below 1 name nobody. Texts are matched without regard to case and returned in the fixed
    // spelling, so "user" gives "User", while a text of digits such as "12" gives an empty target.
    if (value.GetTag() == HValue::kInteger)
        return value.GetInt() > 0 ? std::to_string(value.GetDWord()) : std::string();
    const char* text = value.GetTag() == HValue::kString ? value.GetText() : nullptr;
    for (const char* name : {"All", "User", "Guest"}) {
        if (text && StrICmp(text, name) == 0)
            return name;
    }
    return {};
}

void SetCreateAccessOf(const HValue& value, bool folder, bool database)
{
    // A value that names no target is skipped without an error, so one bad entry among several
    // posted ones does not stop the rest.
    const std::string target = CreateAccessTarget(value);
    if (!target.empty())
        SetCreateAccessEntry(target.c_str(), folder, database);
}


// A missing text becomes an empty string, so callers can search and join it without testing for
// null.
std::string UserText(HObject* user, const char* name)
{
    const char* text = user->GetProperty(name)->GetText();
    return text ? text : "";
}

// A user matches when one of the three texts contains the search as a run of bytes, so case
// counts. An empty search is found at position 0 and therefore matches each user.
bool MatchesSearch(HObject* user, const char* search)
{
    for (const char* name : {"Name", "Mail", "Yomi"}) {
        if (UserText(user, name).find(search) != std::string::npos)
            return true;
    }
    return false;
}

// Each user of the system's list, in its order, that holds the search
// text; the visit writes the user's option or none.
template <class Visit>
void EveryMatchingUser(const char* search, Visit visit)
{
    // The list is read afresh on each call and nothing is kept. A missing list or a null entry
    // writes no option.
    auto* users = InterfaceOf<HCollection>(SystemUsers());
    for (HIterator* it = users ? users->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* user = it->GetNext();
        if (user && MatchesSearch(user, search))
            visit(user);
    }
}

// The option's value is the user's id and the label is for reading, so two users with the same
// label remain distinct choices.
void PutUserOption(HObject* user, const std::string& label, bool selected)
{
    PutOption(std::to_string(user->GetID()).c_str(), label.c_str(), selected);
}

// The files of the record set for an archive of database did, for the
// acting user; null when the database has no "Fields" list. The all-files
// flag widens the set only for the database's administrator: a page
// cannot hand out what its user may not read.
bool RecordSetFiles(HArgs& args, uint32_t did, std::vector<HDBPackedFile>& files, bool& isSet)
{
    // The refusal tells two cases apart: 10102 when nobody is logged in, so that a login may help,
    // and 10103 when the login lacks the right. The other readers of a database here answer in the
    // same way.
    if (!CanReadRecordsByDID(did, true))
        HTHROW(HServerException, LoginUserID() == 0 ? 10102 : 10103);
    HObject* inner = GetDatabaseInner(did, 1);
    if (!inner || !inner->GetObject("Fields"))
        return false;
    const bool everyFile = CommandArgInt(args, 1) != 0 && IsEditAllowedByDID(did, nullptr);
    files = CollectRecordSetFiles(did, inner, CommandArgObject(args, 2), everyFile, isSet);
    return true;
}

// Same condition as in ServerSettings, but the server is returned for changing, because
// WriteDownloadHeaders marks the header as written on it.
HServer& RequestServer()
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    if (!server)
        HTHROW(HServerException, 501);
    return *server;
}

// The download's name: the database's "Name" when asked for and set, else
// its id; then the extension.
std::string DownloadName(uint32_t did, bool useName, const char* extension)
{
    // The id is the starting value, so a database that is not found or has an empty name still
    // gives a usable file name: id 12 with ".zip" gives "12.zip".
    std::string name = std::to_string(did);
    HObject* database = useName ? FindDatabase(did) : nullptr;
    const char* text = database ? database->GetProperty("Name")->GetText() : nullptr;
    if (text && *text)
        name = text;
    return name + extension;
}

// The headers of a file sent as an attachment of that name, then binary
// output.
void WriteDownloadHeaders(const std::string& name, const char* typeLine)
{
    // The type line passed in ends with the blank line that closes the header, so the security
    // headers and the disposition must be written before it. An empty name leaves the disposition
    // out.
    HServer& server = RequestServer();
    server.WriteSecurityHeaders(nullptr);
    if (!name.empty())
        HSystem::GetInstance().WriteContentDisposition(name.c_str(), "attachment", true);
    HPageOutput& output = GetPageOutput();
    output.WriteHead(typeLine, static_cast<int>(std::strlen(typeLine)));
    // The server is told before the body starts, so that it knows the header of this answer is
    // already out.
    server.MarkHeaderWritten();
    output.BeginBinaryOutput();
    // The caller writes the body straight to stdout, so the header is pushed out first.
    std::fflush(stdout);
}

// Builds the archive whole in a temporary file before a header goes out,
// so that a failure (a file that cannot be read, a full disk) reaches the
// page as an error answer, never as an archive cut short; then sends it.
template <class Fill>
void SendArchive(bool zip64, const std::string& name, Fill fill)
{
    // The temporary file lives to the end of the function, past the sending, so its path stays
    // usable for SendFile.
    HTemporaryFile archive("db-archive-");
    {
        // The writer holds the archive's stream, so it is closed and destroyed in this inner block
        // before the file itself is finished.
        HZipWriter writer(zip64, archive.Stream(), HSystem::GetInstance().GetRequestDateTime());
        fill(writer);
        writer.Close();
    }
    archive.Finish();
    HSystem::GetInstance().SendFile(name.c_str(), archive.Path().c_str(), "application/octet-stream", "attachment");
}

// The database's store as it may leave the installation (DBFiles.h), in a
// temporary file.
class HExportedStore {
public:
    // The temporary file's own stream is finished first, because the copy is then written to its
    // path and not through that stream. After construction the path holds a complete store ready
    // to be read.
    explicit HExportedStore(uint32_t did) : m_file("db-store-")
    {
        m_file.Finish();
        CopyStoreForExport(did, m_file.Path().c_str());
    }
    // The member outlives the destructor's body, so its path can still be used here to remove the
    // store's files.
    ~HExportedStore() { HSQLiteDatabase::RemoveStoreFiles(m_file.Path().c_str()); }
    // Copying is ruled out because two objects with one path would each remove the same files, the
    // first while the second still needs them.
    HExportedStore(const HExportedStore&) = delete;
    HExportedStore& operator=(const HExportedStore&) = delete;
    const std::string& Path() const { return m_file.Path(); }

private:
    HTemporaryFile m_file;
};

// The widening to 64 bits comes before the multiplication: 4096 MB is 4294967296 bytes, which a
// 32-bit product could not hold. A setting of 0 with the fallback 500 gives 524288000.
int64_t LimitBytes(int32_t setting, int32_t fallback)
{
    return static_cast<int64_t>(MegabytesOr(setting, fallback)) * 1048576;
}

// iOS is excluded by its own test as well as by asking for a Mac, so a browser that the detection
// reports as both does not count as a desktop one.
bool IsDesktopSafari()
{
    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    return browser.IsMac() && !browser.IsIOS() && browser.IsSafari();
}

// The whole type must match, case ignored, so a type followed by a parameter is not kept. Download
// asks this for the types it may leave unchanged.
bool IsKeptImageType(const char* type)
{
    for (const char* image : {"image/gif", "image/jpeg", "image/pjpeg", "image/png"}) {
        if (StrICmp(type, image) == 0)
            return true;
    }
    return false;
}

} // namespace

// A page reaches a method by its name through this table, so a new method needs a row here as well
// as its definition. The table is built once and shared; the member pointers are applied to the
// object the call was made on.
const HValue* HDBCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HDBCommand> table[] = {
        {"CreateSession", 0, &HDBCommand::CreateSession},
        {"GetSearchDraft", 1, &HDBCommand::GetSearchDraft},
        {"SetSearchDraft", 0, &HDBCommand::SetSearchDraft},
        {"GetLibrarySearchDraft", 0, &HDBCommand::GetLibrarySearchDraft},
        {"GetSimpleSearchDraft", 7, &HDBCommand::GetSimpleSearchDraft},
        {"GetFileSize", 2, &HDBCommand::GetFileSize},
        {"GetFileSizeKB", 2, &HDBCommand::GetFileSizeKB},
        {"Download", 8, &HDBCommand::Download},
        {"DownloadCommentFile", 0, &HDBCommand::DownloadCommentFile},
        {"DownloadCommentImageFile", 0, &HDBCommand::DownloadCommentImageFile},
        {"Export", 0, &HDBCommand::Export},
        {"PrepareExport", 0, &HDBCommand::PrepareExport},
        {"ExportFull", 0, &HDBCommand::ExportFull},
        {"ExportAttachment", 0, &HDBCommand::ExportAttachment},
        {"GetTotalAppSizeKB", 0, &HDBCommand::GetTotalAppSizeKB},
        {"GetTotalRowSetSizeKB", 0, &HDBCommand::GetTotalRowSetSizeKB},
        {"GetExportMaxDbBackupSizeMB", 0, &HDBCommand::GetExportMaxDbBackupSizeMB},
        {"GetExportMaxDbAttachSizeMB", 0, &HDBCommand::GetExportMaxDbAttachSizeMB},
        {"SetDusts", 0, &HDBCommand::SetDusts},
        {"DeleteLog", 0, &HDBCommand::DeleteLog},
        {"SetLibrarySearch", 0, &HDBCommand::SetLibrarySearch},
        {"DeleteLibraryLog", 0, &HDBCommand::DeleteLibraryLog},
        {"CheckDeleteLibraryLog", 0, &HDBCommand::CheckDeleteLibraryLog},
        {"WhiteListAdd", 0, &HDBCommand::WhiteListAdd},
        {"WhiteListModify", 0, &HDBCommand::WhiteListModify},
        {"WhiteListDelete", 0, &HDBCommand::WhiteListDelete},
        {"UpdateAccessLevel", 0, &HDBCommand::UpdateAccessLevel},
        {"AddCreateAccess", 0, &HDBCommand::AddCreateAccess},
        {"SetCreateAccess", 0, &HDBCommand::SetCreateAccess},
        {"DeleteCreateAccess", 0, &HDBCommand::DeleteCreateAccess},
        {"GetExportField", 0, &HDBCommand::GetExportField},
        {"SetExportField", 2, &HDBCommand::SetExportField},
        {"UpdateExportField", 0, &HDBCommand::UpdateExportField},
        {"ExportFieldCount", 0, &HDBCommand::ExportFieldCount},
        {"GetDraft", 0, &HDBCommand::GetDraft},
        {"ClearDraft", 0, &HDBCommand::ClearDraft},
        {"GetCSVFile", 0, &HDBCommand::GetCSVFile},
        {"GetUserByName", 0, &HDBCommand::GetUserByName},
        {"IsUserID", 0, &HDBCommand::IsUserID},
        {"SearchOptionTag", 2, &HDBCommand::SearchOptionTag},
        {"SearchOptionMailTag", 3, &HDBCommand::SearchOptionMailTag},
    };
    return DispatchCommand(*this, table, method, args);
}

// Answers the text of a key built from no text and saves no draft. Pages hand such a text back
// later, for example to SetSearchDraft as its argument or as "SSID".
const HValue* HDBCommand::CreateSession(HArgs&)
{
    const HDBDraftKey key(nullptr);
    return CommandText(key.GetText());
}

const HValue* HDBCommand::GetSearchDraft(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    // Slot 0 marks a text that is no usable key. It is answered with null before loading, so
    // m_draft keeps what it held.
    if (HDBDraftKey(text.GetText()).GetSlot() == 0)
        return CommandNull();
    // The page gets a pointer to the member, not a copy. GetSimpleSearchDraft fills the same
    // member, so a later call of either method changes the draft a page already holds.
    m_draft.Load(text.GetText());
    return CommandObject(&m_draft);
}

const HValue* HDBCommand::SetSearchDraft(HArgs& args)
{
    // A key given as an argument wins over the request's "SSID", which is read when the argument
    // is empty.
    std::string key = CommandArgText(args, 0).GetText();
    if (key.empty())
        key = RequestParameterText("SSID");
    // A local draft is used so that saving the posted conditions does not disturb m_draft, which
    // the page may be showing.
    HDBSearchDraft draft;
    draft.LoadFromParameter(GetSearchConditionParameter());
    draft.Save(key.c_str());
    return CommandNull();
}

const HValue* HDBCommand::GetLibrarySearchDraft(HArgs& args)
{
    // The first call makes the draft from its argument and registers it in the object list, which
    // owns it. Later calls answer that same object and do not look at their argument.
    static HDBLibrarySearchDraft* draft = nullptr;
    if (!draft) {
        const HBasicString<> text = CommandArgText(args, 0);
        draft = RecordRequestObject(std::make_unique<HDBLibrarySearchDraft>(text.GetText()));
    }
    return CommandObject(draft);
}

const HValue* HDBCommand::GetSimpleSearchDraft(HArgs& args)
{
    // The database comes from the request's "DID" and not from an argument, unlike most of the
    // other methods that check a right to read.
    const uint32_t did = RequestParameterID("DID");
    // The search names the database's fields: only its readers see it.
    if (!CanReadRecordsByDID(did, true))
        HTHROW(HServerException, LoginUserID() == 0 ? 10102 : 10103);
    HDBTaskSearch search;
    // The order of this table is the order of arguments 0 to 3, so the two must be changed
    // together. A null text is stored as an empty one.
    std::string* texts[] = {&search.worker, &search.workerText, &search.status, &search.statusText};
    for (int at = 0; at < 4; ++at) {
        const HBasicString<> text = CommandArgText(args, at);
        *texts[at] = text.GetText() ? text.GetText() : "";
    }
    // An argument that holds no date gives a null pointer, which becomes None and so leaves that
    // end of the period without a date.
    const HDate* from = CommandArg(args, 4).GetDate();
    const HDate* to = CommandArg(args, 5).GetDate();
    search.from = from ? *from : HDate::None();
    search.to = to ? *to : HDate::None();
    search.starting = CommandArgInt(args, 6) != 0;
    MakeTaskSimpleSearchDraft(GetDatabaseInner(did, 1), m_draft, search);
    return CommandObject(&m_draft);
}

const HValue* HDBCommand::GetFileSize(HArgs& args)
{
    int64_t size = -1;
    if (!FileSize(args, size))
        return CommandNull();
    // The page's integer has 32 bits, so a larger size is cut to the maximum: a file of 3000000000
    // bytes is answered as 2147483647.
    return CommandInt(size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size));
}

const HValue* HDBCommand::GetFileSizeKB(HArgs& args)
{
    int64_t size = -1;
    // Parts that make no path give 0 here, while GetFileSize answers null for them.
    if (!FileSize(args, size))
        return CommandInt(0);
    // A negative size must be caught before the rounding, which would turn -1 into 1022 / 1024,
    // that is 0, and make it look like an empty file.
    if (size < 0)
        return CommandInt(-1);
    // Rounds up, so a file that is not empty never shows as 0: 1 byte gives 1, 1024 bytes give 1
    // and 1025 bytes give 2.
    return CommandInt(static_cast<int32_t>((size + 1023) / 1024));
}

const HValue* HDBCommand::GetTotalAppSizeKB(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    // The sizes are the database's: its readers may see them.
    if (!CanReadRecordsByDID(did, true))
        HTHROW(HServerException, LoginUserID() == 0 ? 10102 : 10103);
    int64_t total = 0;
    if (!SumDatabaseFileSizes(did, total))
        return CommandNull();
    // Rounds down, unlike GetFileSizeKB: 1023 bytes give 0 and 2047 give 1. The cut to the 32-bit
    // maximum is made before the cast, while the number still has 64 bits.
    return CommandInt(static_cast<int32_t>(std::min<int64_t>(total / 1024, INT32_MAX)));
}

const HValue* HDBCommand::Download(HArgs& args)
{
    // Arguments 3 to 6 name the file by database, field, record number and file id; 0 and 1 are
    // the type and name to send, and 7 asks for image types to be kept.
    const uint32_t did = CommandArgID(args, 3), fid = CommandArgID(args, 4);
    const uint32_t number = CommandArgID(args, 5), fileID = CommandArgID(args, 6);
    HBasicString<> path;
    // A file the user may not read is answered as a missing one, so that
    // ids alone tell nothing.
    HObject* inner = did != 0 && FindDatabase(did) ? GetDatabaseInner(did, 1) : nullptr;
    HObject* field = inner ? FindField(inner, fid) : nullptr;
    struct stat status;
    // The tests run from left to right and stop at the first failure: path is filled before stat
    // reads it, and status before its mode is looked at. Past this point field is set, and
    // therefore inner is too.
    if (!field || !IsObjectReadable(field) || !FindReadableRecordFile(path, did, number, fid, fileID) ||
        stat(path.GetText(), &status) != 0 || !S_ISREG(status.st_mode))
        HTHROW(HServerException, 10302);
    std::string type = CommandArgText(args, 0).GetText() ? CommandArgText(args, 0).GetText() : "";
    // Desktop Safari gets the neutral binary type, unless argument 7 is set and the type is one of
    // the kept images. Other browsers get the type the page gave.
    if (IsDesktopSafari() && !(CommandArgInt(args, 7) != 0 && IsKeptImageType(type.c_str())))
        type = "application/octet-stream";
    std::string name = CommandArgText(args, 1).GetText() ? CommandArgText(args, 1).GetText() : "";
    // The name stored with the file replaces the page's argument when the record still lists that
    // file; otherwise the argument stands.
    HObject* record = FindRecordByNumber(inner, static_cast<int32_t>(number));
    HCollection* items = record ? GetFileItems(record, fid, false) : nullptr;
    if (HObject* item = items ? items->GetByID(fileID) : nullptr)
        name = item->GetProperty("FileName")->GetString();
    HSystem::GetInstance().SendFile(name.c_str(), path.GetText(), type.c_str(), "attachment");
    return CommandNull();
}

const HValue* HDBCommand::DownloadCommentFile(HArgs& args)
{
    const std::string path = FindReadableCommentFile(CommandArgID(args, 2), CommandArgID(args, 3));
    struct stat status;
    // An empty path, a path that cannot be examined and anything but a regular file share one
    // answer, so the error does not tell these cases apart.
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        HTHROW(HServerException, 10302);
    const HBasicString<> type = CommandArgText(args, 0);
    const HBasicString<> name = CommandArgText(args, 1);
    // An empty or missing type is sent as plain text. The name is taken from the argument as
    // given, with no lookup of a stored name as in Download.
    HSystem::GetInstance().SendFile(name.GetText(), path.c_str(),
                                    type.GetText() && *type.GetText() ? type.GetText() : "text/plain", "attachment");
    return CommandNull();
}

const HValue* HDBCommand::DownloadCommentImageFile(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 3), fileID = CommandArgID(args, 4);
    // The path found here serves as the check on the user's right; SendImage gets the file as
    // parts and does not receive this path.
    if (FindReadableCommentFile(did, fileID).empty())
        HTHROW(HServerException, 10302);
    HStringArray parts;
    // The parts spell the file's place below the data folder: database 5 and file 12 give "DB",
    // "5", "Comment", "12".
    for (const std::string& part : {std::string("DB"), std::to_string(did), std::string("Comment"), std::to_string(fileID)})
        parts.Append(part.c_str(), -1);
    const HBasicString<> type = CommandArgText(args, 0), subtype = CommandArgText(args, 1), name = CommandArgText(args, 2);
    GetQVSystem()->SendImage(type.GetText(), subtype.GetText(), parts, name.GetText(), "attachment",
                             CommandArgInt(args, 5), CommandArgInt(args, 6), 0);
    return CommandNull();
}

const HValue* HDBCommand::Export(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    // The right to design is demanded, not just the right to read, because the whole store leaves
    // in one file. It is checked before any copy is made.
    RequireDatabaseDesignRight(did);
    CheckDatabaseFileVersion(did);
    const HExportedStore store(did);
    // The copy is opened before a header goes out, so that a failure can still be answered as an
    // error page.
    std::FILE* file = std::fopen(store.Path().c_str(), "rb");
    if (!file)
        HTHROW(HServerException, 401);
    std::string name;
    const int32_t kind = CommandArgInt(args, 1);
    // Kind 0 leaves the name empty, and WriteDownloadHeaders then sends no disposition. Other
    // kinds get a name with the given extension, or ".txt" when none is given.
    if (kind != 0) {
        const HBasicString<> given = CommandArgText(args, 2);
        const char* extension = given.GetText() && *given.GetText() ? given.GetText() : ".txt";
        // With argument 3 set, kind 1 takes the database's own name and kind 2 the name of the
        // template with the same id. Without the flag, or when no name is found, the id is used:
        // database 7 with no extension given becomes "7.txt".
        name = DownloadName(did, CommandArgInt(args, 3) != 0 && kind == 1, extension);
        if (kind == 2 && CommandArgInt(args, 3) != 0) {
            // A read: the library is looked up, never made, as the main
            // store of an export is not written.
            HDBTemplates* templates = FindTemplates();
            HObject* found = templates ? templates->GetByID(did) : nullptr;
            const char* text = found ? found->GetProperty("Name")->GetText() : nullptr;
            if (text && *text)
                name = std::string(text) + extension;
        }
    }
    // The file is a plain C handle that nothing closes by itself, so it is closed here before the
    // exception goes on.
    try {
        WriteDownloadHeaders(name, "Content-Type: application/octet-stream\n\n");
    } catch (...) {
        std::fclose(file);
        throw;
    }
    char buffer[4096];
    // The copy is sent in blocks of up to 4096 bytes, so the size of the store does not matter for
    // memory. The last block may be shorter, and a read of 0 ends the loop.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        std::fwrite(buffer, 1, got, stdout);
    std::fclose(file);
    std::fflush(stdout);
    // Every export of a database's store is logged: no request parameter
    // can keep one out of the log.
    HDBExportDBMLogWriter(did).Write();
    return CommandNull();
}

// Makes the same two checks as Export and then stamps the database's file. Export leaves the
// stamping out, so a page that wants it must call this method first.
const HValue* HDBCommand::PrepareExport(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    RequireDatabaseDesignRight(did);
    CheckDatabaseFileVersion(did);
    StampDatabaseFile(did);
    return CommandNull();
}

const HValue* HDBCommand::ExportFull(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    // A backup holds every record, field and comment.
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 1);
    bool isSet = false;
    // The all-files flag can be a plain true here, because the design right was demanded above;
    // RecordSetFiles has to decide it, since it also serves users who may just read.
    const std::vector<HDBPackedFile> files = CollectRecordSetFiles(did, inner, CommandArgObject(args, 1), true, isSet);
    // Logged before the archive is built, so an export that fails later still leaves its entry.
    HDBExportDBMLogWriter(did).Write();
    // The copy must live until SendArchive returns, as the fill function reads it by its path
    // while the archive is being built.
    const HExportedStore store(did);
    const int64_t limit = LimitBytes(ServerSettings().exportMaxDbBackupMB, kDefaultBackupMB);
    // A backup is written in the zip64 form, which can exceed the 4 GB bounds of the plain format;
    // the attachments archive uses the plain form.
    SendArchive(true, DownloadName(did, CommandArgInt(args, 2) != 0, ".dbmz"),
                [&](HZipWriter& writer) { AddBackupEntries(writer, did, files, limit, store.Path()); });
    return CommandNull();
}

const HValue* HDBCommand::ExportAttachment(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    std::vector<HDBPackedFile> files;
    bool isSet = false;
    if (!RecordSetFiles(args, did, files, isSet))
        HTHROW(HServerException, 501);
    // A record set without files is an error for the user to see. When isSet is false, an empty
    // list goes on and gives an archive without attachments.
    if (isSet && files.empty())
        HTHROW(HServerException, 101);
    // One log entry is written for each file that has a name, before the archive is built. A file
    // of a comment is logged with its comment number and other files with their field id.
    for (const HDBPackedFile& file : files) {
        if (file.fileName.empty())
            continue;
        if (file.comment)
            HDBFileDownloadLogWriter(did, static_cast<uint32_t>(file.number), HDBFileDownloadLogWriter::OfComment{},
                                     file.commentNumber, file.fileName).Write();
        else
            HDBFileDownloadLogWriter(did, static_cast<uint32_t>(file.number), file.fieldID, file.fileName).Write();
    }
    const int64_t limit = LimitBytes(ServerSettings().exportMaxDbAttachMB, kDefaultAttachMB);
    SendArchive(false, DownloadName(did, CommandArgInt(args, 3) != 0, ".zip"),
                [&](HZipWriter& writer) { AddAttachmentEntries(writer, files, limit); });
    return CommandNull();
}

const HValue* HDBCommand::GetTotalRowSetSizeKB(HArgs& args)
{
    // Without a record set there is nothing to measure, and the page gets null instead of 0. This
    // comes before the check of the right, which RecordSetFiles makes.
    if (!CommandArgObject(args, 2))
        return CommandNull();
    std::vector<HDBPackedFile> files;
    bool isSet = false;
    if (!RecordSetFiles(args, CommandArgID(args, 0), files, isSet))
        return CommandNull();
    int64_t total = 0;
    bool added = false;
    for (const HDBPackedFile& file : files) {
        const int64_t size = PackedFileSize(file);
        // A negative size marks a file that could not be measured. It is left out, as adding it
        // would lower the total.
        if (size < 0)
            continue;
        total += size;
        added = true;
    }
    // Keeps a small set from showing as 0: one file of 300 bytes is raised to 1024 and gives 1.
    // From there on the result is rounded down, so 2500 bytes give 2. A set with no measured file
    // stays at 0.
    if (added && total < 1024)
        total = 1024;
    return CommandInt(static_cast<int32_t>(std::min<int64_t>(total / 1024, INT32_MAX)));
}

// Uses the same setting and fallback as ExportFull, so the page shows the limit that is really
// applied; a change of one must be made in the other.
const HValue* HDBCommand::GetExportMaxDbBackupSizeMB(HArgs&)
{
    return CommandInt(MegabytesOr(ServerSettings().exportMaxDbBackupMB, kDefaultBackupMB));
}

// The counterpart for ExportAttachment, with that method's setting and fallback.
const HValue* HDBCommand::GetExportMaxDbAttachSizeMB(HArgs&)
{
    return CommandInt(MegabytesOr(ServerSettings().exportMaxDbAttachMB, kDefaultAttachMB));
}

const HValue* HDBCommand::SetDusts(HArgs& args)
{
    // The call below carries the leading colons because inside this class the bare name would mean
    // this method and not the free function.
    RequireAdministratorPost();
    ::SetDusts(CommandArgInt(args, 0));
    return CommandNull();
}

const HValue* HDBCommand::DeleteLog(HArgs& args)
{
    // The administrator's post is demanded before the date is read, so others get the refusal and
    // not a complaint about their date.
    RequireAdministratorPost();
    const HDate date = DateArguments(args);
    TrimLogs(GetGeneralSystem()->GetObject("Syslog"), date);
    return CommandNull();
}

const HValue* HDBCommand::SetLibrarySearch(HArgs&)
{
    RequireAdministratorPost();
    // A missing parameter is not "Valid" either, so a form that leaves it out turns the library
    // search off for all. "Detail" is looked at when the search is valid.
    if (StrICmp(RequestParameterText("InvalidLibrarySearch").c_str(), "Valid") != 0)
        SetInvalidLibrarySearch("All");
    else
        SetInvalidLibrarySearch(RequestParameterInt("Detail") != 0 ? "Detail" : "");
    return CommandNull();
}

const HValue* HDBCommand::DeleteLibraryLog(HArgs& args)
{
    RequireAdministratorPost();
    DeleteAllLibraryLogs(DateArguments(args));
    return CommandNull();
}

const HValue* HDBCommand::CheckDeleteLibraryLog(HArgs& args)
{
    // The date is checked as in DeleteLibraryLog, so a page can ask here first and meet the same
    // 10401 for a bad date.
    const HDate date = DateArguments(args);
    // True when the date lies before the request's today: on 10 May, 9 May gives true, while 10
    // May itself and later days give false.
    return CommandBoolean(GetRequestToday().Compare(date) > 0);
}

const HValue* HDBCommand::WhiteListAdd(HArgs&)
{
    RequireAdministratorPost();
    // The id of the new scheme is answered, which is what WhiteListModify and WhiteListDelete
    // expect as "ID".
    const uint32_t id =
        AddExtraLinkScheme(RequestParameterText("Name").c_str(), RequestParameterText("Desc").c_str());
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HDBCommand::WhiteListModify(HArgs&)
{
    RequireAdministratorPost();
    // The description alone is passed on; a scheme's name cannot be changed through this method.
    ModifyExtraLinkScheme(RequestParameterInt("ID"), RequestParameterText("Desc").c_str());
    return CommandNull();
}

const HValue* HDBCommand::WhiteListDelete(HArgs&)
{
    RequireAdministratorPost();
    DeleteExtraLinkScheme(RequestParameterInt("ID"));
    return CommandNull();
}

const HValue* HDBCommand::UpdateAccessLevel(HArgs&)
{
    // Each right is one bit and "LFull" is all four together: 1 + 2 + 4 + 8 = 15. The page reads
    // the numbers under these names.
    const struct {
        const char* name;
        int32_t bits;
    } levels[] = {{"LRead", 1}, {"LWrite", 2}, {"LCreate", 4}, {"LDel", 8}, {"LFull", 15}};
    for (const auto& level : levels)
        FormValue(level.name).SetInt(level.bits);
    const uint32_t full = 15;
    // Sets the starting choice of a form that sent no level. It must come before the level is read
    // below, which then finds 15.
    if (RequestParameter("Level").IsEmpty())
        FormValue("Level").SetInt(static_cast<int32_t>(full));
    const uint32_t level = RequestParameterID("Level");
    // The presence of the button's parameter decides, whatever its value. When both are sent,
    // "Add" wins and the "AID" values are used.
    const bool add = HasRequestParameter("Add");
    if (add || HasRequestParameter("Remove")) {
        for (const HValue& value : RequestParameterValues(add ? "AID" : "RID")) {
            const std::string target = LevelTarget(value);
            if (target.empty())
                continue;
            HValue& bits = FormValue(target.c_str());
            const uint32_t now = bits.GetDWord();
            // Adding sets the bits of the level and removing clears them, leaving the others
            // alone: 1 with level 2 added becomes 3, and 3 with level 1 removed becomes 2.
            bits.SetInt(static_cast<int32_t>(add ? now | level : now & ~level));
        }
        return CommandNull();
    }
    // Levels are taken from the page's object on the first showing. With "DR" set the form already
    // carries the user's own changes, which loading would overwrite.
    if (RequestParameterInt("DR") == 0)
        StartLevelsFrom(GetReferenceMap().Find("a"), full);
    return CommandNull();
}

const HValue* HDBCommand::AddCreateAccess(HArgs&)
{
    RequireAdministratorPost();
    // Each value posted under "UID" gets both creation rights; SetCreateAccess can then narrow
    // them one target at a time.
    for (const HValue& value : RequestParameterValues("UID"))
        SetCreateAccessOf(value, true, true);
    return CommandNull();
}

const HValue* HDBCommand::SetCreateAccess(HArgs& args)
{
    RequireAdministratorPost();
    // A check box that is not ticked sends no parameter, which reads as 0, so leaving a box empty
    // takes that right away.
    SetCreateAccessOf(CommandArg(args, 0), RequestParameterInt("CreateFolder") != 0,
                      RequestParameterInt("CreateLib") != 0);
    return CommandNull();
}

const HValue* HDBCommand::DeleteCreateAccess(HArgs& args)
{
    RequireAdministratorPost();
    // Deleting is setting both rights to false through the same path as the other two methods.
    SetCreateAccessOf(CommandArg(args, 0), false, false);
    return CommandNull();
}

// Reads back the list SetExportField wrote, one name on each line, and marks each as chosen in the
// request. Names marked already stay marked, as nothing is cleared first.
const HValue* HDBCommand::GetExportField(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    const HDBDraftKey key(text.GetText());
    std::string bytes;
    // An unusable key is tested first, so that no file is looked for. A missing draft is no error;
    // the form just keeps its choices.
    if (key.GetSlot() == 0 || !ReadDraftFile(key, bytes, kExportListLimit))
        return CommandNull();
    size_t start = 0;
    // For "12\n15\nCTime\n" the line ends are found at 2, 5 and 11, which gives the names 12, 15
    // and CTime; start then becomes 12, the length, and the loop ends. A last line without a line
    // end runs to the end of the text, and empty lines are skipped.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string name = bytes.substr(start, end - start);
        if (!name.empty())
            FormValue(name.c_str()).SetInt(1);
        start = end + 1;
    }
    return CommandNull();
}

const HValue* HDBCommand::SetExportField(HArgs& args)
{
    HObject* inner = CommandArgObject(args, 0);
    HObject* list = CommandArgObject(args, 1);
    if (!inner || !list)
        return CommandNull();
    // The list has a key of its own, "FSID", apart from the "SSID" of the search draft, so saving
    // one does not replace the other.
    const HDBDraftKey key(RequestParameterText("FSID").c_str());
    if (key.GetSlot() == 0)
        return CommandNull();
    if (!key.CreateFolder())
        HTHROW(HServerException, 101);
    std::string lines;
    // The lines follow the order of the field list and not the order of the request, and a chosen
    // id that the list lacks is not written.
    EveryListedField(list, [&](HObject* field) {
        const std::string id = std::to_string(field->GetID());
        if (IsChosen(id.c_str()))
            lines += id + "\n";
    });
    for (const char* name : kExportInfo) {
        if (!IsChosen(name))
            continue;
        // Comments have their own right: the column is saved for the database's administrator, or
        // when comments are enabled and readable for the user. Otherwise it is dropped without an
        // error.
        if (StrICmp(name, "Comment") == 0) {
            const uint32_t did = RequestParameterID("DID");
            const bool administers = did != 0 && FindDatabase(did) && IsEditAllowedByDID(did, nullptr);
            if (!administers && !(IsRecordCommentEnabled(inner) && IsRecordCommentReadable(inner)))
                continue;
        }
        lines += std::string(name) + "\n";
    }
    try {
        WriteDraftFile(key, lines);
    } catch (const HFileException&) {
        // The list only spares the user choosing again: a file that cannot
        // be written is skipped, and the earlier one stays.
    }
    return CommandNull();
}

const HValue* HDBCommand::UpdateExportField(HArgs&)
{
    const bool add = HasRequestParameter("Add");
    if (add || HasRequestParameter("Remove")) {
        for (const HValue& value : RequestParameterValues(add ? "AID" : "RID")) {
            std::string name;
            // Integers stand for field ids and texts must be one of the information columns;
            // anything else leaves the name empty and is passed over.
            if (value.GetTag() == HValue::kInteger)
                name = std::to_string(value.GetDWord());
            else if (value.GetTag() == HValue::kString && IsExportInfo(value.GetText()))
                name = value.GetText();
            if (name.empty())
                continue;
            // Removing takes the parameter out of the request altogether, which IsChosen reads the
            // same way as a 0.
            if (add)
                FormValue(name.c_str()).SetInt(1);
            else
                GetRequestArgs().Remove(name.c_str());
        }
        return CommandNull();
    }
    // With "Draft" set the choices come from a saved list, so the page's defaults must not be
    // added to them.
    if (RequestParameterInt("Draft") != 0)
        return CommandNull();
    // The page's objects are found by the names it holds them under. Both may be missing: without
    // a view the whole field list is chosen, and without an inner no field is.
    HObject* inner = GetReferenceMap().Find("in");
    if (!ChooseFromPage(GetReferenceMap().Find("vw"), inner))
        EveryListedField(inner ? inner->GetObject("Fields") : nullptr,
                         [](HObject* field) { FormValue(std::to_string(field->GetID()).c_str()).SetInt(1); });
    return CommandNull();
}

const HValue* HDBCommand::ExportFieldCount(HArgs& args)
{
    HObject* list = CommandArgObject(args, 0);
    if (!list)
        return CommandNull();
    int32_t count = 0;
    // Counts by the list and not by the request, so a marked id that is no longer in the list does
    // not count. The six information columns are added after the fields.
    EveryListedField(list, [&](HObject* field) { count += IsChosen(std::to_string(field->GetID()).c_str()) ? 1 : 0; });
    for (const char* name : kExportInfo)
        count += IsChosen(name) ? 1 : 0;
    return CommandInt(count);
}

const HValue* HDBCommand::GetDraft(HArgs&)
{
    return CommandObject(GetQVSystem()->GetDraftObject(false));
}

const HValue* HDBCommand::ClearDraft(HArgs&)
{
    // Takes the same argument as GetDraft, so both speak of the same draft object.
    GetQVSystem()->DeleteDraftObject(false);
    return CommandNull();
}

const HValue* HDBCommand::GetCSVFile(HArgs&)
{
    const std::string key = RequestParameterText("SSID");
    HBasicString<> path;
    // A key that gives no path is answered with null, and m_rows keeps its earlier file.
    if (!HDBDraftKey(key.c_str()).GetFilePath(path))
        return CommandNull();
    const std::string charset = DecodeUrlComponent(RequestParameterText("fencoding"));
    // The rows object is a member, so it outlives this call and the page can read from it; a
    // second call points the same object at another file.
    m_rows.SetFile(path.GetText(), charset.c_str());
    return CommandObject(&m_rows);
}

const HValue* HDBCommand::GetUserByName(HArgs& args)
{
    RequireLoginUser();
    const HBasicString<> name = CommandArgText(args, 0);
    // An empty name is answered with null at once and no search is made for it.
    if (name.IsEmpty())
        return CommandNull();
    return CommandObject(FindDatabaseUserByName(name.GetText()));
}

// Three answers are possible: null for a value that does not have the form of an id, false for an
// id nobody has, and true for a user's id. The integer 0 has the form but gives false.
const HValue* HDBCommand::IsUserID(HArgs& args)
{
    RequireLoginUser();
    const HValue& value = CommandArg(args, 0);
    uint32_t id = 0;
    if (value.GetTag() == HValue::kInteger) {
        id = value.GetDWord();
    } else if (value.GetTag() == HValue::kString) {
        const char* text = value.GetText();
        if (!text || !*text)
            return CommandNull();
        // The digits are checked before the conversion because strtoul would accept leading
        // blanks, a sign and trailing letters: "12a" and "-5" give null here, not 12 or a wrapped
        // number.
        for (const char* c = text; *c; ++c) {
            if (*c < '0' || *c > '9')
                return CommandNull();
        }
        id = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    } else {
        return CommandNull();
    }
    HCollection* users = InterfaceOf<HCollection>(SystemUsers());
    return CommandTruth(id != 0 && users && users->GetByID(id));
}

const HValue* HDBCommand::SearchOptionTag(HArgs& args)
{
    RequireLoginUser();
    const HBasicString<> search = CommandArgText(args, 0);
    const bool selected = CommandArgInt(args, 1) != 0;
    // Mode 0 shows the name alone. Other modes add the mail address in brackets when there is one,
    // and mode 2 also leaves out users without an address.
    const int32_t mode = CommandArgInt(args, 2);
    EveryMatchingUser(search.GetText() ? search.GetText() : "", [&](HObject* user) {
        const std::string name = UserText(user, "Name"), mail = UserText(user, "Mail");
        if (mode == 2 && mail.empty())
            return;
        PutUserOption(user, mode != 0 && !mail.empty() ? name + "(" + mail + ")" : name, selected);
    });
    return CommandNull();
}

const HValue* HDBCommand::SearchOptionMailTag(HArgs& args)
{
    RequireLoginUser();
    HObject* holder = CommandArgObject(args, 2);
    // The object's "UIDs" are the users already chosen. Without that list the method writes
    // nothing at all, while an empty list hides nobody.
    HVector* chosen = InterfaceOf<HVector>(holder ? holder->GetObject("UIDs") : nullptr);
    if (!chosen)
        return CommandNull();
    const HBasicString<> search = CommandArgText(args, 0);
    const bool selected = CommandArgInt(args, 1) != 0;
    EveryMatchingUser(search.GetText() ? search.GetText() : "", [&](HObject* user) {
        const std::string mail = UserText(user, "Mail");
        if (mail.empty())
            return;
        // A user found in the list is left out by returning from the visit, which goes on with the
        // next user. The whole list is searched for each match, so the cost grows with both lists.
        for (int32_t at = 0; at < chosen->GetCount(); ++at) {
            if (chosen->GetAt(at)->GetDWord() == user->GetID())
                return;
        }
        PutUserOption(user, UserText(user, "Name") + "(" + mail + ")", selected);
    });
    return CommandNull();
}
