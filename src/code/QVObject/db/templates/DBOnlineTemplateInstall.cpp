// Preparing and installing a template of the online catalogue (see
// DBOnlineTemplateInstall.h).
#include "QVObject/db/templates/DBOnlineTemplateInstall.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "QVObject/db/templates/DBOnlineCatalogue.h"
#include "QVObject/db/templates/DBTemplateArchive.h"
#include "QVObject/db/templates/DBTemplateStoreCheck.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HTarget.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// The work is split in two steps that meet in the work folder of one key text. PrepareTemplate
// downloads the archive and the icon, leaves the first store as data.dbmx, further ones as
// data-1/data.dbmx and so on, and records the particulars in the session's catalogue.
// InstallTemplate rebuilds the same paths, makes one database from each store and then exchanges
// the database ids by which they refer to one another. PrepareTemplate must therefore have
// finished with the same key, and a change to a file name in one step has to be made in the other.
constexpr int kFileFailure = 101;
constexpr int kStoreNotOpened = 401;
constexpr int kNotMade = 402;
constexpr int kBadInput = 10204;
constexpr int kNotExtracted = 13962;
constexpr int kBadHeader = 13980;
constexpr int kPackNotExtracted = 13981;
// Not counting the first store, so a set has at most 100 databases; InstallTemplate caps the
// caller's count at the same 99 + 1.
constexpr int kMaxFurtherDatabases = 99;

std::string WorkFolder(const char* keyText)
{
    const HDBDraftKey key(keyText);
    HBasicString<> folder;
    if (!key.GetFilePath(folder) || !key.CreateFolder())
        HTHROW(HServerException, kFileFailure);
    return folder.GetText();
}

// Null becomes the empty text because callers build std::string from the result, which must not be
// done from null.
const char* TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

std::string LastSegment(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Rename(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        HTHROW(HServerException, kNotMade);
}

// The store checked, then opened read-only; whether its root has "TaskRoot".
bool ReadStore(const std::string& path, HObject* into)
{
    CheckTemplateStoreFile(path.c_str());
    HSQLiteDatabase store;
    HObject* inner = OpenStoreFile(store, path.c_str(), 1);
    // The flag and the texts are read through the open store, so both are taken before Close.
    const bool task = inner->GetObject("TaskRoot") != nullptr;
    // Only the first store describes the template; for further stores the caller passes null and
    // wants just the check and the task flag.
    if (into) {
        into->SetProperty("Name", TextOf(inner, "Name"));
        into->SetProperty("Memo", TextOf(inner, "Memo"));
        into->SetProperty("MemoHtml", TextOf(inner, "MemoHtml"));
    }
    store.Close(nullptr);
    return task;
}

std::string FurtherPack(const std::string& work, const std::string& base, long i)
{
    return work + "/" + base + "-" + std::to_string(i) + ".dbmz";
}

std::string FurtherFolder(const std::string& work, long i)
{
    return work + "/data-" + std::to_string(i);
}

void FetchInto(const char* relative, const char* keyText, HBasicString<>& path)
{
    HBasicString<> url;
    MakeCatalogueURL(url, relative, false);
    FetchToWorkFolder(url.GetText(), HDBDraftKey(keyText), path);
}

// The number is added to the original name each time, not to the last attempt: with "Sales" and
// "Sales - 1" in the folder, the loop rejects both and answers "Sales - 2".
std::string FreeName(HDBFolder* folder, const char* name)
{
    const std::string base = name;
    std::string taken = base;
    for (long n = 1; IsNameUsed(folder, taken.c_str(), 0, 0); ++n)
        taken = base + " - " + std::to_string(n);
    return taken;
}

void InstallIcon(HDBDatabase* database, const std::string& work, const char* keyText)
{
    HBasicString<> files;
    GetDatabaseRecordFilesPath(files, database->GetID());
    if (!IsDirectory(files.GetText()) && !CreateDirectoryPath(files.GetText(), true))
        HTHROW(HServerException, kNotMade);
    const std::string icon = work + "/" + keyText + ".icon";
    const std::string target = std::string(files.GetText()) + "/IconFile";
    // The copy gets the fixed name IconFile; the icon's own file name lives on only as a property
    // of the database. When copying fails, the whole files folder is taken back before the
    // exception leaves.
    if (!CopyFile(icon.c_str(), target.c_str(), false)) {
        RemoveDirectory(files.GetText(), true);
        HTHROW(HServerException, kNotMade);
    }
}

// The task set-up of a new database with the installer's workers; the
// template's own worker list names users of the installation it came from.
void SetUpTasks(uint32_t did, const std::vector<uint32_t>& workers)
{
    GetDatabase(did)->SetProperty("Task", 1);
    SetTaskWorkers(did, workers);
}

} // namespace

