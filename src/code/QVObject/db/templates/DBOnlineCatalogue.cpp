// The local copy of the online template catalogue, its refresh and the
// parsed catalogue of the session (see DBOnlineCatalogue.h).
#include "QVObject/db/templates/DBOnlineCatalogue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/csv/HDBCSVReader.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/templates/DBTemplateArchive.h"
#include "TXTools/crypto/MD5.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/Clock.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/DatabasePath.h"
#include "script/HHtmlSanitizer.h"
#include "script/HHttpResponse.h"

namespace {

constexpr int kFileFailure = 101;
constexpr int kNoTemplate = 13960;
constexpr int kHttpFailed = 13961;
constexpr int kNotExtracted = 13962;
constexpr int kInvalidCSV = 13963;
constexpr int kLockedIncomplete = 13964;
constexpr int kNotReplaced = 13965;
constexpr int kMissingCSV = 13966;
constexpr int32_t kRefreshSeconds = 3600;
constexpr int32_t kStaleLockSeconds = 300;
constexpr int kUnlockTries = 10;
constexpr int kUnlockWaitMs = 100;

int32_t RequestTime() { return GetGeneralSystem()->GetRequestTime(); }

bool AllCatalogueFilesExist()
{
    HBasicString<> path;
    for (const char* name : kCatalogueFiles) {
        GetCatalogueFilePath(path, name);
        if (!FileExists(path.GetText()))
            return false;
    }
    return true;
}

bool CSVFilesExist()
{
    HBasicString<> path;
    for (const char* name : {"category.csv", "category_db_map.csv", "dblist.csv"}) {
        GetCatalogueFilePath(path, name);
        if (!FileExists(path.GetText()))
            return false;
    }
    return true;
}

// The text before the first blank of the last piece that is no "//"
// comment; empty when there is none.
std::string PublishedDigest(const std::string& text)
{
    std::string digest;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.compare(0, 2, "//") != 0) {
            const size_t blank = piece.find(' ');
            digest = blank == std::string::npos ? std::string() : piece.substr(0, blank);
        }
        if (end == std::string::npos)
            return digest;
        start = end + 1;
    }
}

// A new work folder under a fresh draft key; its path in folder.
HDBDraftKey NewWorkKey()
{
    return HDBDraftKey(nullptr);
}

bool WorkFolderOf(const HDBDraftKey& key, HBasicString<>& folder)
{
    return key.GetFilePath(folder) != 0 && key.CreateFolder();
}

void FetchToFile(const char* relative, const HDBDraftKey& key, HBasicString<>& path)
{
    HBasicString<> url;
    MakeCatalogueURL(url, relative, true);
    FetchToWorkFolder(url.GetText(), key, path);
}

HObject* SessionCatalogue()
{
    const HDBOnlineCatalogueHooks& hooks = GetDBOnlineCatalogueHooks();
    HObject* root = hooks.sessionRoot ? hooks.sessionRoot() : nullptr;
    return root ? GetChildObject(root, "OnlineDB", IFACE_TARGET, "Object") : nullptr;
}

HCollection* ListOf(HObject* owner, const char* name)
{
    return InterfaceOf<HCollection>(GetChildObject(owner, name, IFACE_COLLECTION, "List"));
}

HVector* ItemsOf(HObject* owner, const char* name)
{
    return InterfaceOf<HVector>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
}

