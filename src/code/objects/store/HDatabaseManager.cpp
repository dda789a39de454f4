// Opening, creating, committing and closing a manager's stores (see
// HDatabaseManager.h). Store names become paths only through the shell's
// store services, which keep every store inside the data folder; the folders
// made here for a new store are checked the same way.
#include "objects/store/HDatabaseManager.h"

#include <unistd.h>

#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HPersist.h"
#include "objects/shell/HStoreServices.h"

namespace {

// Turns a file name, folder and key into a lower-cased relative path, opens the store there
// through the shell's store services, and makes the store first when that open answers false and a
// root child name is given. OpenStore serves the catalogue and the data stores alike, passing
// through OpenOrCreate to MakeStoreFile. Open state lives in each HDatabaseFileInfo, so opening an
// open store returns at once. Commits and closes walk the file list first and take the catalogue
// last.
constexpr int kStoreBusy = 102;
constexpr int kCatalogueNotOpen = 401;
constexpr int kStoreNotMade = 402;
constexpr int kCommitFailed = 403;
// The wait for a store this process has just made.
constexpr int kNewStoreBudget = 10;

void SetName(HBasicString<>& name, const char* value)
{
    // An empty string is not null and clears the name; for a folder, BuildPath then leaves the
    // folder part out.
    if (value)
        name = value;
}

} // namespace

HDatabaseManager::HDatabaseManager() : m_catalogueObjectName("DatabaseMgr")
{
    m_catalogue.openMode = 1;
    m_catalogue.fileName = "DatabaseMgr";
}

HDatabaseManager::~HDatabaseManager()
{
    // The derived part is already gone here, so this runs the base CloseAll even where a derived
    // class overrides it.
    CloseAll();
}

void* HDatabaseManager::GetInterface(int kind)
{
    // The cast selects the HMap base before the pointer becomes void*: with several bases its
    // address can differ from the manager's.
    return kind == HMap::kInterfaceKind ? static_cast<HMap*>(this) : nullptr;
}

void HDatabaseManager::SetCatalogueNames(const char* fileName, const char* folder, const char* objectName)
{
    SetName(m_catalogue.fileName, fileName);
    SetName(m_catalogueFolder, folder);
    SetName(m_catalogueObjectName, objectName);
}

void HDatabaseManager::SetDataNames(const char* baseName, const char* folder, const char* objectName)
{
    SetName(m_dataBaseName, baseName);
    SetName(m_dataFolder, folder);
    SetName(m_dataObjectName, objectName);
}

void HDatabaseManager::BuildPath(HBasicString<>& out, const char* fileName, const char* folder, const HValue& key)
{
    out = "";
    if (folder && *folder) {
        out += folder;
        out += "/";
    }
    if (fileName)
        out += fileName;
    if (!key.IsEmpty())
        out += key.GetString();
    // Lowers folder, name and key together: "Data", "Message" and key 3 give "data/message3", so
    // names that differ only in case reach the same store.
    out.MakeLower();
}

bool HDatabaseManager::EnsureDataFolders(const char* path, bool withoutLast)
{
    if (!path || !*path)
        return true;
    if (!IsSafePath(path) || GetUserDirectory().IsEmpty())
        return false;
    HStringList parts;
    SplitPath(path, parts);
    HBasicString<> folder(GetUserDirectory());
    folder += GetDataFolderName();
    // For "a/b/c" with withoutLast, 3 - 1 = 2 folders are made, "a" and then "a/b"; "c" is left to
    // be the file.
    int32_t remaining = parts.GetCount() - (withoutLast ? 1 : 0);
    for (HStringList::Node* part = parts.GetHeadPosition(); part && remaining > 0; part = part->pNext, --remaining) {
        folder += "/";
        folder += part->item;
        if (!CreateDirectoryPath(folder.GetText(), false))
            return false;
    }
    return true;
}

int HDatabaseManager::OpenStore(HDatabaseFileInfo& info, const char* folder, const HValue& key, const char* objectName,
                                bool tryOnce)
{
    if (info.IsOpen())
        return kOpened;
    HBasicString<> path;
    BuildPath(path, info.fileName.GetText(), folder, key);
    const int budget = tryOnce ? 0 : m_retryBudget;
    try {
        return OpenOrCreate(info, path, objectName, budget);
    } catch (const HToolsException& e) {
        if (!tryOnce)
            throw;
        // Code 102 alone means busy. Other failures caught here, 402 included, become kFailed, so
        // a caller that retries on kBusy does not repeat them.
        return e.GetCode() == kStoreBusy ? kBusy : kFailed;
    } catch (const HException&) {
        if (!tryOnce)
            throw;
        return kFailed;
    }
}