void PrepareTemplate(const char* keyText, int32_t index)
{
    const std::string work = WorkFolder(keyText);
    HObject* catalogue = GetSessionCatalogue();
    if (!catalogue)
        HTHROW(HServerException, kFileFailure);
    HObject* entry = FindCatalogueEntry(index);
    const std::string dbmPath = TextOf(entry, "DBMPath");
    HBasicString<> archive;
    FetchInto(dbmPath.c_str(), keyText, archive);
    const std::string segment = LastSegment(dbmPath);
    // The last four characters are cut off as the extension: "packs/T12.zip" gives the segment
    // "T12.zip" and the base "T12". A segment of four characters or fewer leaves the base empty
    // and ends in 13962. The base is checked as a file name because the paths below are built from
    // it.
    const std::string base = segment.size() > 4 ? segment.substr(0, segment.size() - 4) : std::string();
    if (base.empty() || !IsSafeFileName(base.c_str()) || !ExtractTemplateArchive(archive.GetText(), work.c_str()))
        HTHROW(HQVException, kNotExtracted);
    const std::string data = work + "/data.dbmx";
    const std::string pack = work + "/" + base + ".dbmz";
    bool isDbmz = false;
    // The archive holds either a packed database, which is unpacked a second time into the same
    // folder, or the bare store. Both ways have to end with data.dbmx in the work folder; if the
    // pack did not bring one, the rename to the temporary name below fails with 402.
    if (FileExists(pack.c_str())) {
        if (CheckDatabaseFileHeader(pack.c_str()) != 0)
            HTHROW(HQVException, kBadHeader);
        if (!ExtractTemplateArchive(pack.c_str(), work.c_str()))
            HTHROW(HQVException, kPackNotExtracted);
        isDbmz = true;
    } else {
        Rename(work + "/" + base + ".dbmx", data);
    }
    const std::string iconPath = TextOf(entry, "IconPath");
    HBasicString<> icon;
    FetchInto(iconPath.c_str(), keyText, icon);
    // From here on the icon is found by the key text alone, as InstallIcon is not given the
    // catalogue's path.
    Rename(icon.GetText(), work + "/" + keyText + ".icon");
    // The downloaded store is checked before it is copied object by object
    // into a fresh store, which is checked again.
    const std::string temporary = data + ".temp";
    Rename(data, temporary);
    CheckTemplateStoreFile(temporary.c_str());
    {
        // The block ends the converted store's life before ReadStore opens the same file.
        HSQLiteDatabase converted;
        if (!converted.ConvertFromSQLite(temporary.c_str(), data.c_str(), nullptr, nullptr))
            HTHROW(HServerException, kNotMade);
    }
    const bool isTask = ReadStore(data, catalogue);
    catalogue->SetProperty("IconFile", LastSegment(iconPath).c_str());
    catalogue->SetProperty("IsTask", isTask ? 1 : 0);
    catalogue->SetProperty("IsDbmz", isDbmz ? 1 : 0);
    bool containTask = isTask;
    int32_t count = 1;
    // Counting stops at the first gap: with packs 1, 2 and 4 present, count goes from 1 to 3 and
    // pack 4 is not looked at.
    for (long i = 1; i <= kMaxFurtherDatabases && FileExists(FurtherPack(work, base, i).c_str()); ++i) {
        const std::string folder = FurtherFolder(work, i);
        if (!ExtractTemplateArchive(FurtherPack(work, base, i).c_str(), folder.c_str()))
            HTHROW(HQVException, kPackNotExtracted);
        // ReadStore stands to the left of the "or" so that it runs, and checks the store, even
        // when an earlier one already had tasks.
        containTask = ReadStore(folder + "/data.dbmx", nullptr) || containTask;
        ++count;
    }
    catalogue->SetProperty("ContainTask", containTask ? 1 : 0);
    catalogue->SetProperty("DbmzCount", count);
}

