// The queue and flush of status marker files. The flush locks each first
// component's folder (e.g. "TimeCard", "Message") for the time of its
// changes, so the state a reader lists is always the outcome of whole
// requests.
#include "QVObject/common/HStatusFileManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/values/LocalTime.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/process/SystemError.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"
#include "platform/DirectoryEntries.h"
#include "platform/FileTimes.h"
#include "platform/FolderLock.h"
#include "platform/NewFile.h"

namespace {

// Holds the folder lock of one first component while the flush changes it.
class FolderWordLock {
public:
    explicit FolderWordLock(const std::string& folder)
    {
        CreateDirectoryPath(folder.c_str(), true);
        m_descriptor = LockFolderExclusive(folder.c_str());
        if (m_descriptor < 0)
            HTHROW(HFileException, GetLastErrorFileCause());
    }
    ~FolderWordLock() { UnlockFolder(m_descriptor); }
    FolderWordLock(const FolderWordLock&) = delete;
    FolderWordLock& operator=(const FolderWordLock&) = delete;

private:
    int m_descriptor = -1;
};

int ReadTwoDigits(const char* text)
{
    return (text[0] - '0') * 10 + (text[1] - '0');
}

int32_t Seconds(time_t time)
{
    return static_cast<int32_t>(time);
}

// The components joined below the folder; false when any is refused.
bool JoinComponents(const std::string& fileFolder, const std::vector<std::string>& components, size_t count,
                    std::string& path)
{
    HStringArray parts;
    for (size_t i = 0; i < count; ++i)
        parts.Append(components[i].c_str(), static_cast<int32_t>(components[i].size()));
    HBasicString<> joined;
    if (count == 0 || !MakeFilePathFromParts(joined, fileFolder.c_str(), parts))
        return false;
    path = joined.GetText();
    return true;
}

std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

} // namespace

HServerFileItem::HServerFileItem(const char* folder, uint32_t id, const char* name)
{
    AddText(folder).AddNumber(id).AddText(name);
}

HServerFileItem& HServerFileItem::AddText(const char* text)
{
    if (text && *text)
        m_components.emplace_back(text);
    return *this;
}

HServerFileItem& HServerFileItem::AddNumber(uint32_t number)
{
    if (number != 0)
        m_components.push_back(std::to_string(number));
    return *this;
}

HServerFileItem& HServerFileItem::AddValue(const HValue& value)
{
    if (!value.IsEmpty())
        AddText(value.GetString());
    return *this;
}

bool HServerFileItem::MakeFilePath(const std::string& fileFolder, std::string& path, bool create) const
{
    if (!JoinComponents(fileFolder, m_components, m_components.size(), path))
        return false;
    return !create || m_components.size() < 2 || CreateDirectoryPath(FolderOf(path).c_str(), true);
}

bool HServerFileItem::MakeFolderPath(const std::string& fileFolder, std::string& path, bool create) const
{
    if (m_components.empty() || !JoinComponents(fileFolder, m_components, m_components.size() - 1, path))
        return false;
    return !create || CreateDirectoryPath(path.c_str(), true);
}

bool HFileStatus::SetPath(const char* text)
{
    path.clear();
    name.clear();
    if (!text || !*text)
        return false;
    const char* slash = strrchr(text, '/');
    if (slash) {
        path = text;
        name = slash + 1;
        return true;
    }
    char current[4096];
    if (!GetCurrentDirectoryUTF8(current, sizeof current))
        return false;
    path = current;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += text;
    name = text;
    return true;
}

bool HFileStatus::SetFromFile(const char* filePath)
{
    FileTimeStamps times{};
    if (ReadPathTimes(filePath, times) != 0 || times.isDirectory)
        return false;
    return Set(filePath, Seconds(times.created), Seconds(times.accessed), Seconds(times.written));
}

bool HFileStatus::Set(const char* text, int32_t creation, int32_t access, int32_t write)
{
    if (!SetPath(text))
        return false;
    creationTime = creation;
    accessTime = access;
    writeTime = write;
    return true;
}

void HStatusFileManager::AddCreateFile(const char* folder, uint32_t id, const char* fileName)
{
    AddCreateFile(HServerFileItem(folder, id, fileName));
}

