// The user list search (see HUserSearch.h). The user list's item
// definitions are read where they are stored and never made here, so a
// search changes no store.
#include "QV/system/HUserSearch.h"

#include "QV/system/HSystem.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/HIterator.h"
#include "objects/HRecord.h"
#include "objects/ObjectLookup.h"

namespace {

HCollection* UserListItems()
{
    HObject* config = HSystem::GetInstance().GetObject("Config");
    HObject* userList = config ? config->GetObject("UserList") : nullptr;
    return InterfaceOf<HCollection>(userList ? userList->GetObject("Items") : nullptr);
}

// A file item holds a stored file's name, not the user's text.
bool IsFileItem(HObject* definition)
{
    const char* type = definition->GetProperty("Type")->GetString();
    return type && StrICmp(type, "File") == 0;
}

} // namespace

void HUserSearch::Reset()
{
    HListSearch::Reset();
    SetNoDeactivate(GetGeneralSystem()->GetLoginUser());
}

const HValue* HUserSearch::GetPropertyValue(HObject* object, const char* name)
{
    if (StrICmp(name, "NotifyMail") != 0)
        return HListSearch::GetPropertyValue(object, name);
    if (object->GetProperty("NotifySmart")->GetInt() == 0)
        return object->GetProperty("Mail");
    HObject* smart = object->GetObject("Smart");
    return smart ? smart->GetProperty("Mail") : &HValue::GetNullValue();
}

int HUserSearch::MatchProperty(HObject* object, const char* name, const char* text)
{
    if (StrICmp(name, "Items") != 0)
        return HListSearch::MatchProperty(object, name, text);
    HObject* items = object->GetObject("Items");
    HCollection* definitions = UserListItems();
    if (!InterfaceOf<HRecord>(items) || !definitions)
        return 0;
    for (HIterator* it = definitions->GetIterator(); it && it->HasNext();) {
        HObject* definition = it->GetNext();
        if (definition && !IsFileItem(definition) && MatchItem(items, definition->GetID(), text))
            return 1;
    }
    return 0;
}

bool HUserSearch::JudgeCondition(HObject* object, const HSearchCondition& condition)
{
    if (condition.itemID == 0)
        return HListSearch::JudgeCondition(object, condition);
    HRecord* items = InterfaceOf<HRecord>(object->GetObject("Items"));
    return JudgeValue(items ? *items->GetValue(condition.itemID) : HValue::GetNullValue(), condition);
}
