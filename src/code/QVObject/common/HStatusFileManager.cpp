// The queue and flush of status marker files. The flush locks each folder
// word's folder (e.g. "TimeCard") for the time of its changes, so the state a
// reader lists is always the outcome of whole requests.
#include "QVObject/common/HStatusFileManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "TXTools/Directories.h"
#include "TXTools/HDateTime.h"
#include "TXTools/HException.h"
#include "TXTools/SystemError.h"
#include "objects/HGeneralSystem.h"
#include "objects/ObjectLookup.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderLock.h"
#include "platform/NewFile.h"

namespace {

// Holds the folder lock of one folder word while the flush changes it.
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

}  // namespace

void HStatusFileManager::AddCreateFile(const char* folderWord, uint32_t userId, const char* fileName)
{
    m_creations.push_back({folderWord, userId, fileName});
}

void HStatusFileManager::AddRemoveFile(const char* folderWord, uint32_t userId, const char* fileName)
{
    m_removals.push_back({folderWord, userId, fileName});
}

void HStatusFileManager::AddRemoveFolder(const char* folderWord, uint32_t userId)
{
    m_folderRemovals.push_back({folderWord, userId, {}});
}

bool HStatusFileManager::HasPending() const
{
    return !m_creations.empty() || !m_removals.empty() || !m_folderRemovals.empty();
}

std::string HStatusFileManager::GetFileFolder() const
{
    return m_fileFolder.empty() ? std::string(GetGeneralSystem()->GetFileDirectory()) : m_fileFolder;
}

std::string HStatusFileManager::MakeUserFolder(const std::string& folderWord, uint32_t userId) const
{
    return GetFileFolder() + "/" + folderWord + "/" + std::to_string(userId);
}

void HStatusFileManager::Flush()
{
    if (!HasPending())
        return;
    const std::vector<Item> removals = std::move(m_removals);
    const std::vector<Item> folderRemovals = std::move(m_folderRemovals);
    const std::vector<Item> creations = std::move(m_creations);
    m_removals.clear();
    m_folderRemovals.clear();
    m_creations.clear();

    // Locks are taken in name order, so two flushes never wait on each other.
    std::set<std::string> words;
    for (const auto* queue : {&removals, &folderRemovals, &creations})
        for (const Item& item : *queue)
            words.insert(item.folderWord);
    std::vector<std::unique_ptr<FolderWordLock>> locks;
    for (const std::string& word : words)
        locks.push_back(std::make_unique<FolderWordLock>(GetFileFolder() + "/" + word));

    for (const Item& item : removals)
        RemoveQueuedFile(item);
    for (const Item& item : folderRemovals)
        RemoveDirectory(MakeUserFolder(item.folderWord, item.userId).c_str(), true);
    for (const Item& item : creations)
        CreateQueuedFile(item);
}

void HStatusFileManager::RemoveQueuedFile(const Item& item) const
{
    const std::string folder = MakeUserFolder(item.folderWord, item.userId);
    if (item.fileName != kAllFiles) {
        RemoveFile((folder + "/" + item.fileName).c_str());
        return;
    }
    std::vector<DirectoryEntry> entries;
    if (ReadDirectoryEntries(folder.c_str(), "*", entries) != 0)
        return;
    for (const DirectoryEntry& entry : entries)
        if (!entry.isDirectory)
            RemoveFile((folder + "/" + entry.name).c_str());
}

void HStatusFileManager::CreateQueuedFile(const Item& item) const
{
    const std::string folder = MakeUserFolder(item.folderWord, item.userId);
    const std::string path = folder + "/" + item.fileName;
    if (!CreateDirectoryPath(folder.c_str(), true))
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

std::vector<std::string> HStatusFileManager::ListStatusFiles(const char* folderWord, uint32_t userId, const char* pattern)
{
    std::vector<DirectoryEntry> entries;
    std::vector<std::string> names;
    if (ReadDirectoryEntries(MakeUserFolder(folderWord, userId).c_str(), pattern, entries) != 0)
        return names;
    for (DirectoryEntry& entry : entries)
        if (!entry.isDirectory)
            names.push_back(std::move(entry.name));
    std::sort(names.begin(), names.end());
    return names;
}

bool ParseStatusFileName(const char* text, HDateTime& dateTime)
{
    constexpr size_t kLength = 14;
    if (strlen(text) < kLength)
        return false;
    for (size_t i = 0; i < kLength; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    const int year = ReadTwoDigits(text) * 100 + ReadTwoDigits(text + 2);
    return dateTime.Set(year, ReadTwoDigits(text + 4), ReadTwoDigits(text + 6), ReadTwoDigits(text + 8),
                        ReadTwoDigits(text + 10), ReadTwoDigits(text + 12), 0);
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
