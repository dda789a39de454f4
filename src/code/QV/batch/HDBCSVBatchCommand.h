// HDBCSVBatchCommand: the job "csv" that qv runs for "-csv": it imports a
// CSV file into one database of the database application ("-i"), or writes
// one database's records through the page "DBCommandLineExport". The import
// expects every field and every record-information column in the file and
// goes through the application's CSV row import, whose batches of 1000 rows
// wait in the job's transaction: the job's own commit stores the whole
// import ("-d" deletion included), a failure or a killed job nothing.
//
// Options (case-sensitive; unknown ones are skipped): "-l" the database id,
// "-i" the file to import, "-o" the output file, "-d" delete every record
// first, "-f" the file has a header row, "-e" the file's character set.
// "-e" is this job's character set, never the time limit that the other
// jobs read from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "QV/batch/HBatchCommandBase.h"
#include "TXTools/files/HStdioFile.h"

class HDBCSVFieldDraft;

// The job's options; itself the output file of an export.
class HDBCSVJobOptions : public HStdioFile {
public:
    std::string importPath;
    bool importMode = false;
    int32_t databaseID = -1;
    bool deleteAll = false;
    bool reopenDB = false;
    bool headerRow = false;
    std::string outputPath;
    std::string charset;

    // The open output file's descriptor, -1 when closed.
    int GetDescriptor() const { return m_fd; }
};

class HDBCSVBatchCommand : public HBatchCommandBase {
public:
    HDBCSVBatchCommand(const char* name, int flag);
    ~HDBCSVBatchCommand() override;

    // The base's options (without "-e"), then this job's: -1 when an
    // option lacks its value, else 1.
    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) override;

    const HDBCSVJobOptions* GetOptions() const { return m_options.get(); }

private:
    bool Import();
    bool Export(HServer& server);
    // A new draft key's file listing every field id in "Fields" order, then
    // the record-information names (with "Comment" when the database keeps
    // record comments); the names also go into the draft when given. The
    // key, empty when the list could not be made.
    std::string MakeColumnList(HDBCSVFieldDraft* draft);

    int m_flag;
    std::unique_ptr<HDBCSVJobOptions> m_options;
};
