// Uploaded database files (see DBUploadedFiles.h).
#include "QVObject/db/catalogue/DBUploadedFiles.h"

#include <cstring>

#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBStoreClasses.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/formats/ZipExtractor.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// Carries an uploaded database file to a new catalogue entry in separate steps. The file name
// decides the kind, an archive is unpacked, and the store is checked and rewritten by a
// conversion. A later import checks the result again before handing it to ImportDatabaseFile. The
// steps share no state in memory, only the files under the draft path, so the names and suffixes
// used here must agree between them. A refusal leaves as an exception carrying one of these codes.
constexpr int kNotDatabaseFile = 13760;
constexpr int kBadArchiveHeader = 13980;
constexpr int kNotUnpacked = 13981;
constexpr int kNotAStore = 13987;
constexpr int kNotMoved = 101;
constexpr int kNotConverted = 401;

bool OpensAsStore(const std::string& path)
{
    // The store is closed again at once, because PrepareUploadedStore moves the same file right
    // after this test.
    HSQLiteDatabase store;
    if (!FileExists(path.c_str()) || !store.Open(path.c_str(), 1, nullptr, 0, nullptr))
        return false;
    store.Close(nullptr);
    return true;
}

} // namespace

HDBUploadKind UploadKindOf(const char* fileName)
{
    // Only the text after the last dot counts: "backup.2.DBMX" is a store, while "data.dbmx.zip"
    // is refused. A null name or one without a dot leaves dot null and falls through to the
    // exception.
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    if (dot && StrICmp(dot + 1, "dbmz") == 0)
        return HDBUploadKind::kArchive;
    if (dot && StrICmp(dot + 1, "dbmx") == 0)
        return HDBUploadKind::kStore;
    if (dot && StrICmp(dot + 1, "dbm") == 0)
        return HDBUploadKind::kBlockStore;
    HTHROW(HQVException, kNotDatabaseFile);
}

std::string UnpackUploadedArchive(const std::string& folder)
{
    const std::string archive = folder + "/" + kSavedArchiveName;
    // Zero means the header passed. The check comes before unpacking, so a refused archive puts no
    // files into the folder.
    if (CheckDatabaseFileHeader(archive.c_str()) != 0)
        HTHROW(HQVException, kBadArchiveHeader);
    if (!UnzipToDirectory(archive.c_str(), folder.c_str()))
        HTHROW(HQVException, kNotUnpacked);
    return folder + "/" + kUnpackedStoreName;
}

bool PrepareUploadedStore(const std::string& storePath, HDBUploadKind kind)
{
    // A block-format file is no SQLite store: its conversion is its check.
    const bool blockFormat = kind == HDBUploadKind::kBlockStore;
    if (!blockFormat && !OpensAsStore(storePath))
        HTHROW(HQVException, kNotAStore);
    // Decides only for the block format, which skipped the test above; without it a missing file
    // would show up as a failed move (101).
    if (!FileExists(storePath.c_str()))
        HTHROW(HQVException, kNotAStore);
    // Judged before any object of it is made; a block-format file is
    // judged once converted.
    if (!blockFormat)
        RequireDatabaseStoreClasses(storePath.c_str());
    // The source gets a longer name so that the converted store can take the original path:
    // "data.dbmx" is set aside as "data.dbmx.odbx". DiscardUploadedDraft relies on the same two
    // suffixes.
    const std::string aside = storePath + (blockFormat ? ".odb" : ".odbx");
    if (!MoveFile(storePath.c_str(), aside.c_str(), false))
        HTHROW(HServerException, kNotMoved);
    HSQLiteDatabase converter;
    const bool converted = blockFormat ? converter.ConvertFromOdb(aside.c_str(), storePath.c_str(), nullptr, nullptr)
                                       : converter.ConvertFromSQLite(aside.c_str(), storePath.c_str(), nullptr, nullptr);
    // Removed before the result is looked at, so a failed conversion leaves no file set aside
    // either.
    DeleteFile(aside.c_str());
    if (!converted)
        HTHROW(HServerException, kNotConverted);
    if (blockFormat)
        RequireDatabaseStoreClasses(storePath.c_str());

    HSQLiteDatabase store;
    HObject* inner = OpenStoreFile(store, storePath.c_str(), 1);
    const char* stamped = inner->GetProperty("SystemID")->GetString();
    const char* own = GetGeneralSystem()->GetInstallationID();
    // Only an archive can count as coming from this system; a missing or empty stamp on either
    // side answers false. The comparison runs before Close because the stamp was read from an
    // object of the open store.
    const bool sameSystem = kind == HDBUploadKind::kArchive && stamped && *stamped && own && std::strcmp(stamped, own) == 0;
    store.Close(nullptr);
    return sameSystem;
}

uint32_t ImportPreparedDatabase(const std::string& draftPath, uint32_t folderID)
{
    // The draft path itself tells the kind: a folder is an unpacked archive whose store lies
    // inside, anything else is the store file.
    const bool unpacked = IsDirectory(draftPath.c_str());
    const std::string storePath = unpacked ? draftPath + "/" + kUnpackedStoreName : draftPath;
    if (!OpensAsStore(storePath))
        HTHROW(HQVException, kNotAStore);
    RequireDatabaseStoreClasses(storePath.c_str());
    return ImportDatabaseFile(storePath.c_str(), draftPath.c_str(), unpacked, false, false, folderID);
}

void DiscardUploadedDraft(const std::string& draftPath)
{
    if (IsDirectory(draftPath.c_str()))
        RemoveDirectory(draftPath.c_str(), true);
    else
        HSQLiteDatabase::RemoveStoreFiles(draftPath.c_str());
    // Beside a plain store these are files of their own; inside a removed folder they are already
    // gone. The results are ignored, since usually neither exists.
    for (const char* aside : {".odb", ".odbx"})
        DeleteFile((draftPath + aside).c_str());
}
