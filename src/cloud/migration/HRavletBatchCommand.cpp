// Mail deletion. A batch's element ids are gathered first and removed after,
// so the map is never changed under its own iteration; after each flush the
// store's objects are reloaded, and the mail objects are fetched anew.
#include "cloud/migration/HRavletBatchCommand.h"

#include <string>
#include <vector>

#include "QV/batch/StoreThenFiles.h"
#include "QV/server/HResourceNode.h"
#include "QV/server/HServerFileActions.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HDatabase.h"

namespace {

HValue Integer(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

// The user's element map, fetched from the root; null when a link is missing.
HMyFolderMap* FetchElements(HSystem& system, bool& present)
{
    HObject* personal = system.GetObject("Personal");
    HObject* mail = personal ? personal->GetObject("Mail") : nullptr;
    HObject* elements = mail ? mail->GetObject("Elements") : nullptr;
    present = elements != nullptr;
    return dynamic_cast<HMyFolderMap*>(elements);
}

void OpenForIteration(HMyFolderMap* map)
{
    map->SetProperty("CanIterate", Integer(1));
    map->SetProperty("Reverse", Integer(0));
}

// Ends a walk of the map before its entries are removed: the map's key
// lookups, which a removal makes, go through the same walk state.
void EndIteration(HMyFolderMap* map, HIterator* it)
{
    map->SetProperty("CanIterate", Integer(0));
    if (it)
        it->HasNext();
}

std::string Substitute(const char* format, long position, long total, long userID)
{
    const long numbers[] = {position, total, userID};
    size_t used = 0;
    std::string out;
    for (const char* at = format; *at; ++at) {
        if (at[0] == '%' && at[1] == '%') {
            out += '%';
            ++at;
        } else if (at[0] == '%' && (at[1] == 'd' || (at[1] == 'l' && at[2] == 'd')) && used < 3) {
            out += std::to_string(numbers[used++]);
            at += at[1] == 'l' ? 2 : 1;
        } else {
            out += *at;
        }
    }
    return out;
}

} // namespace

bool HRavletBatchCommand::Execute(HCGIArgs&)
{
    HBasicString<> resources;
    resources.Format("%stx5/res", GetInstallationFolder().GetText());
    SetResourceFolders(resources.GetText(), nullptr);
    return DeleteMails();
}

void HRavletBatchCommand::PrintMessage(const char* key, long position, long total, long userID)
{
    static HResourceNode* const node = GetResourceNode("%s", "ravlet");
    const char* format = node ? node->GetText(key, false) : "";
    if (!format || !*format)
        return;
    HBasicString<> text(Substitute(format, position, total, userID).c_str());
    m_log.WriteConsole(text);
}

bool HRavletBatchCommand::DeleteMails()
{
    auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance());
    unsigned long uid = 0, lastUser = 0, lastElement = 0;
    std::vector<uint32_t> batch;
    try {
        HCollection* users = system ? InterfaceOf<HCollection>(system->GetUsers()) : nullptr;
        if (!users)
            HTHROW(HServerException, 501);
        system->OpenForWriting("Personal");
        std::vector<HObject*> members;
        for (HIterator* it = users->GetIterator(); it && it->HasNext();)
            members.push_back(it->GetNext());
        const long total = static_cast<long>(members.size());
        long position = 0;
        for (HObject* user : members) {
            ++position;
            if (IsStopRequested()) {
                LogMessage("Stop ravlet %lu/%lu", lastUser, lastElement);
                return false;
            }
            uid = user->GetID();
            HBasicString<> path;
            if (!MakeDatabasePath(path, "personal", static_cast<uint32_t>(uid), "odbx") || !FileExists(path.GetText())) {
                LogMessage("Not found user database, skip %lu", uid);
                lastUser = uid;
                continue;
            }
            system->SetActingUser(user);
            const auto endUser = [&] { system->SetActingUser(nullptr); };
            if (!system->GetObject("Personal")) {
                LogError(0, "Failed to load database %lu", uid);
                endUser();
                return false;
            }
            HDatabase* store = system->GetStore("Personal");
            // The mails' files go only once the store's transaction ended.
            const auto commit = [&] { return CommitStoreThenRunFileActions(store, system->GetFileActions()); };
            bool present = false;
            HMyFolderMap* map = FetchElements(*system, present);
            if (!present) {
                commit();
                endUser();
                lastUser = uid;
                continue;
            }
            LogMessage("Start  UID = %lu", uid);
            PrintMessage("RemovingMails", position, total, static_cast<long>(uid));
            if (!map) {
                LogError(0, "Invalid elements class %lu", uid);
                endUser();
                return false;
            }
            long removed = 0;
            const auto removeBatch = [&] {
                for (const uint32_t id : batch) {
                    HMyFolderMap* current = FetchElements(*system, present);
                    if (!current || !DeleteMailElement(current, id)) {
                        LogError(0, "Failed to remove element %lu", static_cast<unsigned long>(id));
                        return false;
                    }
                }
                batch.clear();
                return true;
            };
            OpenForIteration(map);
            HIterator* it = map->Iterate();
            for (;;) {
                if (!it || !it->HasNext()) {
                    EndIteration(map, it);
                    if (!removeBatch()) {
                        endUser();
                        return false;
                    }
                    if (!commit()) {
                        LogError(0, "Failed to commit database %lu", uid);
                        endUser();
                        return false;
                    }
                    LogMessage("Finish UID = %lu, removed %ld mails", uid, removed);
                    endUser();
                    lastUser = uid;
                    break;
                }
                if (static_cast<int>(batch.size()) >= kBatchSize) {
                    EndIteration(map, it);
                    if (!removeBatch()) {
                        endUser();
                        return false;
                    }
                    // The flush: committed and closed, so the next batch
                    // starts from the store's objects as written.
                    if (!commit()) {
                        LogError(0, "Failed to flush data %lu", uid);
                        endUser();
                        return false;
                    }
                    if (IsStopRequested()) {
                        LogMessage("Stop ravlet %lu/%lu", uid, lastElement);
                        endUser();
                        return false;
                    }
                    store = system->GetObject("Personal") ? system->GetStore("Personal") : nullptr;
                    map = store ? FetchElements(*system, present) : nullptr;
                    if (!map) {
                        LogError(0, "Failed to reopen database %lu", uid);
                        endUser();
                        return false;
                    }
                    OpenForIteration(map);
                    it = map->Iterate();
                    continue;
                }
                HObject* element = it->GetNext();
                if (!element) {
                    LogError(0, "Failed to load element (%lu)", lastElement);
                    endUser();
                    return false;
                }
                batch.push_back(element->GetID());
                lastElement = element->GetID();
                ++removed;
            }
        }
        return true;
    } catch (const HException& e) {
        LogException(e, "Failed to delete mails %lu", uid);
    } catch (int value) {
        LogError(0, "Failed to delete mails %lu, Exception occurred (%d)", uid, value);
    } catch (const char* text) {
        LogError(0, "Failed to delete mails %lu, Exception occurred (%s)", uid, text ? text : "");
    } catch (...) {
        LogError(1, "Failed to delete mails %lu, Unknown exception occurred", uid);
    }
    if (system)
        system->SetActingUser(nullptr);
    batch.clear();
    return false;
}
