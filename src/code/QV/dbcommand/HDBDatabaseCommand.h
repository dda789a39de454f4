// HDBDatabaseCommand: the pages' "Database" object: making a database (from
// the form, a template or an uploaded database file), its general settings
// and managers, the checks of the new database form, the recycle state
// (delete, restore, purge everything), the database's basic and advanced
// access, the per-user display defaults, the creation rights of the
// catalogue, the search across databases and the index and store upkeep.
// Each method calls the catalogue's or the settings' logic, which checks who
// may do it; the command adds the form-key guard in front of every change
// of rights or settings and of every deletion.
#pragma once

#include "QV/command/HCommandBase.h"

class HDBDatabaseCommand : public HCommandBase {
public:
    ~HDBDatabaseCommand() override = default;
    const HValue* Call(const char* method, HArgs& args) override;

    // A new database from the form (DBCreateFromForm.h); its id. An
    // uploaded "csv" part is refused with HServerException 501.
    const HValue* Add(HArgs& args);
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
    // Name, memo, unit, lock time, folder and managers
    // (DBGeneralSettings.h).
    const HValue* SetGeneral(HArgs& args);
    // Compacts the database's store; needs its design right.
    const HValue* Optimize(HArgs& args);
    // The managers from the form, the acting user's own right unchecked.
    const HValue* SetManager(HArgs& args);
    const HValue* CheckManager(HArgs& args);
    const HValue* UpdateTimeStamp(HArgs& args);
    const HValue* UpdateViewAccessTime(HArgs& args);
    // The databases of a folder by name and memo, or by their records (arg
    // 5 not empty), in portions; the database to resume at, 0 when done.
    const HValue* Search(HArgs& args);
    // Index rebuild, check (true, else null) and repair; each needs the
    // database's design right.
    const HValue* UpdateCreateTimeIndex(HArgs& args);
    const HValue* CheckIndex(HArgs& args);
    const HValue* RepairIndex(HArgs& args);
    // The acting user's reply on a record's comment, or its withdrawal.
    const HValue* SimpleReply(HArgs& args);
    // The upload "File" prepared in the draft of arg 0
    // (DBUploadedFiles.h): true when it is this installation's own packed
    // database. A store holding objects of other applications is 13987; a
    // refused upload leaves nothing in the draft.
    const HValue* ImportDBM(HArgs& args);
    // The prepared draft of arg 0 as a new database in the folder "ID";
    // a posted form and the right to create a database (13794).
    const HValue* AddDBM(HArgs& args);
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
    // 100000 records. A failure stores nothing of the file; a "Creator"
    // column names the creators only for the administrator.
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
    // The defaults form into the entry of arg 1 ("default": the database's
    // own).
    const HValue* SetDefault(HArgs& args);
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
    // A new database from the template "TID" in the folder "PID".
    const HValue* AddByTemplate(HArgs& args);
    // The totaling or graph id (arg 0, empty: the user's default) while it
    // still works, else null.
    const HValue* CheckTotalingID(HArgs& args);
};
