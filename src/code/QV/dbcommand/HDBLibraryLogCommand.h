// HDBLibraryLogCommand: the command object "LibraryLog", the pages' door to
// a database's operation log: the lines of what a page showed or exported,
// the log settings, and the download of a range of days. The database is
// always the request's "DID". Every method answers null.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBLibraryLogCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // (view id, query id, search text, sort key, ascending)
    const HValue* LogRecordList(HArgs& args);
    // (record number, form view id)
    const HValue* LogRecordView(HArgs& args);
    // (totaling or graph id, query id, search text)
    const HValue* LogTotaling(HArgs& args);
    // (query id, search text); a command-line run logs neither.
    const HValue* LogExportCSV(HArgs& args);
    const HValue* LogExportXML(HArgs& args);
    // (number of records)
    const HValue* LogMailRecord(HArgs& args);
    // (copier id, query id, search text, number of records)
    const HValue* LogRecordCopy(HArgs& args);
    // (totaling or graph id, query id, search text)
    const HValue* LogExportTotalingCSV(HArgs& args);
    // (feed id)
    const HValue* LogExportRSS(HArgs& args);
    // (record number, field id, file name)
    const HValue* LogFileDownload(HArgs& args);
    // (record number, comment number, file name)
    const HValue* LogCommentFileDownload(HArgs& args);
    // (from the system administration): the settings from the request.
    const HValue* SetLogConf(HArgs& args);
    // (from date, to date): the days' log files to the response, for the
    // database's administrator.
    const HValue* OutputLog(HArgs& args);
};
