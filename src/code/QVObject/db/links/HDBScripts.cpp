// Scripts (see HDBScripts.h).
#include "QVObject/db/links/HDBScripts.h"

#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/sorts/DBSortDefinitions.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/SharedValues.h"

namespace {

// Tells what a script entry shows and whether the logged-in user may use it. View, query and sort
// are kept as references in properties and looked up in the inner object at each question, so a
// deleted or locked part shows without any change to the entry. GetProperty answers "Deny" and
// "CheckAlive" by running IsDenied and IsAlive, while the other methods read stored values through
// HTarget::GetProperty. IsAlive asks only whether view and query exist; IsDenied also asks for
// access and looks at the sort.
bool IsOfClass(HObject* object, const char* className)
{
    auto* stored = InterfaceOf<HPersist>(object);
    return stored && StrICmp(stored->ClassName(), className) == 0;
}

bool IsSet(const HValue* value)
{
    // Empty and 0 both count as no reference; IsDenied then asks about the built-in view or query
    // of all records instead.
    return !value->IsEmpty() && value->GetDWord() != 0;
}

HObject* FindMember(HObject* list, const char* className, uint32_t id)
{
    auto* collection = InterfaceOf<HCollection>(list);
    // Id 0 never names a member, and ContainsID comes before GetByID, so an unknown id ends here
    // with null.
    if (!collection || id == 0 || !collection->ContainsID(id))
        return nullptr;
    HObject* member = collection->GetByID(id);
    return IsOfClass(member, className) ? member : nullptr;
}

bool IsSortDenied(HObject* inner, uint32_t id)
{
    // The id may belong to a sort definition or to a field. The definition is tried first; an id
    // that is neither ends below as a missing field and is denied.
    if (FindCompositeIndex(inner, id))
        return !AreSortFieldsReadable(inner, id);
    HDBField* field = FindField(inner, id);
    return !field || !field->IsReadable();
}

} // namespace

const HValue* HDBScript::GetProperty(const char* name)
{
    // The answer no is the null value, not a false one. A stored property named "Deny" is not
    // reached this way.
    if (name && StrICmp(name, "Deny") == 0)
        return IsDenied() ? &GetTrueValue() : &HValue::GetNullValue();
    if (name && StrICmp(name, "CheckAlive") == 0)
        return IsAlive() ? &GetTrueValue() : &HValue::GetNullValue();
    return HTarget::GetProperty(name);
}

HObject* HDBScript::Inner()
{
    return GetDatabaseInnerOf(this);
}

const char* HDBScript::GetName()
{
    const char* name = HTarget::GetProperty("Name")->GetText();
    return name ? name : "";
}

uint32_t HDBScript::GetQuery()
{
    return HTarget::GetProperty("Query")->GetDWord();
}

uint32_t HDBScript::GetView()
{
    return HTarget::GetProperty("View")->GetDWord();
}

const HValue* HDBScript::GetSortField()
{
    return HTarget::GetProperty("SortField");
}

bool HDBScript::GetOrder()
{
    return HTarget::GetProperty("Order")->GetInt() != 0;
}

bool HDBScript::IsDenied()
{
    HObject* inner = Inner();
    // Without a database nothing can be checked, so the entry counts as denied, and in IsAlive as
    // not alive.
    if (!inner)
        return true;
    // One refusal is enough, so a part that passes only leads on to the next check. With "View" 7,
    // view 7 must exist and be open to the user; with 0, IsAllViewAllowed decides.
    if (IsSet(HTarget::GetProperty("View"))) {
        HDBViews* views = FindViews(inner);
        HDBView* view = views ? views->GetView(GetView()) : nullptr;
        if (!view || view->IsDenied(false))
            return true;
    } else if (!IsAllViewAllowed(inner)) {
        return true;
    }
    if (IsSet(HTarget::GetProperty("Query"))) {
        HDBQueries* queries = FindQueries(inner);
        HDBQuery* query = queries ? queries->GetQuery(GetQuery()) : nullptr;
        if (!query || query->IsDenied(nullptr))
            return true;
    } else if (!IsAllQueryAllowed(inner)) {
        return true;
    }
    const HValue* sort = GetSortField();
    // Only an integer is looked up as an id; a text or an absent sort adds no refusal.
    if (sort->GetTag() == HValue::kInteger)
        return IsSortDenied(inner, sort->GetDWord());
    return false;
}

bool HDBScript::IsAlive()
{
    HObject* inner = Inner();
    if (!inner)
        return false;
    if (IsSet(HTarget::GetProperty("View"))) {
        HDBViews* views = FindViews(inner);
        if (!views || !views->GetView(GetView()))
            return false;
    }
    if (IsSet(HTarget::GetProperty("Query"))) {
        HDBQueries* queries = FindQueries(inner);
        if (!queries || !queries->GetQuery(GetQuery()))
            return false;
    }
    // The sort is not asked about: an entry whose sort field is gone is still alive, though
    // IsDenied refuses it.
    return true;
}

void HDBScript::SetName(const char* name)
{
    SetProperty("Name", name ? name : "");
}

void HDBScript::SetQuery(uint32_t id)
{
    SetProperty("Query", id);
}

void HDBScript::SetView(uint32_t id)
{
    SetProperty("View", id);
}

void HDBScript::SetSortFieldName(const char* text)
{
    SetProperty("SortField", text ? text : "");
}

void HDBScript::SetSortFieldID(uint32_t id)
{
    SetProperty("SortField", id);
}

void HDBScript::RemoveSortField()
{
    RemoveProperty("SortField");
}

void HDBScript::SetOrder(bool order)
{
    if (order)
        SetProperty("Order", 1);
    else
        RemoveProperty("Order");
}

HDBScript* HDBScripts::GetScript(uint32_t id)
{
    // FindMember compares the stored class name, the cast the C++ type; an element that fails
    // either gives null.
    return dynamic_cast<HDBScript*>(FindMember(this, HDBScript::kClassName, id));
}

HDBScripts* FindScripts(HObject* inner)
{
    return FindChildOfClass<HDBScripts>(inner, "Scripts");
}

HDBScripts* FindScriptsByDID(uint32_t did)
{
    return FindScripts(GetDatabaseInner(did, 1));
}
