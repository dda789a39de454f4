// HDBDatabaseCommand: the pages' "Database" object: the checks of the new
// database form, the recycle state (delete, restore, purge everything), the
// database's basic and advanced access, the per-user display defaults and
// the creation rights of the catalogue. Each method calls the catalogue's
// or the settings' logic, which checks who may do it; the command adds the
// form-key guard in front of every change of rights or settings and of
// every deletion.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBDatabaseCommand : public HCommandBase {
public:
    ~HDBDatabaseCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* CheckDatabaseName(HArgs& args);
    const HValue* CheckFieldNames(HArgs& args);
    const HValue* CheckUnit(HArgs& args);
    // Into the recycle state, then every database whose period is over
    // removed for good.
    const HValue* Delete(HArgs& args);
    // False also for an unknown database.
    const HValue* IsDustsOver(HArgs& args);
    // HServerException 301 with fewer than two arguments.
    const HValue* Rollback(HArgs& args);
    // The system administrator from a posted form only (10102, 10104,
    // 14011); 301 without arguments.
    const HValue* DeleteAll(HArgs& args);
    const HValue* CheckManager(HArgs& args);
    const HValue* UpdateTimeStamp(HArgs& args);
    const HValue* UpdateViewAccessTime(HArgs& args);
    // The acting user's reply on a record's comment, or its withdrawal.
    const HValue* SimpleReply(HArgs& args);
    // The upload "File" (13761 unless its name ends in ".csv", any case)
    // saved as a new draft key's file once the request commits; answers the
    // key.
    const HValue* UploadCSV(HArgs& args);
    // The column draft of a CSV import: the record-information columns
    // flagged in the request (13762 when no column is left for fields), the
    // readable fields of the database, the page's additions and removals.
    const HValue* CheckCSVCols(HArgs& args);
    // The draft's file (arg 1) merged into the database's records (arg 0),
    // its header row skipped when arg 2 is set; the count of records
    // written. Needs the create right (and the write right on each
    // numbered record it updates) and a posted form; 101 when the key
    // names no file, 13952 for a duplicate in a unique field, 14013 past
    // 100000 records. Batches of 1000 rows before a failure stay stored.
    const HValue* MargeCSV(HArgs& args);
    const HValue* InitImportCSVField(HArgs& args);
    const HValue* AddImportCSVField(HArgs& args);
    const HValue* RemoveImportCSVField(HArgs& args);
    const HValue* SetAccess(HArgs& args);
    const HValue* AddAccess(HArgs& args);
    const HValue* DeleteAccess(HArgs& args);
    const HValue* SetAdvancedAccess(HArgs& args);
    const HValue* AddAdvancedAccess(HArgs& args);
    const HValue* DeleteAdvancedAccess(HArgs& args);
    const HValue* EnableCreateFolder(HArgs& args);
    const HValue* EnableCreateLibrary(HArgs& args);
    const HValue* AddDefault(HArgs& args);
    const HValue* DeleteDefault(HArgs& args);
    const HValue* DefaultFirstTab(HArgs& args);
    const HValue* DefaultSortID(HArgs& args);
    const HValue* DefaultReverse(HArgs& args);
    const HValue* DefaultViewID(HArgs& args);
    const HValue* DefaultFieldLayoutID(HArgs& args);
    const HValue* SetDefaultViewID(HArgs& args);
    const HValue* SetDefaultFieldLayoutID(HArgs& args);
    const HValue* SetDefaultQueryID(HArgs& args);
    const HValue* SetDefaultSort(HArgs& args);
    const HValue* SetDefaultTotaling(HArgs& args);
};
