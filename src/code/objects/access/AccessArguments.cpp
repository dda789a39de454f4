// Access rights as properties (see AccessArguments.h). A property name that
// is not exactly a decimal number that fits 32 bits is not an id: cutting it
// to 32 bits would grant the rights to another user.
#include "objects/access/AccessArguments.h"

#include "TXTools/strings/DecimalDWord.h"
#include "objects/access/HAccess.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Carries access rights between an access record and a flat property list. CopyAccessToArgs
// appends the levels under "All" and decimal ids; SetAccessFromArgs empties the record before it
// stores the listed ones, so an id left out of the list loses its entry.
constexpr int32_t kFullAccess = 100;

const char* AccessName(const char* childName)
{
    return childName ? childName : "Access";
}

} // namespace

void CopyAccessToArgs(HObject* object, const char* childName, HProperties& out)
{
    HObject* access = object->GetObject(AccessName(childName));
    if (!access) {
        out.Add("All")->GetValue().SetInt(kFullAccess);
        return;
    }
    const HValue* all = access->GetProperty("All");
    // An empty level is left out, and SetAccessFromArgs turns the missing property back into null.
    if (!all->IsEmpty())
        out.Add("All")->GetValue() = *all;
    HVector* ids = InterfaceOf<HVector>(access->GetObject("IDs"));
    HRecord* record = InterfaceOf<HRecord>(access);
    if (!ids || !record)
        return;
    HBasicString<> name;
    for (HVectorIterator* iterator = ids->GetIterator(); iterator->HasNext();) {
        uint32_t id = iterator->GetNext()->GetDWord();
        name.Format("%u", id);
        out.Add(name.GetText())->GetValue() = *record->GetValue(id);
    }
}

void SetAccessFromArgs(HObject* object, const char* childName, const HProperties& in)
{
    HObject* access = GetChildObject(object, AccessName(childName), IFACE_TARGET, HAccess::kClassName);
    HRecord* record = InterfaceOf<HRecord>(access);
    // Clearing comes first, so that it cannot take away the values set below.
    if (record)
        record->RemoveAllValues();
    const HProperty* all = in.Find("All");
    // Null is written when "All" is missing, so that the former level does not stay in force.
    access->SetProperty("All", all ? all->GetValue() : HValue::GetNullValue());
    if (!record)
        return;
    for (HProperties::Position position = in.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* property = HProperties::ItemAt(position);
        uint32_t id = 0;
        // "All" is no number and is skipped here. So is 4294967298, which cut to 32 bits would be
        // id 2.
        if (ParseDecimalDWord(property->GetName().GetText(), id) && id > 0 && !property->GetValue().IsEmpty())
            record->SetValue(id, property->GetValue());
    }
}
