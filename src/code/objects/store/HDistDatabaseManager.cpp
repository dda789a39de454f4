// The numbered stores of one application (see HDistDatabaseManager.h). The
// file list is read lazily: the catalogue is opened only when the number of
// stores is first needed, and a data store only when it is looked up or
// chosen for writing.
#include "objects/store/HDistDatabaseManager.h"

#include <algorithm>

#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/MessageWait.h"
#include "TXTools/crypto/Random.h"
#include "objects/store/DatabasePath.h"

namespace {

constexpr int kLowerDatabaseMax = 101;
// The store services' mode for a store open for writing.
constexpr int kCatalogueWriteMode = 2;
// The random pause while every store is held: 200 to 499 ms.
constexpr int kShortestWait = 200;
constexpr int kLongestWait = 500;

HValue IntegerKey(int32_t number)
{
    HValue key;
    key.SetInt(number);
    return key;
}

} // namespace

int HDistDatabaseManager::ReadDatabaseMax()
{
    if (m_databaseMax == 0) {
        const int stored = GetCatalogueObject()->GetProperty("DatabaseMax")->GetInt();
        m_databaseMax = stored < 1 ? kDefaultDatabaseMax : stored;
    }
    return m_databaseMax;
}

int HDistDatabaseManager::WriteDatabaseMax(int n)
{
    const int current = ReadDatabaseMax();
    if (n == current)
        return current;
    if (n < 0 || n < current)
        HTHROW(HServerException, kLowerDatabaseMax);
    // The catalogue is read with a store open for reading, whose changes no
    // commit would keep: it is opened again for writing first.
    if (m_catalogue.GetOpenMode() == HDatabase::kReadOnly)
        m_catalogue.Close(nullptr);
    m_catalogue.openMode = kCatalogueWriteMode;
    return GetCatalogueObject()->SetProperty("DatabaseMax", IntegerKey(n));
}

bool HDistDatabaseManager::LoadFileList()
{
    if (m_files.GetCount() > 0)
        return true;
    const int count = ReadDatabaseMax();
    m_files.DeleteAll();
    m_table.clear();
    for (int key = 1; key <= count; ++key)
        AddFile(IntegerKey(key));
    BuildTable();
    return true;
}

bool HDistDatabaseManager::AddFile(const HValue& key)
{
    HDatabaseFileInfo* info = m_files.AddNew();
    info->openMode = m_fileMode;
    info->fileName = m_dataBaseName;
    info->key = key;
    return RefreshStatus(*info);
}

bool HDistDatabaseManager::RefreshStatus(HDatabaseFileInfo& info)
{
    HBasicString<> name;
    BuildPath(name, info.fileName.GetText(), m_dataFolder.GetText(), info.key);
    HBasicString<> path;
    return MakeDatabasePath(path, name.GetText(), 0, nullptr) ? info.Stat(path.GetText()) : info.Stat(nullptr);
}

void HDistDatabaseManager::BuildTable()
{
    m_table.clear();
    int index = 0;
    for (HItems<HDatabaseFileInfo>::Position position = m_files.GetHeadPosition(); position; position = position->pNext) {
        HDatabaseFileInfo* info = HItems<HDatabaseFileInfo>::ItemAt(position);
        info->index = index++;
        m_table.push_back(info);
    }
    std::sort(m_table.begin(), m_table.end(), [](const HDatabaseFileInfo* a, const HDatabaseFileInfo* b) {
        if (a->HasFile() != b->HasFile())
            return a->HasFile();
        if (a->HasFile() && a->modifiedTime != b->modifiedTime)
            return a->modifiedTime > b->modifiedTime;
        return a->index < b->index;
    });
}

HDatabaseFileInfo* HDistDatabaseManager::FindFile(const HValue& key)
{
    for (HItems<HDatabaseFileInfo>::Position position = m_files.GetHeadPosition(); position; position = position->pNext) {
        HDatabaseFileInfo* info = HItems<HDatabaseFileInfo>::ItemAt(position);
        if (info->key.Compare(key) != 0)
            continue;
        RefreshStatus(*info);
        return info;
    }
    return nullptr;
}

int HDistDatabaseManager::OpenNoted(HDatabaseFileInfo& info, bool tryOnce)
{
    const int result = OpenStore(info, m_dataFolder.GetText(), info.key, m_dataObjectName.GetText(), tryOnce);
    info.lastOpenResult = result;
    info.lastOpenTime = GetNow();
    return result;
}

