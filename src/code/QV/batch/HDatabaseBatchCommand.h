// HDatabaseBatchCommand: the job "database", the administrator's low-level
// tool for object store files. "-exec check" walks every store (or the one
// "-odb" names) with the SQLite loader and reports damaged records, "-d"
// dumping them below <user directory>dump/; "-exec delete" removes objects
// by id ("-oid", "-f" without loading them); "-exec view" prints objects
// (HDatabaseObjectView), secrets masked; "-exec repairdb" rebuilds the
// broken indexes of the database application's databases and empties those
// of its templates (HDatabaseRepair.cpp). The job runs without
// maintenance mode and without a result log; its log lies in the log
// folder, never in the program's folder. A check that finds an invalid
// store fails.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "QV/batch/HBatchCommandBase.h"
#include "QV/batch/HBrokenIndexes.h"
#include "QV/batch/HDatabaseLoader.h"

class HObject;
class HSQLiteDatabase;

class HDatabaseBatchCommand : public HBatchCommandBase, public HDatabaseLoaderEventHandler {
public:
    HDatabaseBatchCommand(const char* name, int openWaitSeconds);

    int ParseOptions(HCGIArgs& args) override;
    bool Execute(HServer& server, HCGIArgs& args) override;
    int OnLoaderEvent(HDatabaseLoader& loader, int eventId, HDatabase* store, uint32_t objectId,
                      const HDatabaseLoaderEvent& event) override;

    // The stores "check" walks: the "-odb" file, else every store file of
    // the data folder, its "message" and "personal" folders and the
    // database application's "db" folder.
    std::vector<std::string> ListStoreFiles() const;

    // The indexes of a database's or template's inner object that fail the
    // map check, or that list fewer or more entries than the records.
    void FindBrokenIndexes(HObject* inner, HBrokenIndexes& broken);
    // 1 repaired (or nothing to repair), 0 failed (logged).
    int RepairDatabase(uint32_t dbId);
    int RepairTemplate(uint32_t templateId);
    // Store files of the db folder that no listed path names get "-bak"
    // appended (a free name is taken when that one exists); never deleted.
    void MoveAsideUnlistedDatabaseFiles(const std::vector<std::string>& listedPaths, const char* dataDirectory);

private:
    bool RunCheck();
    bool RunDelete();
    bool RunView();
    bool RunRepair();
    // A line for the log file only.
    void WriteDetail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteRecordLine(const HDatabaseLoaderEvent& event);
    bool DumpBadRecord(HDatabaseLoader& loader, HDatabase* store, uint32_t objectId);
    bool OpenDatabase(const char* path, int mode, HSQLiteDatabase& store);

    HBasicString<> m_databasePath;
    int m_viewDepth = 0;
    bool m_forceDelete = false;
    bool m_dumpBadRecords = false;
    std::vector<uint32_t> m_objectIds;
    std::vector<std::string> m_objectPaths;
    HBasicString<> m_propertyFilter;
    HBasicString<> m_commandName;
    bool m_mapCheck = false;
    bool m_loadCheck = true;
    // The invalid stores in the order found, with their fault counts.
    std::vector<std::pair<std::string, int>> m_results;
};
