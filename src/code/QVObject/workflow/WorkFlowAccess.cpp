// The workflow's access checks (see WorkFlowAccess.h).
#include "QVObject/workflow/WorkFlowAccess.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNotAllowed = 16308;

void Refuse()
{
    HTHROW(HWorkFlowException, kNotAllowed);
}

// The logged-in administrator, or a workflow manager for whom the further
// test holds.
void RequireManagerWith(bool (*test)(HObject*), HObject* object)
{
    RequireWorkFlowLogin();
    if (GetGeneralSystem()->IsAdmin())
        return;
    if (!IsManager() || (object && !test(object)))
        Refuse();
}

} // namespace

uint32_t RequireWorkFlowLogin()
{
    return RequireLoginUserID();
}

void RequireRequestReadable(HObject* work)
{
    RequireWorkFlowLogin();
    if (!IsRequestReadable(work))
        HTHROW(HServerException, kNotFound);
}

void RequireApplicant(HObject* work)
{
    const uint32_t userID = RequireWorkFlowLogin();
    if (!work || work->GetProperty("UID")->GetDWord() != userID)
        Refuse();
}

void RequireWorkFlowManager()
{
    RequireManagerWith(nullptr, nullptr);
}

void RequireFormManager(HObject* form)
{
    RequireManagerWith(ManagesForm, form);
}

void RequireFolderManager(HObject* folder)
{
    RequireManagerWith(ManagesFolder, folder);
}

void RequireWorkFlowFormPost()
{
    RequireFormPost();
}