int HDistDatabaseManager::OpenFile(HDatabaseFileInfo& info)
{
    return OpenNoted(info, false);
}

HDatabaseFileInfo* HDistDatabaseManager::PickCandidate()
{
    for (auto entry = m_table.rbegin(); entry != m_table.rend(); ++entry) {
        if (!(*entry)->HasFile() || (*entry)->lastOpenResult == HDatabaseFileInfo::kNotTried)
            return *entry;
    }
    return nullptr;
}

int HDistDatabaseManager::RandomBetween(int low, int high)
{
    SeedRandomOnce();
    return low + Random() % (high - low);
}

bool HDistDatabaseManager::MayRetry(int32_t start)
{
    if (m_table.empty() || GetNow() - start > m_retryBudget)
        return false;
    // Decided over the whole list, whatever the order of its stores: any
    // store still to try allows a retry, any store that answered other than
    // busy ends the search.
    HDatabaseFileInfo* oldest = nullptr;
    bool settled = false;
    for (HItems<HDatabaseFileInfo>::Position position = m_files.GetHeadPosition(); position; position = position->pNext) {
        HDatabaseFileInfo* info = HItems<HDatabaseFileInfo>::ItemAt(position);
        if (info->lastOpenTime == 0 || info->lastOpenResult == HDatabaseFileInfo::kNotTried)
            return true;
        settled = settled || info->lastOpenResult != HDatabaseFileInfo::kBusy;
        if (!oldest || info->lastOpenTime < oldest->lastOpenTime)
            oldest = info;
    }
    if (settled)
        return false;
    PumpMessagesAndWait(RandomBetween(kShortestWait, kLongestWait));
    oldest->lastOpenResult = HDatabaseFileInfo::kNotTried;
    oldest->lastOpenTime = 0;
    return true;
}

int HDistDatabaseManager::OpenAny(HDatabaseFileInfo*& out)
{
    out = nullptr;
    if (!LoadFileList())
        return kFailed;
    const int32_t start = GetNow();
    while (MayRetry(start)) {
        HDatabaseFileInfo* candidate = PickCandidate();
        if (!candidate)
            return kFailed;
        const int result = OpenNoted(*candidate, true);
        if (result != kBusy) {
            out = candidate;
            return result;
        }
        // A store that another process has just made now has a file, so it
        // is no longer picked first as one to make.
        RefreshStatus(*candidate);
    }
    return kBusy;
}

HObject* HDistDatabaseManager::Lookup(const HValue& key)
{
    if (key.GetInt() > ReadDatabaseMax() || !LoadFileList())
        return nullptr;
    HDatabaseFileInfo* info = FindFile(key);
    if (!info || !info->HasFile())
        return nullptr;
    OpenFile(*info);
    return info->GetObject(m_dataObjectName.GetText());
}

HDatabaseFileInfo* HDistDatabaseManager::FindOpenFile(const HValue& key)
{
    HDatabaseFileInfo* info = FindFile(key);
    return info && info->IsOpen() ? info : nullptr;
}

int HDistDatabaseManager::CloseFile(const HValue& key)
{
    if (key.IsEmpty())
        return 1;
    HDatabaseFileInfo* info = FindOpenFile(key);
    return info && info->Close(nullptr) ? 1 : 0;
}

int HDistDatabaseManager::CommitFile(const HValue& key)
{
    if (key.IsEmpty())
        return 1;
    HDatabaseFileInfo* info = FindOpenFile(key);
    return info && info->CommitAndReload(1) ? 1 : 0;
}

int HDistDatabaseManager::SetFileMode(const HValue& key, int mode)
{
    if (key.IsEmpty()) {
        // Kept for the stores listed later, so the catalogue need not be
        // read (nor exist) to set it.
        m_fileMode = mode;
        for (HItems<HDatabaseFileInfo>::Position position = m_files.GetHeadPosition(); position;
             position = position->pNext)
            HItems<HDatabaseFileInfo>::ItemAt(position)->openMode = mode;
        return mode;
    }
    if (!LoadFileList())
        return 0;
    HDatabaseFileInfo* info = FindFile(key);
    if (!info)
        return 0;
    info->openMode = mode;
    return mode;
}
