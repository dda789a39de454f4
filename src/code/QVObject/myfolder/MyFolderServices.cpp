// The default neighbour services of the personal folders (see
// MyFolderServices.h): no message, no file, no open store.
#include "QVObject/myfolder/MyFolderServices.h"

namespace {

HMyFolderServices* g_services = nullptr;

}  // namespace

HObject* HMyFolderServices::FindMessage(uint32_t, uint32_t) { return nullptr; }
void HMyFolderServices::ConfirmMessage(int, uint32_t, uint32_t, int32_t, uint32_t, uint32_t) {}
void HMyFolderServices::MarkMessageDeleted(HObject*, int32_t, bool, bool) {}
bool HMyFolderServices::IsRemovedByAll(HObject*) { return false; }
bool HMyFolderServices::IsOutReceiver(HObject*) { return false; }
void HMyFolderServices::DeleteMessage(int, HObject*) {}
bool HMyFolderServices::GetReceiverNames(HObject*, std::vector<std::string>&) { return false; }
bool HMyFolderServices::IsFileRemoved(uint32_t) { return false; }
bool HMyFolderServices::IsFileInHiddenFolder(uint32_t) { return false; }
int64_t HMyFolderServices::GetFileSize(uint32_t) { return 0; }
void HMyFolderServices::RemoveFile(uint32_t) {}
bool HMyFolderServices::PrepareHiddenFolder(uint32_t) { return false; }
int64_t HMyFolderServices::GetHiddenFolderFileSizeLimit(uint32_t) { return 0; }
uint32_t HMyFolderServices::AddFileFromStoredFile(uint32_t, const char*, const char*, const char*) { return 0; }
bool HMyFolderServices::IsAdministrator() { return false; }
bool HMyFolderServices::AreRemovalStoresOpen() { return false; }
void HMyFolderServices::CommitRemovalPortion() {}

HMyFolderServices& GetMyFolderServices()
{
    static HMyFolderServices fallback;
    return g_services ? *g_services : fallback;
}

void SetMyFolderServices(HMyFolderServices* services)
{
    g_services = services;
}