int HDatabaseManager::OpenOrCreate(HDatabaseFileInfo& info, const HBasicString<>& path, const char* objectName, int budget)
{
    HStoreServices* services = GetStoreServices();
    // Only a false answer leads on to making a store; an exception, such as 102 for a busy one,
    // leaves here with nothing made.
    if (services->OpenDatabase(&info, path.GetText(), info.openMode, 0, nullptr, 0, budget, 1))
        return kOpened;
    if (!objectName || !*objectName) {
        services->ReportDatabaseError(&info, path.GetText());
        HTHROW(HServerException, kStoreNotMade);
    }
    // A store another process made first is a store like any other, busy
    // while that process holds it.
    const int wait = MakeStoreFile(path, objectName) ? kNewStoreBudget : budget;
    // Under tryOnce the budget is 0, yet a store made just above is opened with a wait of 10. One
    // that another process placed first keeps the 0 and can still come back as busy.
    if (!services->OpenDatabase(&info, path.GetText(), info.openMode, 0, nullptr, 0, wait, 1))
        HTHROW(HServerException, kStoreNotMade);
    return kOpened;
}

bool HDatabaseManager::MakeStoreFile(const HBasicString<>& path, const char* objectName)
{
    HBasicString<> file;
    if (!EnsureDataFolders(path.GetText(), true) || !MakeDatabasePath(file, path.GetText(), 0, nullptr))
        HTHROW(HServerException, kStoreNotMade);
    // Made under a name of this process and put in place whole, so that no
    // other process ever opens a store that is still being made.
    HBasicString<> madeName;
    // For path "data/message3" and process 812 this gives "data/message3.new812", in the same
    // folder as the final name.
    madeName.Format("%s.new%ld", path.GetText(), static_cast<long>(getpid()));
    HBasicString<> madeFile;
    MakeDatabasePath(madeFile, madeName.GetText(), 0, nullptr);
    // Clears files that an earlier process with the same id may have left under this name.
    HSQLiteDatabase::RemoveStoreFiles(madeFile.GetText());
    {
        HSQLiteDatabase created;
        GetStoreServices()->CreateDatabase(&created, madeName.GetText(), 0, nullptr);
        // Stops at the first step that fails; the store is then closed before its files are
        // removed.
        if (created.SetObject(objectName, created.CreateObject("Object")) != 1 || !created.Commit(1) ||
            !created.Close(nullptr)) {
            created.Close(nullptr);
            HSQLiteDatabase::RemoveStoreFiles(madeFile.GetText());
            HTHROW(HServerException, kStoreNotMade);
        }
    }
    // A false result is no error: OpenOrCreate goes on to open whatever store is at path, with the
    // caller's own budget.
    const bool placed = MoveFile(madeFile.GetText(), file.GetText(), true);
    // The journal stays beside the name the store was made under.
    HSQLiteDatabase::RemoveStoreFiles(madeFile.GetText());
    return placed;
}

int HDatabaseManager::OpenCatalogue()
{
    // The null key adds nothing to the path, so the default catalogue is "databasemgr"; with
    // tryOnce false, a failed open throws.
    return OpenStore(m_catalogue, m_catalogueFolder.GetText(), HValue::GetNullValue(), m_catalogueObjectName.GetText(),
                     false);
}

HObject* HDatabaseManager::GetCatalogueObject()
{
    if (OpenCatalogue() != kOpened)
        HTHROW(HServerException, kCatalogueNotOpen);
    return m_catalogue.GetObject(m_catalogueObjectName.GetText());
}

void HDatabaseManager::CommitStore(HDatabaseFileInfo& info)
{
    const HBasicString<> name(info.GetFileName());
    if (!info.Commit(1)) {
        GetStoreServices()->ReportDatabaseError(&info, name.GetText());
        HTHROW(HServerException, kCommitFailed);
    }
}

// The first failing commit throws out of the loop: stores before it stay committed, while those
// after it and the catalogue are not reached.
int HDatabaseManager::CommitAll()
{
    for (HItems<HDatabaseFileInfo>::Position position = m_files.GetHeadPosition(); position; position = position->pNext) {
        HDatabaseFileInfo& info = *HItems<HDatabaseFileInfo>::ItemAt(position);
        if (info.IsOpen() && info.GetOpenMode() != HDatabase::kReadOnly)
            CommitStore(info);
    }
    if (!m_catalogue.IsOpen() || m_catalogue.GetOpenMode() == HDatabase::kReadOnly)
        return m_catalogue.GetOpenMode();
    CommitStore(m_catalogue);
    return 1;
}

// Results of closing data stores are dropped. Entries stay in the list, so OpenStore can open them
// again later.
bool HDatabaseManager::CloseAll()
{
    for (HItems<HDatabaseFileInfo>::Position position = m_files.GetHeadPosition(); position; position = position->pNext) {
        HDatabaseFileInfo& info = *HItems<HDatabaseFileInfo>::ItemAt(position);
        if (info.IsOpen())
            info.Close(nullptr);
    }
    return m_catalogue.Close(nullptr);
}
