// A database's files (see DBFiles.h).
#include "QVObject/db/catalogue/DBFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/SecretBox.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/StoreFileCopy.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Builds the paths of a database's files and opens, stamps, copies, measures, commits and closes
// its store. A store is reached in two ways: as a local HSQLiteDatabase opened by path through
// OpenStoreFile, which the opening function must close itself, or as the store behind the
// catalogue's entry, found through the inner object. The local way ends its writes in
// CommitAndClose, the other in CommitDatabaseStore. A store that does not open gives 401, one that
// cannot be made or committed 402.
constexpr int kStoreNotOpened = 401;
constexpr int kStoreNotMade = 402;
constexpr int kNoDatabaseRoot = 501;
constexpr int kFileTooNew = 13766;
constexpr int kReadOnly = 1;
constexpr int kReadWrite = 2;
constexpr int kOpenRetrySeconds = 10;
constexpr const char* kInnerName = "Database";

// A missing Version reads as 0.0 and so ranks below a stamped release. Versions compare as decimal
// numbers: "10.10" reads as 10.1 and ranks below "10.8".
double VersionOf(HObject* inner)
{
    const char* text = inner->GetProperty("Version")->GetString();
    return text ? std::strtod(text, nullptr) : 0.0;
}

// Writes and commits what was changed in a store opened on its own, then
// closes it; 402 when that fails.
void CommitAndClose(HSQLiteDatabase& store)
{
    // The result of the commit is kept until after Close, so that a failed commit still closes the
    // store before 402 is raised.
    const bool written = store.Commit(1);
    if (!store.Close(nullptr) || !written)
        HTHROW(HServerException, kStoreNotMade);
}

} // namespace

void ForgetDatabaseEntry(HDBDatabase* database)
{
    auto* list = InterfaceOf<HCollection>(FindDBRoot() ? FindDBRoot()->GetObject("Databases") : nullptr);
    if (list)
        list->RemoveByID(database->GetID());
}

// The order matters: the store is closed before its files are removed, and the entry leaves the
// list last because its id and its Close are needed until then.
void DiscardNewDatabase(HDBDatabase* database)
{
    HBasicString<> path;
    GetDatabaseFilePath(path, database->GetID());
    database->Close();
    HSQLiteDatabase::RemoveStoreFiles(path.GetText());
    ForgetDatabaseEntry(database);
}

const char* GetDatabaseFilePath(HBasicString<>& out, uint32_t did)
{
    MakeDatabasePath(out, "db", did, "dbmx");
    return out.GetText();
}

const char* GetDatabaseFolderPath(HBasicString<>& out, uint32_t did, bool create)
{
    out.Format("%s%s/db/%lu", GetUserDirectory().GetText(), GetDataFolderName(), static_cast<unsigned long>(did));
    if (create && !IsDirectory(out.GetText()))
        CreateDirectoryPath(out.GetText(), true);
    return out.GetText();
}

const char* GetDatabaseRecordFilesPath(HBasicString<>& out, uint32_t did)
{
    out.Format("%s/DB/%lu", GetGeneralSystem()->GetFileDirectory(), static_cast<unsigned long>(did));
    return out.GetText();
}

HObject* CreateDatabaseStoreAndInner(HDBDatabase* database)
{
    const HDBShellHooks& hooks = GetDBShellHooks();
    if (!hooks.createDatabaseStore || !hooks.createDatabaseStore(database->GetID())) {
        // An entry without its store would name a file that is not there.
        ForgetDatabaseEntry(database);
        HTHROW(HServerException, kStoreNotMade);
    }
    HBasicString<> path;
    // The new file is listed for removal before the inner object is fetched, so an exception from
    // GetInner or SetProperty finds it on the list already.
    GetPendingDatabaseRemovals().newStoreFiles.push_back(GetDatabaseFilePath(path, database->GetID()));
    HObject* inner = database->GetInner(kReadWrite);
    inner->SetProperty("Version", kDatabaseFileVersion);
    return inner;
}

