// Size totals of the cabinet (see HCabinetLogic.h). A folder's own size is
// the bytes of the files directly in it with their kept older versions,
// stored as two 32-bit halves and mirrored, capped, in "TotalSize"; the
// trash total lies on the root folder. Every change adds or subtracts the
// amount it moves, and a subtraction never takes a total below zero: a total
// that had drifted reads 0 rather than wrapping to an enormous size. A folder
// stored with only "TotalSize" is split at its first change; one whose
// "TotalSize" stands at the cap says only "at least 2 GiB", so it is counted
// from its files when it is next read.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "TXTools/process/HException.h"

namespace {

constexpr uint32_t kTotalSizeCap = 2147483647;
constexpr uint64_t kGigabyte = 1073741824;
constexpr uint64_t kMegabyte = 1048576;

uint64_t Join(uint32_t low, uint32_t high)
{
    return (static_cast<uint64_t>(high) << 32) | low;
}

uint64_t ReadSplit(HObject* object, const char* low, const char* high)
{
    return Join(object->GetProperty(low)->GetDWord(), object->GetProperty(high)->GetDWord());
}

void WriteSplit(HObject* object, const char* low, const char* high, uint64_t size)
{
    object->SetProperty(low, static_cast<uint32_t>(size));
    object->SetProperty(high, static_cast<uint32_t>(size >> 32));
}

uint32_t CappedTotal(uint64_t size)
{
    return static_cast<uint32_t>(std::min<uint64_t>(size, kTotalSizeCap));
}

uint64_t Moved(uint64_t total, uint64_t amount, bool subtract)
{
    if (!subtract)
        return total + amount;
    return amount > total ? 0 : total - amount;
}

bool IsRootFolder(HSharedFolder* folder)
{
    return folder == HCabinetLogic::GetRootFolder();
}

bool HoldsOnlyCappedTotal(HSharedFolder* folder)
{
    return !HCabinetLogic::IsTotalSizeNormalized(folder) && folder->GetProperty("TotalSize")->GetDWord() >= kTotalSizeCap;
}

// The user's keyed folder of the hidden "Personal" folder changed: the
// personal folders learn that their attachments changed.
void TouchPersonalFolders(HSharedFolder* folder)
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system->GetLoginUser();
    if (!user || folder != HCabinetLogic::FindHiddenFolder("Personal", user->GetID()))
        return;
    GetMyFolderObject()->SetProperty("FTime", HValue().SetTimeStamp(system->GetRequestTime()));
}

HCollection* FolderFileList(HSharedFolder* folder)
{
    return InterfaceOf<HCollection>(folder->GetRelation("Files", RELATION_LIST, nullptr));
}

// The folders of the walk below the folder (at most 50 levels), by id.
std::vector<uint32_t> SubtreeIDs(HSharedFolder* folder)
{
    std::vector<uint32_t> ids;
    for (HIterator* it = folder->GetIterator(); it && it->HasNext();) {
        if (HObject* each = it->GetNext())
            ids.push_back(each->GetID());
    }
    return ids;
}

template <class Visit>
void ForEachGroupFolder(Visit visit)
{
    HObject* relation = HCabinetLogic::GetRoot()->GetRelation("Groups", RELATION_MAP, nullptr);
    auto* groups = InterfaceOf<HMap>(relation);
    if (!groups)
        return;
    relation->SetProperty("CanIterate", HValue().SetInt(1));
    std::vector<HSharedFolder*> folders;
    for (HIterator* it = groups->Iterate(); it && it->HasNext();) {
        if (auto* folder = dynamic_cast<HSharedFolder*>(it->GetNext()))
            folders.push_back(folder);
    }
    for (HSharedFolder* folder : folders)
        visit(folder);
}

}  // namespace

uint64_t HCabinetLogic::GetFileTotalSize(HObject* file)
{
    uint64_t total = file->GetProperty("Size")->GetDWord();
    auto* logs = InterfaceOf<HCollection>(file->GetObject("Logs"));
    for (HIterator* it = logs ? logs->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* entry = it->GetNext();
        if (entry && entry->GetProperty("Back")->GetInt() == 1)
            total += entry->GetProperty("Size")->GetDWord();
    }
    return total;
}

uint64_t HCabinetLogic::CountTrashSize()
{
    uint64_t total = 0;
    auto* trash = InterfaceOf<HCollection>(GetRoot()->GetRelation("Trush", RELATION_LIST, nullptr));
    for (HIterator* it = trash ? trash->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* file = it->GetNext())
            total += GetFileTotalSize(file);
    }
    return total;
}

