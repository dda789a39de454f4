/*
 * Replaces the access settings of several targets of one database from a single request. The
 * design right is checked first, then each text of the parameter picks a setting, which is made if
 * missing and filled from the request. The database's change time is stamped once, after the last
 * target.
 */
#include "QV/dbcommand/DBCommandAccess.h"

#include <cstdlib>
#include <string>

#include "QV/command/HCommandBase.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

void SetAccessOfRequestTargets(const char* parameter, const char* allChild, HObject* (*findList)(HObject* inner))
{
    // Checked before a missing setting is made for it.
    RequireDesignRight(RequestParameterID("DID"));
    HObject* inner = GetDatabaseInner(RequestParameterID("DID"), 0);
    for (const std::string& target : RequestParameterTexts(parameter)) {
        HDBBaseAccess* setting = nullptr;
        if (StrICmp(target.c_str(), "all") == 0) {
            setting = GetOrCreateAccessChild(GetOrCreateAllAccess(inner), allChild);
        } else {
            HCollection* list = InterfaceOf<HCollection>(findList(inner));
            const auto id = static_cast<uint32_t>(std::strtoul(target.c_str(), nullptr, 10));
            HObject* member = list ? list->GetByID(id) : nullptr;
            // A database without the list ends here as well, since the member then stays null.
            if (!member)
                HTHROW(HServerException, 501);
            setting = GetOrCreateAccess(member);
        }
        // Each target gets the same request parameters, so one form sets them all alike.
        SetAccessFromParameters(setting, GetRequestArgs());
    }
    TouchMTime(inner);
}
