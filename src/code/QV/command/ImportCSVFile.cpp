// The CSV import driver over the shared row import (CsvRowImport.h), which
// reads the whole file through the root's CSV file object before the first
// row is applied and keeps rows whole in the store; this adds the file
// area, the store by name, the page's report and the removal of the
// uploaded file.
#include "QV/command/ImportCSVFile.h"

#include <algorithm>

#include "QV/command/HCommandBase.h"
#include "QV/system/root/HQVErrorList.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/HDraftCSVFile.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/StoredFilePaths.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr int kNoFile = 10302;

// The application store of that name, open; null when there is none.
HSQLiteDatabase* FindImportStore(HQVSystem& system, const char* storeName)
{
    auto* store = dynamic_cast<HSQLiteDatabase*>(system.GetStore(storeName));
    if (store && !store->IsOpen())
        system.GetObject(storeName);
    return store && store->IsOpen() ? store : nullptr;
}

} // namespace

int ImportCSVFile(const char* storeName, const char* folder, const char* name, const char* encoding, bool hasHeader,
                  const std::function<int(const HCsvRow&)>& handler, int maxRows)
{
    HQVSystem& system = *GetQVSystem();
    HSQLiteDatabase* store = nullptr;
    if (storeName && *storeName) {
        store = FindImportStore(system, storeName);
        if (!store)
            return -1;
    }
    HBasicString<> fileName, path;
    if (!folder || !name || !AppendFilePathName(path, folder) || !AppendFilePathName(path, name))
        HTHROW(HServerException, kNoFile);
    fileName.Format("%s/%s", folder, name);
    // The page may have set "Sort" on the same object for its column map.
    auto* file = static_cast<HDraftCSVFile*>(system.GetObject("CSVFile"));
    file->SetEncoding(encoding);
    file->SetProperty("FileName", HValue().SetString(fileName));
    file->GetIterator();
    auto* errors = static_cast<HQVErrorList*>(system.GetObject("Errors"));
    HCsvImportReport report;
    try {
        ImportCsvRows(*file, hasHeader, handler, store, static_cast<size_t>(std::max(maxRows, 0)), report);
    } catch (...) {
        file->Close();
        errors->SetImportReport(report, false);
        throw;
    }
    errors->SetImportReport(report, true);
    system.GetFileActions().QueueFileRemove(path.GetText());
    return static_cast<int>(report.failures.size());
}