bool HCabinetLogic::IsTotalSizeNormalized(HSharedFolder* folder)
{
    return !folder->GetProperty("_FileSizeLowPart")->IsEmpty() && !folder->GetProperty("_FileSizeHighPart")->IsEmpty();
}

uint64_t HCabinetLogic::GetFolderOwnSize(HSharedFolder* folder)
{
    if (HoldsOnlyCappedTotal(folder))
        RecomputeFolderSize(folder);
    if (!IsTotalSizeNormalized(folder))
        return folder->GetProperty("TotalSize")->GetDWord();
    return ReadSplit(folder, "_FileSizeLowPart", "_FileSizeHighPart");
}

void HCabinetLogic::SetFolderOwnSize(HSharedFolder* folder, uint64_t size)
{
    WriteSplit(folder, "_FileSizeLowPart", "_FileSizeHighPart", size);
    folder->SetProperty("TotalSize", CappedTotal(size));
}

uint64_t HCabinetLogic::GetTrashSize()
{
    HSharedFolder* root = GetRootFolder();
    // A store without the total yet counts the trash: taking it as 0 would
    // lose what the trash holds at the first removal from it.
    if (root->GetProperty("_TrushFileSizeLowPart")->IsEmpty())
        return CountTrashSize();
    return ReadSplit(root, "_TrushFileSizeLowPart", "_TrushFileSizeHighPart");
}

void HCabinetLogic::SetTrashSize(uint64_t size)
{
    WriteSplit(GetRootFolder(), "_TrushFileSizeLowPart", "_TrushFileSizeHighPart", size);
}

void HCabinetLogic::AddFolderSize(HSharedFolder* folder, uint64_t amount, bool subtract)
{
    // Callers move the file before or after this call, so counting a capped
    // total here could count the change twice; the next read counts it.
    if (!HoldsOnlyCappedTotal(folder))
        SetFolderOwnSize(folder, Moved(GetFolderOwnSize(folder), amount, subtract));
    TouchPersonalFolders(folder);
}

void HCabinetLogic::AddTrashSize(uint64_t amount, bool subtract)
{
    SetTrashSize(Moved(GetTrashSize(), amount, subtract));
}

uint64_t HCabinetLogic::GetFolderTotalSize(HSharedFolder* folder)
{
    uint64_t total = GetFolderOwnSize(folder);
    for (uint32_t id : SubtreeIDs(folder))
        total += GetFolderOwnSize(GetFolder(id));
    if (IsRootFolder(folder)) {
        ForEachGroupFolder([&](HSharedFolder* group) { total += GetFolderTotalSize(group); });
        total += GetTrashSize();
    }
    return total;
}

HBasicString<> HCabinetLogic::FormatSize(uint64_t size)
{
    char text[64];
    if (size >= kGigabyte)
        std::snprintf(text, sizeof text, "%.2fGB", static_cast<double>(size) / kGigabyte);
    else
        std::snprintf(text, sizeof text, "%lluMB", static_cast<unsigned long long>((size + kMegabyte - 1) / kMegabyte));
    return HBasicString<>(text);
}

HBasicString<> HCabinetLogic::GetFormattedFolderSize(uint32_t folderID, bool recursive)
{
    HSharedFolder* folder = GetFolder(folderID);
    return FormatSize(recursive ? GetFolderTotalSize(folder) : GetFolderOwnSize(folder));
}

HBasicString<> HCabinetLogic::GetFormattedTrashSize()
{
    return FormatSize(GetTrashSize());
}

void HCabinetLogic::RecomputeFolderSize(HSharedFolder* folder)
{
    uint64_t total = 0;
    HCollection* files = FolderFileList(folder);
    for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* file = it->GetNext())
            total += GetFileTotalSize(file);
    }
    SetFolderOwnSize(folder, total);
}

void HCabinetLogic::RecomputeSubtreeSizes(HSharedFolder* folder)
{
    const uint32_t folderID = folder->GetID();
    for (uint32_t id : SubtreeIDs(folder))
        RecomputeFolderSize(GetFolder(id));
    RecomputeFolderSize(GetFolderFromSet(GetFoldersSet(), folderID));
}

void HCabinetLogic::NormalizeTotalSizeAll()
{
    RecomputeSubtreeSizes(GetRootFolder());
    ForEachGroupFolder([](HSharedFolder* group) { RecomputeSubtreeSizes(group); });
    SetTrashSize(CountTrashSize());
    HDatabase* store = InterfaceOf<HPersist>(GetRoot())->GetStore();
    if (!store || !store->Commit(0))
        HTHROW(HServerException, 403);
}
