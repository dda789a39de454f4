// Templates of databases: the list, its elements and their cached store root
// (see HDBTemplate.h). The copies between stores live in DBTemplateCopies.cpp.
#include "QVObject/db/templates/HDBTemplate.h"

#include <cstring>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HDatabase.h"

namespace {

// Keeps the catalogue's template list in step with the store file behind each element. An element
// opens its store through a shell hook on first use and caches the root; the setters write to the
// element and to that root, and CommitInner later commits, closes and forgets it. Name checks only
// look the list up, while GetTemplates makes it when it is missing.
constexpr int kStoreNotOpened = 401;
constexpr int kBadInput = 10204;
constexpr int kNameTaken = 13920;

} // namespace

HObject* HDBTemplate::GetObject(const char* name)
{
    if (StrICmp(name, "Inner") == 0)
        return GetInner();
    if (StrICmp(name, "InnerRead") == 0)
        return GetInnerWithMode(1);
    return HTarget::GetObject(name);
}

HObject* HDBTemplate::GetInnerWithMode(int mode)
{
    if (m_inner)
        return m_inner;
    const HDBShellHooks& hooks = GetDBShellHooks();
    // A missing hook ends like a failed open, with 401. The cache then stays null, so the next
    // call tries again.
    m_inner = hooks.openDatabaseStore ? hooks.openDatabaseStore(GetID(), mode) : nullptr;
    if (!m_inner)
        HTHROW(HServerException, kStoreNotOpened);
    return m_inner;
}

void HDBTemplate::CommitInner()
{
    if (!m_inner)
        return;
    HPersist* stored = InterfaceOf<HPersist>(m_inner);
    // The cache is cleared before the commit, so a commit that throws does not leave the element
    // holding this root; the next GetInner asks the hook again.
    m_inner = nullptr;
    if (HDatabase* store = stored ? stored->GetStore() : nullptr)
        CommitDatabaseStore(store, true);
    const HDBShellHooks& hooks = GetDBShellHooks();
    if (hooks.closeDatabase)
        hooks.closeDatabase(GetID());
}

void HDBTemplate::SetName(const char* name)
{
    RequireAdministratorID();
    HBasicString<> checked(name ? name : "");
    // The element's own id is excepted, so saving a template under its present name passes.
    CheckTemplateName(checked, true, GetID());
    // The root is fetched before the first write: when the store does not open, the exception
    // leaves the element's own name unchanged.
    HObject* inner = GetInner();
    HTarget::SetProperty("Name", checked.GetText());
    inner->SetProperty("Name", checked.GetText());
}

void HDBTemplate::SetMemo(const char* memo, const char* memoHtml)
{
    RequireAdministratorID();
    // As in SetName, the store must open before either copy of the memo is touched.
    HObject* inner = GetInner();
    HTarget::SetProperty("Memo", memo ? memo : "");
    inner->SetProperty("Memo", memo ? memo : "");
    if (memoHtml && *memoHtml)
        inner->SetProperty("MemoHtml", memoHtml);
    else
        inner->RemoveProperty("MemoHtml");
}

HDBTemplate* HDBTemplates::GetTemplate(uint32_t id)
{
    HObject* member = id ? GetByID(id) : nullptr;
    auto* stored = InterfaceOf<HPersist>(member);
    // The stored class name is compared before the cast, so a member of another class gives null,
    // as does id 0 or an unknown id.
    if (!stored || StrICmp(stored->ClassName(), HDBTemplate::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBTemplate*>(member);
}

void HDBTemplates::RemoveTemplate(uint32_t id)
{
    RequireAdministratorID();
    HDBTemplate* element = GetTemplate(id);
    if (!element)
        HTHROW(HServerException, 501);
    // The root is forgotten without a commit, since its store is to go, and the store is closed
    // before the entry and the file are given up.
    element->ResetInner();
    const HDBShellHooks& hooks = GetDBShellHooks();
    if (hooks.closeDatabase)
        hooks.closeDatabase(id);
    RemoveByID(id);
    HBasicString<> path;
    // The path is only queued here. Deleting the file at once could leave an entry without its
    // store if the list's change were not committed.
    GetPendingDatabaseRemovals().storeFiles.push_back(GetDatabaseFilePath(path, id));
}

HDBTemplate* HDBTemplates::NewTemplate()
{
    auto* element = dynamic_cast<HDBTemplate*>(CreateObjectByClassName(HDBTemplate::kClassName, this));
    if (!element || !Add(element))
        HTHROW(HServerException, 502);
    return element;
}

HDBTemplates* GetTemplates()
{
    auto* list = dynamic_cast<HDBTemplates*>(
        GetChildObject(GetDBRoot(), "Templates", IFACE_COLLECTION, HDBTemplates::kClassName));
    if (!list)
        HTHROW(HServerException, 501);
    return list;
}

HDBTemplates* FindTemplates()
{
    // Nothing is created on this path, so a mere name check does not add a list to the catalogue.
    HObject* db = FindDBRoot();
    HObject* list = db ? db->GetObject("Templates") : nullptr;
    auto* stored = InterfaceOf<HPersist>(list);
    if (!stored || StrICmp(stored->ClassName(), HDBTemplates::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBTemplates*>(list);
}

bool CheckTemplateName(HBasicString<>& name, bool throwErrors, uint32_t exceptID)
{
    const char* text = name.GetText() ? name.GetText() : "";
    int code = 0;
    // Without a list no name can be taken, and only the UTF-8 check applies.
    if (!IsWellFormedUTF8(text, static_cast<int32_t>(std::strlen(text))))
        code = kBadInput;
    else if (HDBTemplates* list = FindTemplates()) {
        try {
            // A clash arrives as a thrown int. It is turned into a code here so that both kinds of
            // refusal are handled together below.
            CheckUniqueChildName(list, text, kNameTaken, exceptID);
        } catch (int) {
            code = kNameTaken;
        }
    }
    if (code == 0)
        return true;
    if (throwErrors) {
        if (code == kBadInput)
            HTHROW(HServerException, kBadInput);
        HTHROW(HQVException, kNameTaken);
    }
    name = "";
    return false;
}