HObject* OpenStoreFile(HSQLiteDatabase& store, const char* path, int mode)
{
    if (!store.Open(path, mode, nullptr, kOpenRetrySeconds, nullptr))
        HTHROW(HServerException, kStoreNotOpened);
    // The caller gets either an open store with its inner object or an exception; a store without
    // the child is closed here, as the caller could not tell that it had been opened.
    HObject* inner = store.GetObject(kInnerName);
    if (!inner) {
        store.Close(nullptr);
        HTHROW(HServerException, kNoDatabaseRoot);
    }
    return inner;
}

HObject* OpenDatabaseFile(HSQLiteDatabase& store, uint32_t did, int mode)
{
    HBasicString<> path;
    return OpenStoreFile(store, GetDatabaseFilePath(path, did), mode);
}

void StampDatabaseFile(uint32_t did)
{
    HSQLiteDatabase store;
    HObject* inner = OpenDatabaseFile(store, did, kReadWrite);
    inner->SetProperty("SystemID", GetGeneralSystem()->GetInstallationID());
    inner->SetProperty("OriginalDID", did);
    CommitAndClose(store);
}

void CopyStoreForExport(uint32_t did, const char* target)
{
    // Through the request's own connection to the store: the request may
    // hold it for writing, and then nobody else could read it.
    auto* stored = InterfaceOf<HPersist>(GetDatabaseInner(did, 1));
    // An inner object that has no store, or one of another kind than SQLite, ends in 401 as well.
    auto* open = stored ? dynamic_cast<HSQLiteDatabase*>(stored->GetStore()) : nullptr;
    if (!open || !CopyOpenStore(*open, target))
        HTHROW(HServerException, kStoreNotOpened);
    // From here on a file lies at target. Whatever goes wrong while the secrets are taken out, the
    // copy is deleted, since it might still hold one in plain. The removal touches the copy alone,
    // never the database's own store.
    try {
        HSQLiteDatabase copy;
        HObject* settings = OpenStoreFile(copy, target, kReadWrite)->GetObject("MailRecord");
        auto* mail = dynamic_cast<HTarget*>(settings);
        for (const char* name : kMailRecordSecretNames) {
            const char* stored = mail ? mail->HTarget::GetProperty(name)->GetText() : nullptr;
            if (stored && *stored && !IsSealedSecret(stored))
                mail->RemoveProperty(name);
        }
        CommitAndClose(copy);
    } catch (...) {
        HSQLiteDatabase::RemoveStoreFiles(target);
        HTHROW(HServerException, kStoreNotOpened);
    }
}

void CheckDatabaseFileVersion(uint32_t did)
{
    // A first, read-only look decides, so that a file of this release or a newer one is not opened
    // for writing. The reader is closed before the writer opens the same file.
    HSQLiteDatabase reader;
    const double version = VersionOf(OpenDatabaseFile(reader, did, kReadOnly));
    reader.Close(nullptr);
    const double current = std::strtod(kDatabaseFileVersion, nullptr);
    if (version > current)
        throw kFileTooNew;
    if (version == current)
        return;
    HSQLiteDatabase writer;
    // Only the stamp changes here: a file of 9.5 then says 10.8, but none of its data is
    // converted.
    OpenDatabaseFile(writer, did, kReadWrite)->SetProperty("Version", kDatabaseFileVersion);
    CommitAndClose(writer);
}

int CheckDatabaseFileHeader(const char* path)
{
    // A file that cannot be read is no package this program wrote; letting
    // it pass would install what was never checked.
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return 1;
    // Eighteen bytes reach exactly to the end of the CRC at offsets 14 to 17. A shorter file gives
    // 1.
    unsigned char header[18];
    const size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (read != sizeof header)
        return 1;
    // The CRC is stored with its lowest byte first. The top byte is widened to unsigned before the
    // shift, because as an int a value of 0x80 or more would run into the sign bit. The bytes 01
    // 00 00 00 give 1, and so the answer 1.
    const uint32_t crc = header[14] | header[15] << 8 | header[16] << 16 | static_cast<uint32_t>(header[17]) << 24;
    return header[6] == 8 && crc == 0 ? 0 : 1;
}

