// The "Database" object's ways to make a database: from the new-database
// form, from a stored template and from an uploaded database file (see
// HDBDatabaseCommand.h).
#include "QV/dbcommand/HDBDatabaseCommand.h"

#include <string>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/db/catalogue/DBCreateFromForm.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBUploadedFiles.h"
#include "QVObject/db/csvimport/DBCSVImport.h"
#include "QVObject/db/notify/DBTaskNotifications.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/templates/DBTemplateStoreCheck.h"
#include "QVObject/db/templates/HDBTemplate.h"
#include "QVObject/db/totals/DBTaskGraphs.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "script/TextEncodings.h"

namespace {

// 101 and 501 are thrown as HServerException, 13987 and 13762 as HQVException.
constexpr int kNoDraft = 101;
constexpr int kNoTemplate = 501;
constexpr int kNotAStore = 13987;
constexpr int kNoCSVColumns = 13762;

// The draft path of the key in arg 0, with the key's folders made;
// HServerException 101 without a key or a path.
std::string DraftPath(HArgs& args)
{
    const HBasicString<> text = CommandArgText(args, 0);
    if (text.IsEmpty())
        HTHROW(HServerException, kNoDraft);
    const HDBDraftKey key(text.GetText());
    HBasicString<> path;
    HBasicString<> folder;
    // The folder's text is not used afterwards; the call only has to succeed. Both failures give
    // the same code as an empty key.
    if (!key.GetFilePath(path) || !key.GetFolderPath(folder))
        HTHROW(HServerException, kNoDraft);
    return path.GetText();
}

} // namespace

const HValue* HDBDatabaseCommand::Add(HArgs&)
{
    // With an uploaded CSV file the form's columns name the file's columns
    // and the rows become the records; the file itself was saved under the
    // draft key "SSID" when it was uploaded.
    HDBFieldsFromUpload fromCSV;
    // Without a "csv" part the callback stays empty and is passed on that way.
    if (GetMultiPart().Find("csv")) {
        fromCSV = [](uint32_t did) {
            const HProperties& request = GetRequestArgs();
            // Checked before any field is made, since rows cannot be imported without a column to
            // receive them.
            if (RequestParameterInt("Cols") < 1)
                HTHROW(HQVException, kNoCSVColumns);
            // The fields have to exist before the import below, which fills them from the rows.
            CreateFormFields(GetDatabaseInner(did, 0), request);
            HBasicString<> charset(RequestParameterText("fencoding").c_str());
            UrlDecode(charset);
            ImportCSVIntoNewDatabase(did, RequestParameterText("SSID").c_str(), RequestParameterInt("FieldName") != 0,
                                     charset.GetText());
        };
    }
    // Graphs need just the status and worker fields, while the notifications take the whole set of
    // ids.
    const auto taskAdditions = [](uint32_t did, const HDBTaskFieldIDs& fields) {
        AddTaskGraphs(did, fields.status, fields.worker);
        AddTaskNotifications(did, fields);
    };
    return CommandInt(static_cast<int32_t>(CreateDatabaseFromForm(GetRequestArgs(), fromCSV, taskAdditions)));
}

const HValue* HDBDatabaseCommand::AddByTemplate(HArgs&)
{
    RequireFormPost();
    HDBTemplates* templates = FindTemplates();
    // A missing template collection and an unknown "TID" end in the same refusal.
    HDBTemplate* source = templates ? templates->GetTemplate(RequestParameterID("TID")) : nullptr;
    if (!source)
        HTHROW(HServerException, kNoTemplate);
    HBasicString<> path;
    GetDatabaseFilePath(path, source->GetID());
    // The store is checked before the database is made from it, so a bad file leaves no half-made
    // database. Only HServerException is translated to 13987; other exceptions pass through
    // unchanged.
    try {
        CheckTemplateStoreFile(path.GetText());
    } catch (const HServerException&) {
        HTHROW(HQVException, kNotAStore);
    }
    const uint32_t did =
        source->CreateDatabase(RequestParameterID("PID"), RequestParameterText("Name").c_str(),
                               RequestParameterText("Memo").c_str(), RequestParameterText("MemoHtml").c_str());
    return CommandInt(static_cast<int32_t>(did));
}

const HValue* HDBDatabaseCommand::ImportDBM(HArgs& args)
{
    HFileItem* upload = GetUploadedFile();
    const HDBUploadKind kind = UploadKindOf(upload->GetFileName());
    const std::string path = DraftPath(args);
    const HDBDraftKey key(CommandArgText(args, 0).GetText());
    // Failures up to here lie outside the try block because no upload has been moved yet and
    // nothing needs discarding.
    if (!key.CreateFolder())
        HTHROW(HServerException, kNoDraft);
    // A refused upload leaves nothing under its key.
    try {
        // For a single file the draft path is the store itself. For an archive the path becomes a
        // directory that holds the saved archive, and the store is whatever path the unpacking
        // returns.
        std::string store = path;
        if (kind == HDBUploadKind::kArchive) {
            if (!CreateDirectoryPath(path.c_str(), false) ||
                !upload->MoveTo((path + "/" + kSavedArchiveName).c_str()))
                HTHROW(HServerException, kNoDraft);
            store = UnpackUploadedArchive(path);
        } else if (!upload->MoveTo(path.c_str())) {
            HTHROW(HServerException, kNoDraft);
        }
        // This runs inside the try block so that an exception from the preparation also discards
        // the draft. An answer of false is no failure and keeps it.
        return CommandBoolean(PrepareUploadedStore(store, kind));
    } catch (...) {
        DiscardUploadedDraft(path);
        // Rethrows the original exception, so the page sees the real refusal code after the
        // clean-up.
        throw;
    }
}

const HValue* HDBDatabaseCommand::AddDBM(HArgs& args)
{
    RequireFormPost();
    // The key must be the one given to ImportDBM earlier, since both derive the path from it in
    // the same way.
    const std::string path = DraftPath(args);
    return CommandInt(static_cast<int32_t>(ImportPreparedDatabase(path, RequestParameterID("ID"))));
}
