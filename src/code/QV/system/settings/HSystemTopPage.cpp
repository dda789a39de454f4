// The default top page that every user's top page starts from, and the
// login page's settings (see HSystemLogic.h). A portlet moved between
// columns keeps its object: it is detached from one list and appended to
// the other, never deleted and made again.
#include <array>

#include "QV/system/root/HSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "QVObject/admin/PersonalLogic.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr std::array<const char*, 3> kColumns = {"Left", "Middle", "Right"};

HObject* Company()
{
    return GetChildObject(&HSystem::GetInstance(), "Quaden", 0, nullptr);
}

HObject* CompanyChild(const char* name)
{
    return GetChildObject(Company(), name, 0, "Object");
}

// Settings that older data kept as a text of the company object.
HObject* SettingsChild(const char* name)
{
    HObject* company = Company();
    if (!company->GetProperty(name)->IsEmpty())
        company->RemoveProperty(name);
    return GetChildObject(company, name, 0, "Object");
}

HCollection* ColumnList(const char* name)
{
    return InterfaceOf<HCollection>(GetChildObject(HSystemLogic::GetTopPageLayout(), name, IFACE_COLLECTION, "List"));
}

// The column's own spelling of the name (ASCII case ignored); null for any
// other name.
const char* ColumnName(const char* name)
{
    for (const char* column : kColumns) {
        if (name && StrICmp(name, column) == 0)
            return column;
    }
    return nullptr;
}

HCollection* Column(const char* name)
{
    const char* column = ColumnName(name);
    return column ? ColumnList(column) : nullptr;
}

// A portlet the target refuses goes back to the end of its own column, so
// that a failed move loses nothing.
bool MoveToEnd(HCollection* from, HCollection* to, uint32_t id)
{
    HObject* portlet = from->GetByID(id);
    if (!portlet || !from->Detach(portlet))
        return false;
    if (to->AddStored(portlet))
        return true;
    from->AddStored(portlet);
    return false;
}

} // namespace

HObject* HSystemLogic::GetTopPage()
{
    return CompanyChild("TopPage");
}

HObject* HSystemLogic::GetTopPageLayout()
{
    return GetChildObject(GetTopPage(), "Layout", 0, "Object");
}

HObject* HSystemLogic::GetLoginPage()
{
    return CompanyChild("LoginPage");
}

HObject* HSystemLogic::GetTopPageInfo()
{
    return SettingsChild("TopPageInfo");
}

HObject* HSystemLogic::GetLoginPageInfo()
{
    return SettingsChild("LoginPageInfo");
}

bool HSystemLogic::HasTopPageLayout()
{
    return GetTopPage()->GetObject("Layout") != nullptr;
}

void HSystemLogic::ClearTopPageLayout()
{
    RequireAdministratorForm();
    GetTopPage()->RemoveObject("Layout");
}

// Checked before the layout is asked for: asking makes it, and a made
// layout replaces the built-in one on every user's top page.
HObject* HSystemLogic::AddSystemPortlet(const char* column, const char* kind, bool hidden)
{
    RequireAdministratorForm();
    const char* name = ColumnName(column);
    if (!name || !HPersonalLogic::IsPortletKind(kind))
        return nullptr;
    const uint32_t id = HPersonalLogic::AddPortletTo(name, kind, hidden, GetTopPageLayout());
    return id ? ColumnList(name)->GetByID(id) : nullptr;
}

bool HSystemLogic::RemoveSystemPortlet(const char* column, uint32_t portletID)
{
    RequireAdministratorForm();
    HCollection* list = Column(column);
    return list && list->RemoveByID(portletID) != 0;
}

int HSystemLogic::MoveSystemPortlet(const char* fromColumn, uint32_t portletID, const char* toColumn)
{
    RequireAdministratorForm();
    if (!fromColumn || !toColumn)
        return 0;
    if (StrICmp(fromColumn, toColumn) == 0)
        return 1;
    HCollection* from = Column(fromColumn);
    HCollection* to = Column(toColumn);
    return from && to && MoveToEnd(from, to, portletID) ? 1 : 0;
}

void HSystemLogic::ResetSystemPortletLayout(const std::vector<uint32_t>& left, const std::vector<uint32_t>& middle,
                                            const std::vector<uint32_t>& right)
{
    RequireAdministratorForm();
    const std::array<const std::vector<uint32_t>*, 3> listed = {&left, &middle, &right};
    std::array<HCollection*, 3> columns;
    for (size_t i = 0; i < kColumns.size(); ++i)
        columns[i] = ColumnList(kColumns[i]);
    for (size_t i = 0; i < columns.size(); ++i) {
        for (uint32_t id : *listed[i]) {
            if (columns[i]->ContainsID(id)) {
                columns[i]->MoveToTail(id);
                continue;
            }
            for (size_t other = 0; other < columns.size(); ++other) {
                if (other != i && MoveToEnd(columns[other], columns[i], id))
                    break;
            }
        }
    }
}
