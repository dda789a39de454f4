// Deleting and clearing out requests (see WorkFlowDelete.h). Removing a
// request from the collection deletes it, and deleting an object unlinks
// every relation it has, so its box entries, its place in its form's
// "Works" and its change entries go with it. The clearing collects ids
// first and deletes afterwards, because the commits on the way reload
// every object.
#include "QVObject/workflow/WorkFlowDelete.h"

#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowFiles.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotCommitted = 101;
constexpr int kNotFound = 501;
constexpr int kMissingValue = 10204;
constexpr int kNotAllowed = 16308;
constexpr int kNoForm = 16329;

constexpr int32_t kExamineLimit = 10000;
constexpr int32_t kCommitEvery = 100;
constexpr int32_t kCollectSeconds = 10;
constexpr int32_t kRunSeconds = 60;

struct Deadlines {
    int32_t collect = 0;
    int32_t run = 0;
    bool fixed = false;
};

Deadlines& StoredDeadlines()
{
    static Deadlines deadlines;
    return deadlines;
}

// Fixed by the first call in the process; later calls keep them.
const Deadlines& FixDeadlines()
{
    Deadlines& deadlines = StoredDeadlines();
    if (!deadlines.fixed) {
        const int32_t now = GetNow();
        deadlines = {now + kCollectSeconds, now + kRunSeconds, true};
    }
    return deadlines;
}

bool Passed(int32_t deadline)
{
    return GetNow() > deadline;
}

HObject* FormOf(HObject* work)
{
    auto* target = InterfaceOf<HTarget>(work);
    return target ? target->GetRelation("Form", RELATION_LIST_LINK, nullptr) : nullptr;
}

// The form's requests ("Works"), or null when it has none yet.
HObject* WorksOf(HObject* form)
{
    auto* target = InterfaceOf<HTarget>(form);
    return target ? target->GetRelation("Works", RELATION_LIST, nullptr) : nullptr;
}

bool IsDeletedAndUnused(HObject* form)
{
    if (form->GetProperty("Deleted")->GetInt() == 0)
        return false;
    auto* works = InterfaceOf<HCollection>(WorksOf(form));
    return !works || works->IsEmpty();
}

void DropIfDeletedAndUnused(HObject* form)
{
    if (form && IsDeletedAndUnused(form))
        InterfaceOf<HCollection>(FindForms())->RemoveByID(form->GetID());
}

// Every form marked deleted without requests (formID < 0), or that form.
void DropDeletedForms(int32_t formID)
{
    if (formID > 0) {
        DropIfDeletedAndUnused(FindForm(static_cast<uint32_t>(formID)));
        return;
    }
    auto* forms = InterfaceOf<HCollection>(FindForms());
    if (!forms)
        return;
    std::vector<uint32_t> unused;
    for (HIterator* each = forms->GetIterator(); each->HasNext();)
        if (HObject* form = each->GetNext(); form && IsDeletedAndUnused(form))
            unused.push_back(form->GetID());
    for (uint32_t id : unused)
        forms->RemoveByID(id);
}

// The form of a positive id (501 when absent), null for every form; the
// caller's right to clear it out.
HObject* RequireClearing(int32_t formID, const HDate& date)
{
    RequireWorkFlowLogin();
    if (formID == 0)
        HTHROW(HWorkFlowException, kNoForm);
    if (!date.IsValid())
        HTHROW(HServerException, kMissingValue);
    HObject* form = nullptr;
    if (formID > 0 && !(form = FindForm(static_cast<uint32_t>(formID))))
        HTHROW(HServerException, kNotFound);
    if (!GetGeneralSystem()->IsAdmin()) {
        if (!form)
            HTHROW(HWorkFlowException, kNotAllowed);
        RequireFormManager(form);
    }
    RequireWorkFlowFormPost();
    return form;
}

