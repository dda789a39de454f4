// The log lines of the record editor and the bulk edit, bound to their
// writers (see DBOperationLogHooks.h).
#include <cstring>

#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/logs/DBOperationLogHooks.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/records/DBRecordReplacer.h"

namespace {

void WriteRecordLog(uint32_t did, const char* operation, int32_t number, uint32_t formViewID)
{
    const auto recordNumber = static_cast<uint32_t>(number);
    if (std::strcmp(operation, "AddRecord") == 0)
        HDBAddRecordLogWriter(did, recordNumber, formViewID).Write();
    else if (std::strcmp(operation, "EditRecord") == 0)
        HDBEditRecordLogWriter(did, recordNumber, formViewID).Write();
    else if (std::strcmp(operation, "DeleteRecord") == 0)
        HDBDeleteRecordLogWriter(did, recordNumber).Write();
}

// Replace type 0 replaces the text before; any other sets the field to the
// text after (the change mode).
void WriteReplaceLog(uint32_t did, uint32_t fid, const std::string& oldText, const std::string& newText,
                     int32_t replaceType, uint32_t queryID, const std::string& searchText)
{
    HDBReplaceLogWriter writer(did, fid);
    writer.SetTexts(oldText, newText);
    writer.SetChangeMode(replaceType != 0);
    writer.SetQueryID(queryID);
    writer.SetSearchText(searchText);
    writer.Write();
}

} // namespace

void BindOperationLogHooks()
{
    GetDBRecordEditorHooks().writeRecordLog = &WriteRecordLog;
    GetDBRecordReplaceHooks().writeReplaceLog = &WriteReplaceLog;
}
