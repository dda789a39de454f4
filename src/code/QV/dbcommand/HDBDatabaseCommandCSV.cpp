// The "Database" object's merge of an uploaded CSV file into a database's
// records (see HDBDatabaseCommand.h); the rows themselves go through the
// database application's CSV import.
#include "QV/dbcommand/HDBDatabaseCommand.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/csvimport/DBCSVImport.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBCSVFieldDraft.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "TXTools/process/HException.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/TextEncodings.h"

namespace {

constexpr int kNoDraftFile = 101;

} // namespace

const HValue* HDBDatabaseCommand::MargeCSV(HArgs& args)
{
    const uint32_t did = CommandArgID(args, 0);
    GetDatabase(did);
    // Refused before anything is touched: the import makes records and
    // overwrites the numbered ones in bulk.
    RequireRecordRight(did, HDBBaseAccess::kCreate, nullptr);
    RequireFormPost();
    const HBasicString<> key = CommandArgText(args, 1);
    HBasicString<> path;
    if (!HDBDraftKey(key.GetText()).GetFilePath(path))
        HTHROW(HServerException, kNoDraftFile);
    TouchMTime(GetDatabaseInner(did, 0));
    const HDBCSVFieldDraft draft(key.GetText(), false);
    HBasicString<> charset(RequestParameterText("fencoding").c_str());
    UrlDecode(charset);
    const int32_t count =
        ImportCSVFile(did, path.GetText(), charset.GetText(), CommandArgInt(args, 2) != 0, true, draft, nullptr);
    if (count > 0)
        CheckCSVImportDuplicates(did, &draft);
    GetGeneralSystem()->GetFileActions().QueueFileRemove(path.GetText());
    ReportCSVImport(did, count, false);
    return CommandInt(count);
}