bool ReadNumber(const char* text, int32_t& number)
{
    if (!*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return false;
    number = static_cast<int32_t>(value);
    return true;
}

// The column's text of the current row; empty past its end.
const char* Column(HDBCSVReader& row, int32_t index)
{
    const auto* node = index < row.GetCount() ? row.FindIndex(index) : nullptr;
    return node && node->item.GetText() ? node->item.GetText() : "";
}

bool OpenCSV(HDBCSVReader& reader, const char* name)
{
    HBasicString<> path;
    GetCatalogueFilePath(path, name);
    reader.SetCharset("");
    return reader.Open(path.GetText());
}

bool ParseTemplates(HObject* catalogue)
{
    HCollection* entries = ListOf(catalogue, "DBs");
    HVector* positions = ItemsOf(catalogue, "ToDBID");
    entries->RemoveAll();
    positions->RemoveAll();
    HDBCSVReader reader;
    if (!OpenCSV(reader, "dblist.csv"))
        return false;
    static constexpr const char* kColumns[] = {"SheetName", "Abstract", "IconPath", "DetailPagePath", "DBMPath"};
    for (; reader.FetchRow(); reader.ReleaseRow()) {
        if (reader.GetCount() < 6)
            HTHROW(HInvalidArgumentException);
        auto* entry = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", catalogue));
        if (!entry || !entries->Add(entry))
            return false;
        positions->Add(HValue().SetInt(static_cast<int32_t>(entry->GetID())));
        int32_t number = 0;
        if (!ReadNumber(Column(reader, 0), number))
            return false;
        entry->SetProperty("No", number);
        for (int32_t i = 0; i < 5; ++i) {
            const char* text = Column(reader, i + 1);
            if (!*text)
                return false;
            entry->SetProperty(kColumns[i], text);
        }
    }
    return true;
}

bool AddTemplatesOfCategory(HObject* category, const char* categoryNo)
{
    HVector* numbers = ItemsOf(category, "DBs");
    HDBCSVReader map;
    if (!OpenCSV(map, "category_db_map.csv"))
        return false;
    for (; map.FetchRow(); map.ReleaseRow()) {
        if (!*Column(map, 0) || !*Column(map, 1))
            return false;
        if (std::strcmp(Column(map, 1), categoryNo) != 0)
            continue;
        int32_t number = 0;
        if (!ReadNumber(Column(map, 2), number))
            return false;
        const HValue value = HValue().SetInt(number);
        if (!numbers->Contains(value))
            numbers->Add(value);
    }
    return true;
}

bool ParseCategories(HObject* catalogue)
{
    HCollection* tops = ListOf(catalogue, "Categories");
    tops->RemoveAll();
    HDBCSVReader reader;
    if (!OpenCSV(reader, "category.csv"))
        return false;
    HObject* latestTop = nullptr;
    for (; reader.FetchRow(); reader.ReleaseRow()) {
        int32_t number = 0;
        const char* level = Column(reader, 1);
        const char* name = Column(reader, 2);
        if (!ReadNumber(Column(reader, 0), number) || !*level || !*name)
            return false;
        HCollection* list = tops;
        if (std::strcmp(level, "1") != 0) {
            if (!latestTop)
                return false;
            list = ListOf(latestTop, "SubCategories");
        }
        auto* category = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", catalogue));
        if (!category || !list->Add(category))
            return false;
        if (list == tops)
            latestTop = category;
        category->SetProperty("No", number);
        category->SetProperty("Name", name);
        if (!AddTemplatesOfCategory(category, Column(reader, 0)))
            return false;
    }
    return true;
}

// Replaces the six local files from the work folder.
void ReplaceCatalogueFiles(const HBasicString<>& work)
{
    HBasicString<> local;
    for (const char* name : kCatalogueFiles) {
        GetCatalogueFilePath(local, name);
        if (FileExists(local.GetText()) && !DeleteFile(local.GetText()))
            HTHROW(HQVException, kNotReplaced);
    }
    for (const char* name : kCatalogueFiles) {
        const bool inArchive = std::strstr(name, ".csv") != nullptr;
        const std::string from = std::string(work.GetText()) + (inArchive ? "/metadata/" : "/") + name;
        GetCatalogueFilePath(local, name);
        if (!CopyFile(from.c_str(), local.GetText(), true))
            HTHROW(HQVException, kNotReplaced);
    }
}

void Refresh()
{
    const HDBOnlineCatalogueHooks& hooks = GetDBOnlineCatalogueHooks();
    const HDBDraftKey key = NewWorkKey();
    HBasicString<> work;
    if (!WorkFolderOf(key, work))
        HTHROW(HServerException, kFileFailure);
    HBasicString<> archive;
    FetchToFile("metadata.zip", key, archive);
    const std::string extracted = std::string(work.GetText()) + "/metadata";
    if (!ExtractTemplateArchive(archive.GetText(), extracted.c_str()))
        HTHROW(HQVException, kNotExtracted);
    HBasicString<> page;
    FetchToFile("list.html", key, page);
    FetchToFile("terms_of_use.html", key, page);
    if (hooks.openApplicationStoreWritable)
        hooks.openApplicationStoreWritable();
    ReplaceCatalogueFiles(work);
    HBasicString<> local;
    GetCatalogueFilePath(local, "metadata.zip");
    std::string bytes;
    if (!ReadFileBytes(local.GetText(), bytes))
        HTHROW(HServerException, kFileFailure);
    HBasicString<> digest;
    MD5Hex(digest, bytes.data(), static_cast<int>(bytes.size()));
    HObject* db = GetDBRoot();
    db->SetProperty("OnlineDBMetadataMD5", digest.GetText());
    db->SetProperty("OnlineDBLastUpdate", HValue().SetTimeStamp(RequestTime()));
}

bool SanitizeHTML(const std::string& text, std::string& html)
{
    HHtmlSanitizer sanitizer;
    if (!sanitizer.Sanitize(text.c_str()))
        return false;
    html = sanitizer.GetResult().GetText() ? sanitizer.GetResult().GetText() : "";
    return true;
}

} // namespace