void HStatusFileManager::AddCreateFile(const HServerFileItem& file)
{
    m_creations.push_back(file);
}

void HStatusFileManager::AddRemoveFile(const char* folder, uint32_t id, const char* fileName)
{
    AddRemoveFile(HServerFileItem(folder, id, fileName));
}

void HStatusFileManager::AddRemoveFile(const HServerFileItem& file)
{
    m_removals.push_back(file);
}

void HStatusFileManager::AddRemoveFolder(const char* folder, const HValue& value, uint32_t id1, uint32_t id2)
{
    HServerFileItem file;
    file.AddText(folder).AddValue(value).AddNumber(id1).AddNumber(id2).AddText("0");
    AddRemoveFolder(file);
}

void HStatusFileManager::AddRemoveFolder(const HServerFileItem& file)
{
    m_folderRemovals.push_back(file);
}

bool HStatusFileManager::HasPending() const
{
    return !m_creations.empty() || !m_removals.empty() || !m_folderRemovals.empty();
}

void HStatusFileManager::Clear()
{
    ResetListing();
    m_removals.clear();
    m_folderRemovals.clear();
    m_creations.clear();
}

void HStatusFileManager::ResetListing()
{
    m_listing.clear();
    m_listingLoaded = false;
}

std::string HStatusFileManager::GetFileFolder() const
{
    return m_fileFolder.empty() ? std::string(GetGeneralSystem()->GetFileDirectory()) : m_fileFolder;
}

void HStatusFileManager::Flush()
{
    if (!HasPending())
        return;
    const std::vector<HServerFileItem> removals = std::move(m_removals);
    const std::vector<HServerFileItem> folderRemovals = std::move(m_folderRemovals);
    const std::vector<HServerFileItem> creations = std::move(m_creations);
    m_removals.clear();
    m_folderRemovals.clear();
    m_creations.clear();

    // Locks are taken in name order, so two flushes never wait on each other.
    const std::string fileFolder = GetFileFolder();
    std::set<std::string> words;
    for (const auto* queue : {&removals, &folderRemovals, &creations})
        for (const HServerFileItem& file : *queue)
            if (file.GetComponents().size() > 1)
                words.insert(file.GetComponents().front());
    std::vector<std::unique_ptr<FolderWordLock>> locks;
    for (const std::string& word : words) {
        std::string folder;
        if (JoinComponents(fileFolder, {word}, 1, folder))
            locks.push_back(std::make_unique<FolderWordLock>(folder));
    }

    for (const HServerFileItem& file : removals)
        RemoveQueuedFile(file);
    for (const HServerFileItem& file : folderRemovals)
        RemoveQueuedFolder(file);
    std::optional<HFileException> failure;
    for (const HServerFileItem& file : creations) {
        try {
            CreateQueuedFile(file);
        } catch (const HFileException& exception) {
            if (!failure)
                failure = exception;
        }
    }
    if (failure)
        throw *failure;
}

bool HStatusFileManager::RemoveQueuedFile(const HServerFileItem& file) const
{
    std::string path;
    if (file.IsEmpty() || !file.MakeFilePath(GetFileFolder(), path, false))
        return false;
    if (file.GetLast() != kAllFiles)
        return RemoveFile(path.c_str()) == 0;
    const std::string folder = FolderOf(path);
    std::vector<DirectoryEntry> entries;
    if (ReadDirectoryEntries(folder.c_str(), "*", entries) != 0)
        return false;
    for (const DirectoryEntry& entry : entries)
        if (!entry.isDirectory)
            RemoveFile((folder + "/" + entry.name).c_str());
    return true;
}

void HStatusFileManager::RemoveQueuedFolder(const HServerFileItem& file) const
{
    std::string folder;
    if (file.GetComponents().size() > 2 && file.MakeFolderPath(GetFileFolder(), folder, false))
        RemoveDirectory(folder.c_str(), true);
}

void HStatusFileManager::CreateQueuedFile(const HServerFileItem& file) const
{
    std::string path;
    if (!file.MakeFilePath(GetFileFolder(), path, false))
        HTHROW(HFileException, HFileException::badPath);
    if (!file.MakeFilePath(GetFileFolder(), path, true))
        HTHROW(HFileException, GetLastErrorFileCause());
    int error = CreateNewEmptyFile(path.c_str());
    if (error == EEXIST && m_overwrite) {
        const int descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        error = descriptor < 0 ? errno : 0;
        if (descriptor >= 0)
            close(descriptor);
    }
    if (error != 0 && error != EEXIST)
        HTHROW(HFileException, GetFileCauseOfError(error));
}

