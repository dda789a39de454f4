// The store services double (see StoreServicesDouble.h).
#include "StoreServicesDouble.h"

#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/StoreOpenError.h"

namespace {

// Opening and creating build the same path from a lower-cased name, so a store created as "Abc" is
// found again as "abc"; a full path is taken as it stands. A file that does not exist gives a
// plain 0. One that exists but fails to open is recorded in reports and then thrown as a server
// exception.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

} // namespace

int StoreServicesDouble::OpenDatabase(HDatabase* store, const char* name, int mode, uint32_t id, const char* extension,
                                      int fullPath, int retrySeconds, int)
{
    if (store->IsOpen())
        return 1;
    HBasicString<> path(fullPath ? name : "");
    if (!fullPath && !MakeDatabasePath(path, Lower(name ? name : "").c_str(), id, extension))
        return 0;
    if (!FileExists(path.GetText()))
        return 0;
    // Counts attempts on existing files, so a failed open is included.
    ++opens;
    HDatabaseException error(0);
    if (store->Open(path.GetText(), mode == 1 ? 1 : 3, &error, retrySeconds, nullptr))
        return 1;
    ReportDatabaseError(store, path.GetText());
    HTHROW(HServerException, GetStoreOpenError(error));
}

void StoreServicesDouble::CreateDatabase(HDatabase* store, const char* name, uint32_t id, const char* extension)
{
    // Runs before Create is tried, so a file the hook makes is already there by then.
    if (beforeCreate)
        beforeCreate();
    HBasicString<> path;
    if (!MakeDatabasePath(path, Lower(name ? name : "").c_str(), id, extension) ||
        !store->Create(path.GetText(), 3, nullptr)) {
        ReportDatabaseError(store, path.GetText());
        HTHROW(HServerException, 402);
    }
}

void StoreServicesDouble::ReportDatabaseError(HDatabase* store, const char* fileName)
{
    reports.push_back(std::string(fileName) + " (" + std::to_string(store->GetErrorCode()) + ")");
}

