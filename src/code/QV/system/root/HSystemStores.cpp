// Stores closed or copied into memory for the rest of a request (see
// HSystemLogic.h). The store layer owns the stores; this is the pages'
// way of asking it.
#include <cerrno>

#include <sys/stat.h>

#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/server/HServer.h"
#include "QV/system/settings/HSystemLogic.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kUnusable = 101;
constexpr off_t kLargestMainStoreInMemory = 10 * 1024 * 1024;

HQVDataSystemLayer* DataSystem()
{
    return dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance());
}

// A file that cannot be examined, or a folder, is no file to copy; one
// gone meanwhile is copied from the open store.
bool IsSmallEnoughToCopy(const char* path)
{
    struct stat facts {};
    if (stat(path, &facts) != 0)
        return errno == ENOENT;
    return !S_ISDIR(facts.st_mode) && facts.st_size <= kLargestMainStoreInMemory;
}

// In a POST the stores written share one transaction: closing one would
// commit the others' rows before the request has succeeded, and drop its
// own since the last commit. The root's "CloseDatabase" keeps the same rule.
bool IsPostRequest()
{
    auto* server = dynamic_cast<HServer*>(GetServer());
    return server && server->GetRequestMethod() == HServer::kPost;
}

} // namespace

int HSystemLogic::CloseStore(const char* name, uint32_t dbid)
{
    HQVDataSystemLayer* system = DataSystem();
    if (!system || !name || !*name || IsPostRequest())
        return 0;
    if (StrICmp(name, "Library") == 0 && dbid != 0)
        return system->CloseDatabase(dbid);
    if (StrICmp(name, "Message") == 0)
        system->GetMessageManager().CommitAll();
    HDatabase* store = system->GetStore(name);
    if (!store)
        return 0;
    if (store == &system->GetMainStore().store)
        system->CloseMainStoreForRequest();
    else
        store->Close(nullptr);
    return 1;
}

void HSystemLogic::ReopenMainStoreInMemory()
{
    HQVDataSystemLayer* system = DataSystem();
    if (!system || !GetGeneralServer()->IsCloudMode())
        return;
    HSQLiteDatabase& main = system->GetMainStore().store;
    if (!main.IsOpen() || main.GetOpenMode() != HDatabase::kReadOnly || !system->GetLoginUser())
        HTHROW(HServerException, kUnusable);
    if (IsSmallEnoughToCopy(main.GetFileName().GetText()))
        system->CopyMainStoreToMemory();
}