bool HStatusFileManager::LoadFolder(const char* folderPath)
{
    if (m_listingLoaded)
        return true;
    m_listing.clear();
    std::vector<DirectoryEntry> entries;
    if (!folderPath || !*folderPath || ReadDirectoryEntries(folderPath, "*", entries) != 0)
        return false;
    for (const DirectoryEntry& entry : entries) {
        HFileStatus status;
        // A file that another request removed meanwhile is passed over.
        if (!entry.isDirectory && status.SetFromFile((std::string(folderPath) + "/" + entry.name).c_str()))
            m_listing.push_back(std::move(status));
    }
    m_listingLoaded = true;
    return true;
}

bool HStatusFileManager::LoadFolder(const HServerFileItem& file)
{
    std::string folder;
    return file.MakeFolderPath(GetFileFolder(), folder, true) && LoadFolder(folder.c_str());
}

std::vector<std::string> HStatusFileManager::ListStatusFiles(const char* folder, uint32_t id, const char* pattern)
{
    std::vector<DirectoryEntry> entries;
    std::vector<std::string> names;
    std::string path;
    HServerFileItem item(folder, id, "0");
    if (!item.MakeFolderPath(GetFileFolder(), path, false) || ReadDirectoryEntries(path.c_str(), pattern, entries) != 0)
        return names;
    for (DirectoryEntry& entry : entries)
        if (!entry.isDirectory)
            names.push_back(std::move(entry.name));
    std::sort(names.begin(), names.end());
    return names;
}

bool HStatusFileManager::GetFileStatus(const char* path, HFileStatus& status)
{
    const int saved = errno;
    if (status.SetFromFile(path))
        return true;
    errno = saved;
    return false;
}

bool HStatusFileManager::ParseTimeName(const char* text, HDateTime& dateTime)
{
    constexpr size_t kLength = 14;
    if (!text || strnlen(text, kLength) < kLength)
        return false;
    for (size_t i = 0; i < kLength; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int year = ReadTwoDigits(text) * 100 + ReadTwoDigits(text + 2);
    return dateTime.Set(year, ReadTwoDigits(text + 4), ReadTwoDigits(text + 6), ReadTwoDigits(text + 8),
                        ReadTwoDigits(text + 10), ReadTwoDigits(text + 12), 0);
}

bool HStatusFileManager::ParseTimeName(const char* text, int32_t& timeStamp)
{
    HDateTime dateTime;
    return ParseTimeName(text, dateTime) &&
           MakeTimeT(timeStamp, dateTime.date.year, dateTime.date.month, dateTime.date.day, dateTime.time.hour,
                     dateTime.time.minute, dateTime.time.second) != 0;
}

bool HStatusFileManager::IsInt32Text(const char* text, int32_t length)
{
    if (!text || length <= 0)
        return false;
    const bool negative = text[0] == '-';
    const char* digits = text + (negative ? 1 : 0);
    const int32_t count = length - (negative ? 1 : 0);
    if (count == 0 || (negative && digits[0] == '0'))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (digits[i] < '0' || digits[i] > '9')
            return false;
    if (count != 10)
        return count < 10;
    return memcmp(digits, negative ? "2147483648" : "2147483647", 10) <= 0;
}

void HStatusStamps::Note(const std::string& name, const HDateTime& named)
{
    const std::string code = name.size() >= 2 ? name.substr(name.size() - 2) : std::string();
    if (code == "01")
        arrival = named;
    else if (code == "02")
        leaving = named;
    else if (code == "03")
        goingOut = named;
}

const char* HStatusStamps::GetState(HDateTime& stampTime, const char* noneState) const
{
    const std::pair<const char*, const HDateTime*> states[] = {
        {"Quit", &leaving}, {"Out", &goingOut}, {"Come", &arrival}};
    for (const auto& [state, stamp] : states) {
        if (stamp->IsValid()) {
            stampTime = *stamp;
            return state;
        }
    }
    stampTime = HDateTime::None();
    return noneState;
}
