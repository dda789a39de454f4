// The report rights checks (see ReportAccess.h).
#include "QVObject/report/ReportAccess.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/HException.h"
#include "objects/HGeneralSystem.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kNotManager = 16701;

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
