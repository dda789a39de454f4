// The report lookups (see ReportStore.h): objects are reached through the
// object model's lookup helpers by the class names the stored tree uses.
#include "QVObject/report/ReportStore.h"

#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/report/HReport.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The code and its exception class belong together: 501 and 502 leave as HServerException, 16701
// and 16723 as HQVException. Keep the pairs when a new throw is added.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kNotManager = 16701;
constexpr int kReportLimit = 16723;

HMap* UsersMap()
{
    return InterfaceOf<HMap>(GetChildObject(GetReportRoot(), "Users", IFACE_MAP, "DWordMap"));
}

HVector* Managers()
{
    return InterfaceOf<HVector>(GetChildObject(GetReportRoot(), "Managers", IFACE_VECTOR, "Items"));
}

HObject* SystemUser(uint32_t userID)
{
    // An id of 0 is answered with null without asking the collection, so an empty user property
    // names nobody.
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && userID != 0 ? users->GetByID(userID) : nullptr;
}

bool IsAuthorized()
{
    return !GetReportRoot()->GetProperty("Authorize")->IsEmpty();
}

bool IsListedManager(uint32_t userID)
{
    // Read with GetObject instead of Managers(), so that a mere check of rights does not make the
    // list.
    return userID != 0 && VectorHoldsId(GetReportRoot()->GetObject("Managers"), userID);
}

// The system users whose "Name" equals the text, ASCII case ignored, in
// their order; at most limit of them unless limit is 0.
std::vector<HObject*> UsersNamed(const char* name, size_t limit)
{
    std::vector<HObject*> found;
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    // A null name or a system without "Users" gives no iterator, and the answer is the empty list.
    for (HIterator* it = users && name ? users->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* user = it->GetNext();
        const char* text = user->GetProperty("Name")->GetString();
        // A user without a "Name" is compared as the empty text.
        if (StrICmp(text ? text : "", name) == 0)
            found.push_back(user);
        // Tested after the append: with limit 1 the loop ends at the first match, with 0 it runs
        // through all users.
        if (limit != 0 && found.size() == limit)
            break;
    }
    return found;
}

}  // namespace

HTarget* GetReportRoot()
{
    auto* root = InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("Report"));
    if (!root)
        HTHROW(HServerException, kNotFound);
    return root;
}

HObject* GetReports()
{
    return GetChildObject(GetReportRoot(), "Reports", IFACE_COLLECTION, "TreeSet");
}

HReport* FindReport(uint32_t reportID)
{
    // A lookup makes no list: a store without reports stays as it is.
    auto* reports = InterfaceOf<HCollection>(GetReportRoot()->GetObject("Reports"));
    // The cast gives null for an entry that is not an HReport, so callers need to test for null
    // only.
    return reportID != 0 && reports ? dynamic_cast<HReport*>(reports->GetByID(reportID)) : nullptr;
}

HReport* GetReport(uint32_t reportID)
{
    HReport* report = FindReport(reportID);
    if (!report)
        HTHROW(HServerException, kNotFound);
    return report;
}

bool IsReadable(uint32_t reportID)
{
    HReport* report = FindReport(reportID);
    return report && !report->GetProperty("Readable")->IsEmpty();
}

bool ContainsUser(uint32_t reportID)
{
    HReport* report = FindReport(reportID);
    return report && report->IsAccessibleBy(LoginUserID());
}

HTarget* GetPersonalReport()
{
    // The login check comes before the lookup, so a guest gets 10102 and not the 501 below.
    RequireLoginUser();
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        HTHROW(HServerException, kNotFound);
    return InterfaceOf<HTarget>(GetChildObject(personal, "Report", IFACE_TARGET, "Object"));
}

HObject* GetUserData(uint32_t userID)
{
    HMap* map = UsersMap();
    // An entry that is there is answered without a look at the system's users, so the data of a
    // user who has since gone can still be reached.
    if (HObject* entry = map->Lookup(IdValue(userID)))
        return entry;
    // The user is checked before anything is made: an unknown id leaves no entry behind.
    HObject* user = SystemUser(userID);
    if (!user)
        HTHROW(HServerException, kNotFound);
    HPersist* entry = CreateObjectByClassName("Object", GetReportRoot());
    entry->SetProperty("UID", userID);
    entry->SetProperty("Name", *user->GetProperty("Name"));
    if (!map->Add(IdValue(userID), entry))
        HTHROW(HServerException, kNotMade);
    return entry;
}

HObject* FindUserData(uint32_t userID)
{
    auto* map = InterfaceOf<HMap>(GetReportRoot()->GetObject("Users"));
    return map ? map->Lookup(IdValue(userID)) : nullptr;
}

bool IsExistingUser(uint32_t userID)
{
    return SystemUser(userID) != nullptr;
}

HObject* FindReportUser(uint32_t userID)
{
    return SystemUser(userID);
}

HObject* FindUserByName(const char* name)
{
    const std::vector<HObject*> found = UsersNamed(name, 1);
    return found.empty() ? nullptr : found.front();
}

std::vector<uint32_t> FindUsersByName(const char* name)
{
    std::vector<uint32_t> ids;
    for (HObject* user : UsersNamed(name, 0))
        ids.push_back(user->GetID());
    return ids;
}

bool IsCurrentUserManager()
{
    // While "Authorize" is empty the list is not consulted at all, and even user id 0 passes; once
    // it is set, 0 is refused by IsListedManager.
    return !IsAuthorized() || IsListedManager(LoginUserID());
}

bool IsAdminOrListedManager()
{
    // Unlike in IsCurrentUserManager, an empty "Authorize" gives no right here; only the
    // administrator passes then.
    return GetGeneralSystem()->IsAdmin() || (IsAuthorized() && IsListedManager(LoginUserID()));
}

void SetManager(bool on, const HProperties& arguments)
{
    RequireLoginUserID();
    // With "Authorize" empty everybody manages; only the administrator may
    // restrict, so that nobody makes himself the only manager.
    if (!IsAdminOrListedManager())
        HTHROW(HQVException, kNotManager);
    RequireFormPost();
    HVector* managers = Managers();
    // Both ways start from an empty list: switching on replaces the managers as a whole, and
    // switching off also forgets them. All checks must therefore stand above this line. A listed
    // manager who leaves himself out of the arguments loses the right with this call.
    managers->RemoveAll();
    HTarget* root = GetReportRoot();
    if (!on) {
        root->RemoveProperty("Authorize");
        return;
    }
    root->SetProperty("Authorize", 1);
    // The ids 5, 7, 5 give the list 5, 7.
    for (uint32_t id : ArgumentIDs(arguments, "Managers")) {
        if (!VectorHoldsId(managers, id))
            managers->Add(IdValue(id));
    }
}

void CheckReportLimit()
{
    auto* reports = InterfaceOf<HCollection>(GetReports());
    // The report to be made is not counted yet: with a limit of 100, 99 stored reports pass and
    // 100 throw. The call therefore belongs before the new report joins "Reports", as in
    // CreateReport.
    if (reports && reports->GetCount() >= GetGeneralServer()->GetReportCountLimit())
        HTHROW(HQVException, kReportLimit);
}