void CommitDatabaseStore(HDatabase* store, bool commit)
{
    store->WriteChanges();
    if (commit && !store->Commit(1))
        HTHROW(HServerException, kStoreNotMade);
}

namespace {

HDatabase* StoreOf(HObject* inner)
{
    auto* stored = InterfaceOf<HPersist>(inner);
    return stored ? stored->GetStore() : nullptr;
}

} // namespace

void RunInStoreSavepoint(HSQLiteDatabase* store, const char* name, const std::function<void()>& work)
{
    constexpr int kNotRolledBack = 101;
    if (!store) {
        work();
        return;
    }
    store->SetSavepoint(name);
    try {
        work();
    } catch (...) {
        if (!store->RollBackToSavepoint(name))
            HTHROW(HServerException, kNotRolledBack);
        throw;
    }
    // The release stands outside the try block, so its failure raises 101 without a rollback being
    // tried.
    if (!store->ReleaseSavepoint(name))
        HTHROW(HServerException, kNotRolledBack);
}

void CommitDatabaseStoreOf(uint32_t did)
{
    HDBDatabase* database = GetDatabase(did);
    if (HDatabase* store = StoreOf(database->GetInner(-1)))
        CommitDatabaseStore(store, false);
}

void CommitAndCloseDatabase(uint32_t did)
{
    HDBDatabase* database = GetDatabase(did);
    // The commit must come before the close hook, which is not reached when the commit throws. An
    // inner object without a store skips the commit, but the hook still runs.
    if (HDatabase* store = StoreOf(database->GetInner(-1)))
        CommitDatabaseStore(store, true);
    const HDBShellHooks& hooks = GetDBShellHooks();
    if (hooks.closeDatabase)
        hooks.closeDatabase(did);
}

namespace {

// The sizes of the regular files directly in the folder.
int64_t FolderFileSizes(const std::string& folder)
{
    int64_t total = 0;
    std::error_code error;
    // A folder that is missing or cannot be opened gives an empty walk and so 0. Subfolders are
    // not entered, and each entry has its own error code, so that one unreadable file does not
    // affect the next.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code sizeError;
        if (!entry.is_regular_file(sizeError))
            continue;
        const auto size = entry.file_size(sizeError);
        if (!sizeError)
            total += static_cast<int64_t>(size);
    }
    return total;
}

} // namespace

bool SumDatabaseFileSizes(uint32_t did, int64_t& total)
{
    // The total is cleared before the first return, so a caller never sees an old value beside the
    // answer false.
    total = 0;
    HObject* inner = GetDatabaseInner(did, 1);
    HObject* fields = inner ? inner->GetObject("Fields") : nullptr;
    if (!fields)
        return false;
    const std::string files = std::string(GetGeneralSystem()->GetFileDirectory()) + "/DB/" + std::to_string(did);
    // For database 7 with File fields 3 and 5 the folders "/DB/7/3" and "/DB/7/5" are summed, then
    // "/DB/7/Comment", then the store file.
    EveryCollectionMember(fields, [&](HObject* field) {
        const char* type = field->GetProperty("Type")->GetText();
        if (type && StrICmp(type, "File") == 0)
            total += FolderFileSizes(files + "/" + std::to_string(field->GetID()));
    });
    total += FolderFileSizes(files + "/Comment");
    HBasicString<> store;
    std::error_code error;
    const auto size = std::filesystem::file_size(GetDatabaseFilePath(store, did), error);
    if (!error)
        total += static_cast<int64_t>(size);
    return true;
}