HDBOnlineCatalogueHooks& GetDBOnlineCatalogueHooks()
{
    static HDBOnlineCatalogueHooks hooks;
    return hooks;
}

void GetCatalogueFilePath(HBasicString<>& out, const char* name)
{
    HBasicString<> folder;
    folder.Format("%s%s/onlinedb", GetUserDirectory().GetText(), GetDataFolderName());
    if (!IsDirectory(folder.GetText()) && !CreateDirectoryPath(folder.GetText(), true))
        HTHROW(HServerException, kFileFailure);
    out.Format("%s/%s", folder.GetText(), name);
}

void MakeCatalogueURL(HBasicString<>& out, const char* path, bool noCache)
{
    const HDBOnlineCatalogueHooks& hooks = GetDBOnlineCatalogueHooks();
    const HBasicString<> base = hooks.baseURL ? hooks.baseURL() : HBasicString<>();
    const char* baseText = base.GetText() ? base.GetText() : "";
    if (noCache)
        out.Format("%s/%s?dummy=%ld", baseText, path, static_cast<long>(RequestTime()));
    else
        out.Format("%s/%s", baseText, path);
}

void FetchText(const char* url, std::string& body)
{
    const HDBOnlineCatalogueHooks& hooks = GetDBOnlineCatalogueHooks();
    if (!hooks.httpGetNoCache)
        HTHROW(HQVException, kHttpFailed);
    const HHttpResponse& response = hooks.httpGetNoCache(url);
    if (!response.IsComplete() || response.GetStatusCode() != 200) {
        if (hooks.recordHttpError)
            hooks.recordHttpError(response);
        HTHROW(HQVException, kHttpFailed);
    }
    const ByteBuffer& bytes = response.GetBody();
    body.assign(bytes.data ? reinterpret_cast<const char*>(bytes.data) : "", bytes.data ? bytes.length : 0);
}

