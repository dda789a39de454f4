// The user list search (see HUserSearch.h).
#include "QVObject/admin/HUserSearch.h"

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

// The definitions of the user list's custom fields: the system's
// "Config"/"UserList"/"Items"; null when any of them is missing.
HCollection* UserListItemDefinitions()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    HObject* userList = config ? config->GetObject("UserList") : nullptr;
    return InterfaceOf<HCollection>(userList ? userList->GetObject("Items") : nullptr);
}

} // namespace

const HValue* HUserSearch::GetPropertyValue(HObject* user, const char* name)
{
    if (!Is(name, "NotifyMail"))
        return HListSearch::GetPropertyValue(user, name);
    if (user->GetProperty("NotifySmart")->GetInt() == 0)
        return HListSearch::GetPropertyValue(user, "Mail");
    HObject* smart = user->GetObject("Smart");
    return smart ? smart->GetProperty("Mail") : &HValue::GetNullValue();
}

int HUserSearch::MatchProperty(HObject* user, const char* name, const char* text)
{
    if (!Is(name, "Items"))
        return HListSearch::MatchProperty(user, name, text);
    HRecord* values = InterfaceOf<HRecord>(user->GetObject("Items"));
    HCollection* definitions = values ? UserListItemDefinitions() : nullptr;
    if (!definitions)
        return 0;
    for (HIterator* it = definitions->GetIterator(); it && it->HasNext();) {
        HObject* definition = it->GetNext();
        if (!definition || Is(definition->GetProperty("Type")->GetString(), "File"))
            continue;
        if (ValueContainsText(*values->GetValue(definition->GetID()), text))
            return 1;
    }
    return 0;
}

void HUserSearch::Search()
{
    SetNoDeactivate(GetGeneralSystem()->GetLoginUser());
    HListSearch::Search();
}

HUserSearch* GetUserSearch(HObject* users)
{
    static HUserSearch search;
    return search.ResetFor(users) ? &search : nullptr;
}
