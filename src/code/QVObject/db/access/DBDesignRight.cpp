// The design right of a database (see DBDesignRight.h).
#include "QVObject/db/access/DBDesignRight.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Decides whether the acting user may change a database's design, and answers by returning or
// throwing. Command-line jobs pass first, then system administrators, then users the database's
// own edit right admits. RequireDesignRightOf finds the database from an object and hands over to
// RequireDesignRight.
constexpr int kNotEditable = 13776;

bool IsLoginUsersGraphDraft(HObject* object)
{
    if (LoginUserID() == 0)
        return false;
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* draft = personal ? personal->GetObject("Draft") : nullptr;
    HObject* db = draft ? draft->GetObject("DB") : nullptr;
    // The very same object is required, not just one of that name, so another user's draft does
    // not pass.
    return db && object && db->GetObject("DBGraph") == object;
}

} // namespace

void RequireDesignRight(uint32_t did)
{
    if (IsCommandLineJob())
        return;
    RequireLoginUser();
    if (GetGeneralSystem()->IsAdmin())
        return;
    if (!IsEditAllowedByDID(did, nullptr))
        throw kNotEditable;
}

void RequireDesignRightOf(HObject* object)
{
    if (IsCommandLineJob())
        return;
    const uint32_t did = GetDatabaseIDOf(object);
    if (did == 0 && IsLoginUsersGraphDraft(object))
        return;
    // Id 0 means the object lies in no database, so there is no edit right to ask and the
    // administrator is required.
    if (did == 0)
        RequireAdministratorID();
    else
        RequireDesignRight(did);
}