// Walks the set oldest first, and gives it back its own order afterwards
// for whatever else the request lists.
class AscendingWalk {
public:
    explicit AscendingWalk(HObject* source) : m_set(dynamic_cast<HTreeSet*>(source))
    {
        if (m_set) {
            m_reverse = m_set->IsReverse();
            m_set->SetReverse(0);
        }
    }
    ~AscendingWalk()
    {
        if (m_set)
            m_set->SetReverse(m_reverse);
    }
    AscendingWalk(const AscendingWalk&) = delete;
    AscendingWalk& operator=(const AscendingWalk&) = delete;

private:
    HTreeSet* m_set;
    int m_reverse = 0;
};

// The ids to delete in ascending id order: every sent request up to the
// first dated on or after the date. more is set when the count or the
// collecting deadline stopped the walk first.
std::vector<uint32_t> CollectOldWorks(HObject* source, const HDate& date, int32_t deadline, int32_t& more)
{
    const AscendingWalk ascending(source);
    std::vector<uint32_t> ids;
    int32_t examined = 0;
    auto* works = InterfaceOf<HCollection>(source);
    for (HIterator* each = works->GetIterator(); each->HasNext();) {
        HObject* work = each->GetNext();
        if (!work || work->GetProperty("Status")->IsEmpty())
            continue;
        if (++examined == kExamineLimit || Passed(deadline)) {
            more = 1;
            break;
        }
        const HDateTime* stamp = work->GetProperty("TimeStamp")->GetDateTime();
        if (stamp->IsValid() && stamp->date.Compare(date) >= 0)
            break;
        ids.push_back(work->GetID());
    }
    return ids;
}

// Deletes the requests in order, committing every hundred; more is set
// when the run deadline stopped it first.
void DeleteCollected(const std::vector<uint32_t>& ids, int32_t deadline, int32_t& more)
{
    HDatabase* store = GetRoot()->GetStore();
    int32_t deleted = 0;
    for (uint32_t id : ids) {
        WorkDelete(id, false, false, false);
        if (Passed(deadline)) {
            more = 1;
            return;
        }
        if (++deleted % kCommitEvery == 0 && store->HasChanges() && !store->CommitAndReload(0))
            HTHROW(HServerException, kNotCommitted);
    }
}

} // namespace

void WorkDelete(uint32_t requestID, bool dropDeletedForm, bool needLogin, bool needManager)
{
    if (needLogin)
        RequireWorkFlowLogin();
    if (needManager) {
        RequireWorkFlowManager();
        RequireWorkFlowFormPost();
    }
    auto* set = InterfaceOf<HCollection>(FindCollection());
    HObject* work = set ? set->GetByID(requestID) : nullptr;
    if (!work)
        return;
    HObject* form = FormOf(work);
    if (needManager) {
        RequireFormManager(form);
        // Another user's request is the named managers' and the
        // administrator's, also in the open mode.
        if (work->GetProperty("UID")->GetDWord() != LoginUserID() && !IsRequestManager(work))
            HTHROW(HWorkFlowException, kNotAllowed);
    }
    const uint32_t formID = form ? form->GetID() : 0;
    RemoveAllFiles(work);
    set->RemoveByID(requestID);
    if (dropDeletedForm && formID != 0)
        DropIfDeletedAndUnused(FindForm(formID));
}

int DeleteOldWorks(int32_t formID, const HDate& date, int32_t& more)
{
    more = 0;
    HObject* form = RequireClearing(formID, date);
    const Deadlines& deadlines = FixDeadlines();
    HObject* source = form ? WorksOf(form) : FindCollection();
    if (!source && !form)
        return 1;
    std::vector<uint32_t> ids;
    if (source)
        ids = CollectOldWorks(source, date, deadlines.collect, more);
    DeleteCollected(ids, deadlines.run, more);
    DropDeletedForms(formID);
    return 1;
}

void ResetDeleteOldWorksDeadlines()
{
    StoredDeadlines() = {};
}