uint32_t InstallTemplate(const HDBOnlineInstall& install)
{
    const char* keyText = install.keyText ? install.keyText : "";
    const std::string work = WorkFolder(keyText);
    HDBFolder* folder = install.folderID ? GetDBFolder(install.folderID) : GetRootFolder();
    const char* name = install.name ? install.name : "";
    if (!IsWellFormedUTF8(name, static_cast<int32_t>(std::strlen(name))))
        HTHROW(HServerException, kBadInput);
    const char* iconFile = install.iconFile ? install.iconFile : "";
    if (!IsSafeFileName(iconFile))
        HTHROW(HServerException, kFileFailure);
    // A count of 0 or less becomes 1, and 500 becomes 100.
    const int32_t count = install.dbmzCount < 1 ? 1 : std::min(install.dbmzCount, kMaxFurtherDatabases + 1);
    std::vector<std::string> stores{work + "/data.dbmx"};
    for (long i = 1; i < count; ++i)
        stores.push_back(FurtherFolder(work, i) + "/data.dbmx");
    for (const std::string& store : stores) {
        if (!FileExists(store.c_str()))
            HTHROW(HServerException, kStoreNotOpened);
        CheckTemplateStoreFile(store.c_str());
    }
    const bool together = count > 1;
    // Chosen before the import, so that the new database's own entry cannot count as a holder of
    // the name.
    const std::string taken = FreeName(folder, name);
    const uint32_t did = ImportDatabaseFile(stores[0].c_str(), work.c_str(), false, false, together, install.folderID);
    HDBDatabase* database = GetDatabase(did);
    database->SetProperty("Name", taken.c_str());
    database->SetProperty("Memo", install.memo ? install.memo : "");
    database->SetProperty("IconType", "file");
    database->SetProperty("IconFile", iconFile);
    InstallIcon(database, work, keyText);
    // Name and memo are kept twice, on the database's element and in its store, and both must
    // agree. An empty memoHtml leaves the one the template brought.
    HObject* inner = database->GetInner(2);
    inner->SetProperty("Name", taken.c_str());
    inner->SetProperty("Memo", install.memo ? install.memo : "");
    if (install.memoHtml && *install.memoHtml)
        inner->SetProperty("MemoHtml", install.memoHtml);
    TouchMTime(inner, "CTime");
    TouchMTime(inner);
    SetUserIDAndName(inner, "UID", "Creater", nullptr, nullptr);
    if (install.isTask)
        SetUpTasks(did, install.workers);
    if (!together)
        return did;
    // The two lists run in parallel: the same position holds a store's OriginalDID and the id its
    // database got here. If 12 and 15 were installed as 40 and 41, what named 15 comes to name 41.
    std::vector<uint32_t> oldIDs{inner->GetProperty("OriginalDID")->GetDWord()};
    std::vector<uint32_t> newIDs{did};
    for (size_t i = 1; i < stores.size(); ++i) {
        const std::string place = FurtherFolder(work, static_cast<long>(i));
        const uint32_t further = ImportDatabaseFile(stores[i].c_str(), place.c_str(), false, false, true,
                                                    install.folderID);
        HObject* furtherInner = GetDatabaseInner(further, 0);
        // For further databases the store itself decides about tasks; install.isTask speaks only
        // for the first.
        if (furtherInner->GetObject("TaskRoot"))
            SetUpTasks(further, install.workers);
        oldIDs.push_back(furtherInner->GetProperty("OriginalDID")->GetDWord());
        newIDs.push_back(further);
    }
    // Runs after the last import, because the first database may refer to the last one and needs
    // its new id in the lists.
    for (uint32_t id : newIDs) {
        RemapRelationDatabases(id, oldIDs, newIDs);
        RemapRecordCopiers(id, oldIDs, newIDs);
    }
    return did;
}
