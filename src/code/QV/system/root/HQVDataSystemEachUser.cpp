// Work run as each user in turn (see HQVDataSystemLayer.h). The personal
// store follows the logged-in user only when it is opened, so it is closed
// between users: one user's work can never reach another user's store.
#include <vector>

#include "QV/system/root/HQVDataSystemLayer.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

namespace {

std::vector<HObject*> Members(HObject* collection)
{
    std::vector<HObject*> members;
    auto* list = InterfaceOf<HCollection>(collection);
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
        if (HObject* member = it->GetNext())
            members.push_back(member);
    return members;
}

} // namespace

void HQVDataSystemLayer::ForEachUserLoggedIn(const std::function<void(HObject* user)>& work)
{
    HSQLiteDatabase& personal = m_stores[kPersonal].store;
    const auto writing = [&] { return personal.IsOpen() && personal.GetOpenMode() != HDatabase::kReadOnly; };
    const auto commitAndClose = [&] { CommitAndCloseStore(personal); };
    commitAndClose();
    for (HObject* user : Members(GetUsers())) {
        SetLoginUser(user);
        try {
            work(user);
            commitAndClose();
        } catch (...) {
            if (writing())
                personal.Reopen();
            personal.Close(nullptr);
            SetLoginUser(nullptr);
            throw;
        }
    }
    SetLoginUser(nullptr);
}
