// Event menus (see CalendarEventMenus.h).
#include "QVObject/schedule/CalendarEventMenus.h"

#include <vector>

#include "QVObject/common/TextLines.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Translates between event names, the stored menu form and the properties of an event, and edits
// the system and personal menu lists. NormalizeEventMenu produces "p,name", "s<colour>,name" or
// "dd,name"; ApplyEventMenu takes such a form apart through SplitMenuForm, so both sides must
// agree on these shapes. Adding, changing and deleting system entries passes
// CheckScheduleAdministrator first.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;

struct HMenuParts {
    std::string type;
    std::string colour;
    std::string name;
};

// A personal or system form from its type letter on: colour, comma, name.
HMenuParts SplitTypedMenu(const std::string& form)
{
    // "sred,Lunch" gives type "s", colour "red" and name "Lunch"; "p,Lunch" has an empty colour.
    // Without a comma everything after the letter is the colour and the name stays empty.
    const size_t comma = form.find(',', 1);
    if (comma == std::string::npos)
        return {form.substr(0, 1), form.substr(1), {}};
    return {form.substr(0, 1), form.substr(1, comma - 1), form.substr(comma + 1)};
}

// A leading "d" before a typed form is passed over; other texts are names.
HMenuParts SplitMenuForm(const std::string& form)
{
    if (form.empty())
        return {};
    // The first letter alone decides, so a bare name such as "party" would be read as type "p"
    // with colour "arty". MakeDefaultMenuForm puts "dd," before names for this reason.
    if (form[0] == 'p' || form[0] == 's')
        return SplitTypedMenu(form);
    if (form[0] != 'd')
        return {{}, {}, form};
    const std::string rest = form.substr(1);
    if (rest.empty() || (rest[0] != 'd' && rest[0] != 'p' && rest[0] != 's'))
        return {{}, {}, rest};
    // For "dd,party" the rest is "d,party", and dropping two characters leaves "party". The min
    // covers a bare "dd", whose rest has one character: substr past the end would throw.
    if (rest[0] == 'd')
        return {{}, {}, rest.substr(std::min<size_t>(2, rest.size()))};
    return SplitTypedMenu(rest);
}

// The personal names of the logged-in user, none for a guest; read without
// making the list.
std::vector<std::string> PersonalMenuNames()
{
    std::vector<std::string> names;
    HGeneralSystem* system = GetGeneralSystem();
    HObject* personal = system->IsLoggedIn() ? system->GetObject("Personal") : nullptr;
    HObject* calendar = personal ? personal->GetObject("Calendar") : nullptr;
    HVector* menus = calendar ? InterfaceOf<HVector>(calendar->GetObject("Events")) : nullptr;
    for (int32_t i = 0, count = menus ? menus->GetCount() : 0; i < count; ++i)
        names.push_back(menus->GetAt(i)->GetString());
    return names;
}

// The system list as it is, or null without one.
HCollection* FindSystemMenus()
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    return root ? InterfaceOf<HCollection>(root->GetObject("Events")) : nullptr;
}

HCollection* SystemMenus()
{
    return InterfaceOf<HCollection>(GetEventMenuList());
}

// Leaves the check for the administrator to its callers.
uint32_t AppendMenu(const std::string& name, const std::string& colour)
{
    HObject* list = GetEventMenuList();
    HPersist* menu = CreateObjectByClassName("Object", list);
    menu->SetProperty("Name", name.c_str());
    menu->SetProperty("BgColor", colour.c_str());
    if (!InterfaceOf<HCollection>(list)->AddTail(menu))
        HTHROW(HServerException, kNotMade);
    return menu->GetID();
}

} // namespace

// Personal names are tried before system ones and win when both match. Case is ignored and the
// listed spelling is used: "lunch" with a personal "Lunch" gives "p,Lunch".
std::string NormalizeEventMenu(const std::string& name)
{
    for (const std::string& personal : PersonalMenuNames()) {
        if (StrICmp(personal.c_str(), name.c_str()) == 0)
            return "p," + personal;
    }
    HCollection* menus = FindSystemMenus();
    for (HIterator* it = menus ? menus->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* menu = it->GetNext();
        if (!menu)
            continue;
        const std::string menuName = menu->GetProperty("Name")->GetString();
        // A colour must not contain a comma, because SplitTypedMenu cuts at the first one; a name
        // may.
        if (StrICmp(menuName.c_str(), name.c_str()) == 0)
            return "s" + std::string(menu->GetProperty("BgColor")->GetString()) + "," + menuName;
    }
    return MakeDefaultMenuForm(name);
}

// All three properties are written even when a part is empty, so no type or colour of a former
// menu remains.
void ApplyEventMenu(HObject* event, const std::string& form)
{
    const HMenuParts parts = SplitMenuForm(form);
    event->SetProperty("EventMenuType", parts.type.c_str());
    event->SetProperty("BgColor", parts.colour.c_str());
    event->SetProperty("Event", parts.name.c_str());
}

std::string MakeDefaultMenuForm(const std::string& name)
{
    return "dd," + name;
}

uint32_t AddEventMenu(const std::string& name, const std::string& colour)
{
    CheckScheduleAdministrator();
    return AppendMenu(name, colour);
}

void ModifyEventMenu(uint32_t menuId, const std::string& name, const std::string& colour)
{
    CheckScheduleAdministrator();
    // Id 0 is not looked up and ends in 501 like an id that is not found.
    HObject* menu = menuId != 0 ? SystemMenus()->GetByID(menuId) : nullptr;
    if (!menu)
        HTHROW(HServerException, kNotFound);
    menu->SetProperty("Name", name.c_str());
    menu->SetProperty("BgColor", colour.c_str());
}

int DeleteEventMenu(uint32_t menuId)
{
    return DeleteEventMenus({menuId});
}

int DeleteEventMenus(const HIdList& menuIds)
{
    CheckScheduleAdministrator();
    HCollection* menus = SystemMenus();
    for (uint32_t id : menuIds) {
        // Zeros are passed over, and the answer is 1 whatever the list held.
        if (id != 0)
            menus->RemoveByID(id);
    }
    return 1;
}

void ConvertEventMenuList()
{
    auto* root = dynamic_cast<HTarget*>(GetGeneralSystem()->GetObject("Calendar"));
    // Only a list with the vector interface counts as the old form; otherwise nothing is changed.
    HVector* old = root ? InterfaceOf<HVector>(root->GetObject("Events")) : nullptr;
    if (!old)
        return;
    std::vector<std::string> names;
    for (int32_t i = 0, count = old->GetCount(); i < count; ++i)
        names.push_back(old->GetAt(i)->GetString());
    // The names are copied before the old list goes, and it goes before AppendMenu runs, which
    // needs a collection in its place. Converted entries get an empty colour.
    root->RemoveObject("Events");
    for (const std::string& name : names)
        AppendMenu(name, "");
}

void SetPersonalEventMenus(const std::string& text)
{
    HVector* menus = InterfaceOf<HVector>(GetPersonalEventMenus());
    // The text replaces the whole list, so an empty text leaves no personal menus.
    menus->RemoveAll();
    for (const std::string& line : SplitNonEmptyLines(text))
        menus->Add(HValue().SetString(line.data(), static_cast<int>(line.size())));
}