void FetchToWorkFolder(const char* url, const HDBDraftKey& key, HBasicString<>& path)
{
    HBasicString<> folder;
    if (!WorkFolderOf(key, folder))
        HTHROW(HServerException, kFileFailure);
    std::string body;
    FetchText(url, body);
    std::string name(url);
    if (const size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const size_t query = name.rfind('?'); query != std::string::npos)
        name.erase(query);
    if (name.empty() || !IsSafeFileName(name.c_str()))
        HTHROW(HServerException, kFileFailure);
    if (!IsDirectory(folder.GetText()) && !CreateDirectoryPath(folder.GetText(), true))
        HTHROW(HServerException, kFileFailure);
    path.Format("%s/%s", folder.GetText(), name.c_str());
    const int fd = open(path.GetText(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1)
        HTHROW(HServerException, kFileFailure);
    size_t written = 0;
    while (written < body.size()) {
        const ssize_t n = write(fd, body.data() + written, body.size() - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool closed = close(fd) == 0;
    if (written != body.size() || !closed)
        HTHROW(HServerException, kFileFailure);
}

bool ReadCatalogueFile(const char* name, std::string& text)
{
    HBasicString<> path;
    GetCatalogueFilePath(path, name);
    return ReadFileBytes(path.GetText(), text);
}

bool ReadCataloguePage(const char* name, std::string& html)
{
    std::string text;
    return ReadCatalogueFile(name, text) && SanitizeHTML(text, html);
}

bool TryLockCatalogue()
{
    HBasicString<> path;
    GetCatalogueFilePath(path, "lock");
    const std::string now = std::to_string(static_cast<long>(GetNow()));
    int fd = open(path.GetText(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd != -1) {
        const bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                           write(fd, now.data(), now.size()) == static_cast<ssize_t>(now.size());
        close(fd);
        return taken;
    }
    fd = open(path.GetText(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1)
        return false;
    bool taken = false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        char text[32] = {};
        const ssize_t got = read(fd, text, sizeof text - 1);
        char* end = nullptr;
        const long stamp = got > 0 ? std::strtol(text, &end, 10) : 0;
        const bool number = got > 0 && end != text && (*end == '\0' || *end == '\n' || *end == '\r');
        const long current = GetNow();
        if (number && (stamp > current || current - stamp >= kStaleLockSeconds)) {
            taken = ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0 &&
                    write(fd, now.data(), now.size()) == static_cast<ssize_t>(now.size());
        }
    }
    close(fd);
    return taken;
}

void UnlockCatalogue()
{
    HBasicString<> path;
    GetCatalogueFilePath(path, "lock");
    for (int attempt = 0; attempt < kUnlockTries; ++attempt) {
        if (unlink(path.GetText()) == 0 || errno == ENOENT)
            return;
        usleep(kUnlockWaitMs * 1000);
    }
}

bool NeedRefresh()
{
    const HDBOnlineCatalogueHooks& hooks = GetDBOnlineCatalogueHooks();
    if (hooks.noCache && hooks.noCache())
        return true;
    try {
        HObject* db = GetDBRoot();
        const HValue* last = db->GetProperty("OnlineDBLastUpdate");
        const int64_t lastTime = last->GetTag() == HValue::kTimeStamp ? last->GetTimeStamp() : 0;
        if (std::llabs(static_cast<int64_t>(RequestTime()) - lastTime) > kRefreshSeconds) {
            const HDBDraftKey key = NewWorkKey();
            HBasicString<> path;
            FetchToFile("metadata.zip.md5", key, path);
            std::string text;
            if (!ReadFileBytes(path.GetText(), text))
                return false;
            const char* stored = db->GetProperty("OnlineDBMetadataMD5")->GetString();
            if (StrICmp(PublishedDigest(text).c_str(), stored ? stored : "") != 0)
                return true;
        }
        return !AllCatalogueFilesExist();
    } catch (...) {
        return true;
    }
}

void InitCatalogue()
{
    if (TryLockCatalogue()) {
        try {
            Refresh();
        } catch (...) {
            UnlockCatalogue();
            throw;
        }
        UnlockCatalogue();
    } else if (!AllCatalogueFilesExist()) {
        HTHROW(HQVException, kLockedIncomplete);
    }
    LoadCatalogue();
}

void LoadCatalogueIfNeeded()
{
    const HDBOnlineCatalogueHooks& hooks = GetDBOnlineCatalogueHooks();
    HObject* root = hooks.sessionRoot ? hooks.sessionRoot() : nullptr;
    if (root && !root->GetObject("OnlineDB") && CSVFilesExist())
        LoadCatalogue();
}

void LoadCatalogue()
{
    if (!CSVFilesExist())
        HTHROW(HQVException, kMissingCSV);
    HObject* catalogue = SessionCatalogue();
    if (!catalogue || !ParseTemplates(catalogue) || !ParseCategories(catalogue))
        HTHROW(HQVException, kInvalidCSV);
}

HObject* GetSessionCatalogue()
{
    return SessionCatalogue();
}

HObject* FindCatalogueEntry(int32_t index)
{
    HObject* catalogue = SessionCatalogue();
    if (!catalogue)
        return nullptr;
    auto* positions = InterfaceOf<HVector>(catalogue->GetObject("ToDBID"));
    auto* entries = InterfaceOf<HCollection>(catalogue->GetObject("DBs"));
    HObject* entry = nullptr;
    if (positions && entries && index >= 0 && index < positions->GetCount())
        entry = entries->GetByID(positions->GetAt(index)->GetDWord());
    if (!entry)
        HTHROW(HQVException, kNoTemplate);
    return entry;
}

bool FetchDetailPage(int32_t index, std::string& html)
{
    if (!SessionCatalogue())
        return false;
    HObject* entry = FindCatalogueEntry(index);
    HBasicString<> url;
    const char* page = entry->GetProperty("DetailPagePath")->GetString();
    MakeCatalogueURL(url, page ? page : "", false);
    std::string text;
    FetchText(url.GetText(), text);
    if (!SanitizeHTML(text, html))
        html.clear();
    return true;
}

void SearchCatalogue(const char* text, std::vector<int32_t>& numbers)
{
    if (!text || !*text)
        return;
    std::string words(text);
    for (size_t at; (at = words.find("\xE3\x80\x80")) != std::string::npos;)
        words.replace(at, 3, " ");
    std::vector<std::string> pieces;
    for (size_t start = 0;;) {
        const size_t blank = words.find(' ', start);
        pieces.push_back(words.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    HObject* catalogue = SessionCatalogue();
    auto* entries = catalogue ? InterfaceOf<HCollection>(catalogue->GetObject("DBs")) : nullptr;
    for (HIterator* walk = entries ? entries->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* entry = walk->GetNext();
        const char* sheet = entry->GetProperty("SheetName")->GetString();
        const std::string name = sheet ? sheet : "";
        const char* summary = entry->GetProperty("Abstract")->GetString();
        const std::string abstract = summary ? summary : "";
        bool all = true;
        for (const std::string& piece : pieces)
            all = all && (name.find(piece) != std::string::npos || abstract.find(piece) != std::string::npos);
        if (all)
            numbers.push_back(entry->GetProperty("No")->GetInt());
    }
}
