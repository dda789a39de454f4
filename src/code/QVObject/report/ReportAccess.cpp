// The report rights checks (see ReportAccess.h).
#include "QVObject/report/ReportAccess.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Guards that return quietly when the acting user may go on and throw otherwise. The stricter ones
// build on the login check, so a guest is turned away before any right is tested. Where a posted
// form is needed too, it is tested last, after the rights.
constexpr int kNotManager = 16701;
constexpr int kNotReadable = 16702;
constexpr int kNotWriter = 10103;

}  // namespace

uint32_t RequireReportLogin()
{
    return RequireLoginUserID();
}

void RequireReportManager()
{
    RequireReportLogin();
    if (!GetGeneralSystem()->IsAdmin() && !IsCurrentUserManager())
        HTHROW(HQVException, kNotManager);
}

void RequireReportManagerPost()
{
    RequireReportManager();
    RequireFormPost();
}

void RequireReportReadable(HReport* report)
{
    RequireReportLogin();
    // A missing report and an unreadable one give the same code, so the answer does not tell them
    // apart.
    if (!report || report->GetProperty("Readable")->IsEmpty())
        HTHROW(HQVException, kNotReadable);
}

void RequireReportWriter(HReport* report)
{
    const uint32_t user = RequireReportLogin();
    if (GetGeneralSystem()->IsAdmin())
        return;
    if (!report || report->GetProperty("UID")->GetDWord() != user)
        HTHROW(HServerException, kNotWriter);
}

void RequireReportAdmin()
{
    RequireAdministratorID();
    RequireFormPost();
}
