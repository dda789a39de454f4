// The transaction store object, the final-phase flag and the SQLite
// process settings (see SQLiteTransactionStore.h).
#include "objects/store/SQLiteTransactionStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/collections/SQLiteMemoryMethods.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/SQLiteCalls.h"

namespace {

constexpr int kDeleteTries = 5;
constexpr int kDeleteWaitMilliseconds = 100;

HSQLiteDatabase* g_transactionStore = nullptr;
bool g_finalPhase = false;

void EnsureFolder(const char* folder)
{
    if (!CreateDirectoryPath(folder, true))
        HTHROW(HFileException, HFileException::genericException);
}

void SetTemporaryFolder(const char* folder)
{
    // SQLite owns the setting's memory: it must come from sqlite3_mprintf.
    char* previous = sqlite3_temp_directory;
    sqlite3_temp_directory = sqlite3_mprintf("%s", folder);
    sqlite3_free(previous);
}

}  // namespace

void SetUpTransactionStore(const char* transactionFolder, const char* temporaryFolder)
{
    // Refused once SQLite has started (a second set-up): it then keeps the
    // settings it has, which serve as well. A process uses SQLite from one
    // thread only, so SQLite takes no locks and keeps no memory statistics.
    sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_config(SQLITE_CONFIG_MALLOC, GetSQLiteMemoryMethods());
    if (!g_transactionStore)
        g_transactionStore = new HSQLiteDatabase;
    EnsureFolder(transactionFolder);
    g_transactionStore->m_path.Format("%s/%d", transactionFolder, static_cast<int>(getpid()));
    if (temporaryFolder && *temporaryFolder) {
        EnsureFolder(temporaryFolder);
        SetTemporaryFolder(temporaryFolder);
    }
}

void DiscardTemporaryDatabase()
{
    HSQLiteDatabase* store = g_transactionStore;
    if (!store)
        return;
    g_transactionStore = nullptr;
    if (store->m_connection) {
        // Stores still attached (an error exit) must not keep pointing here.
        for (auto& [number, attached] : store->m_attached) {
            if (attached)
                attached->CloseByParent();
        }
        ExecSQL(store->m_connection, "ROLLBACK");
        sqlite3_close(store->m_connection);
        store->m_connection = nullptr;
        DeleteFileRetry(store->m_path.GetText(), kDeleteTries, kDeleteWaitMilliseconds);
    }
    delete store;
}

HSQLiteDatabase* GetTransactionStore()
{
    return g_transactionStore;
}

void SetFinalPhase()
{
    g_finalPhase = true;
}

bool IsFinalPhase()
{
    return g_finalPhase;
}
