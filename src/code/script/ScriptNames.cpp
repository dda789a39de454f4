// Name resolution (see ScriptNames.h). A dotted name is tried as a path of
// objects first, then as a variable holding a value with a modifier, then as
// a property of the system object; each step copies only the short name
// parts it needs as zero-terminated text.
#include "script/ScriptNames.h"

#include <cstring>
#include <string>
#include <string_view>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "script/HScriptHost.h"
#include "script/ScriptErrors.h"
#include "script/ScriptVariables.h"

namespace {

void SetFound(int* found)
{
    if (found)
        *found = 1;
}

HObject* SystemObject()
{
    return GetScriptHost().GetSystemObject();
}

// The value of the variable a "$name" step names; null when it is missing
// or empty.
const HValue* StepVariable(const char* name)
{
    const HValue* value = FindVariable(name);
    return value && !value->IsEmpty() ? value : nullptr;
}

HObject* FindRootObject(const char* name, int* found)
{
    HObject* object = nullptr;
    if (StrICmp(name, "System") == 0)
        object = SystemObject();
    else if (HObject* system = SystemObject(); system && (object = system->GetObject(name)))
        ;
    else
        object = FindObjectVariable(name);
    if (object)
        SetFound(found);
    return object;
}

HObject* FindNamedChild(HObject* object, const char* name)
{
    if (HObject* child = object->GetObject(name))
        return child;
    if (HTarget* target = InterfaceOf<HTarget>(object))
        return target->GetRelation(name);
    return nullptr;
}

HObject* FindChildObject(HObject* object, const char* step, int* found)
{
    HObject* child = nullptr;
    if (step[0] != '$') {
        child = FindNamedChild(object, step);
    } else if (const HValue* key = StepVariable(step + 1)) {
        HCollection* collection = InterfaceOf<HCollection>(object);
        HMap* map = InterfaceOf<HMap>(object);
        if (key->GetTag() == HValue::kInteger && collection)
            child = collection->GetByID(key->GetDWord());
        else if (map)
            child = map->Lookup(*key);
        else
            child = FindNamedChild(object, GetValueText(*key));
    }
    if (child)
        SetFound(found);
    return child;
}

// The element or field an integer selects on a value vector or a record;
// false when the object is neither.
bool SelectByIndex(HObject* object, const HValue& index, HValue& out)
{
    if (index.GetTag() != HValue::kInteger)
        return false;
    if (HVector* vector = InterfaceOf<HVector>(object)) {
        out = *vector->GetAt(index.GetInt());
        return true;
    }
    if (HRecord* record = InterfaceOf<HRecord>(object)) {
        out = *record->GetValue(index.GetDWord());
        return true;
    }
    return false;
}

HValue PropertyStep(HObject* object, const char* property, const char* modifier, int* found)
{
    HValue value;
    HBasicString<> name;
    if (property[0] == '$') {
        const HValue* key = FindVariable(property + 1);
        if (!key)
            return value;
        if (!SelectByIndex(object, *key, value)) {
            name = GetValueText(*key);
            if (name.GetText()[0] == '_')
                return value;
            value = *object->GetProperty(name.GetText());
        }
    } else {
        value = *object->GetProperty(property);
    }
    return ApplyModifier(value, modifier, found);
}

HValue IdOrProperty(HObject* object, const char* member, int* found)
{
    HValue value;
    if (StrICmp(member, "id") == 0 && object->GetID() != 0) {
        SetFound(found);
        return value.SetInt(static_cast<int32_t>(object->GetID()));
    }
    return *object->GetProperty(member);
}

// "count", "isempty", "head" and "tail" of vectors and collections; false
// when the member is none of them for this object.
bool ListMember(HObject* object, const char* member, HValue& out, int* found)
{
    if (HVector* vector = InterfaceOf<HVector>(object)) {
        if (StrICmp(member, "count") == 0)
            out.SetInt(vector->GetCount());
        else if (StrICmp(member, "isempty") == 0)
            out.SetInt(vector->IsEmpty() ? 1 : 0);
        else if (StrICmp(member, "head") == 0)
            out = vector->GetCount() > 0 ? *vector->GetAt(0) : HValue();
        else
            return false;
        SetFound(found);
        return true;
    }
    HCollection* collection = InterfaceOf<HCollection>(object);
    if (!collection)
        return false;
    if (StrICmp(member, "count") == 0) {
        out.SetInt(collection->GetCount());
    } else if (StrICmp(member, "isempty") == 0) {
        out.SetInt(collection->IsEmpty() ? 1 : 0);
    } else if (StrICmp(member, "head") == 0 || StrICmp(member, "tail") == 0) {
        HObject* element = StrICmp(member, "head") == 0 ? collection->GetHead() : collection->GetTail();
        if (element)
            out.SetInt(static_cast<int32_t>(element->GetID()));
        else
            out.Clear();
    } else {
        return false;
    }
    SetFound(found);
    return true;
}

HValue LookupMember(HObject* object, std::string_view rest, int* found)
{
    // Walked in a loop: objects may lead back to each other, and a name may
    // hold thousands of dots.
    for (size_t dot; (dot = rest.find('.')) != std::string_view::npos;) {
        std::string step(rest.substr(0, dot));
        rest.remove_prefix(dot + 1);
        HObject* child = FindChildObject(object, step.c_str(), found);
        if (!child)
            return PropertyStep(object, step.c_str(), std::string(rest).c_str(), found);
        object = child;
    }
    std::string member(rest);
    HValue value;
    if (member[0] == '$') {
        const HValue* key = StepVariable(member.c_str() + 1);
        if (!key)
            return value;
        if (SelectByIndex(object, *key, value))
            return value;
        member = GetValueText(*key);
        if (member[0] == '_')
            return HValue();
        return IdOrProperty(object, member.c_str(), found);
    }
    if (member[0] == '_')
        return value;
    if (ListMember(object, member.c_str(), value, found))
        return value;
    return IdOrProperty(object, member.c_str(), found);
}

// The parts of a date or time ("Start.Year", "Start.Month", ...), each read
// through the lookup: a name to its value, or null when absent.
template <class Lookup>
class DateTimeParts {
public:
    DateTimeParts(const char* name, Lookup lookup) : m_name(name), m_lookup(lookup) {}

    const HValue* Find(const char* part) const
    {
        std::string partName(m_name);
        partName += '.';
        partName += part;
        return m_lookup(partName.c_str());
    }
    int IntOr(const char* part, int fallback) const
    {
        const HValue* value = Find(part);
        return value && value->GetTag() == HValue::kInteger ? value->GetInt() : fallback;
    }

private:
    const char* m_name;
    Lookup m_lookup;
};

// The date, time or date-time the parts spell; false when neither the Year
// nor the Hour part is there.
template <class Lookup>
bool AssembleDateTime(const DateTimeParts<Lookup>& parts, HValue& out)
{
    const HValue* year = parts.Find("Year");
    const HValue* hour = parts.Find("Hour");
    if (!year && !hour)
        return false;
    HDateTime dateTime = HDateTime::None();
    if (year && year->GetTag() == HValue::kInteger) {
        dateTime.date.year = static_cast<int16_t>(year->GetInt());
        dateTime.date.month = static_cast<uint8_t>(parts.IntOr("Month", -1));
        dateTime.date.day = static_cast<uint8_t>(parts.IntOr("Day", -1));
    }
    if (hour && hour->GetTag() == HValue::kInteger) {
        int hours = hour->GetInt();
        int minutes = parts.IntOr("Minute", 0);
        int seconds = parts.IntOr("Second", 0);
        int hundredths = parts.IntOr("Decimal", 0);
        if (hours == 24 && (minutes > 0 || seconds > 0 || hundredths > 0))
            HTHROW(HServerException, ScriptError::kTimeParts);
        HTime time{static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes), static_cast<uint8_t>(seconds),
                   static_cast<uint8_t>(hundredths)};
        bool inRange = hours >= 0 && hours <= 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60 &&
                       hundredths >= 0 && hundredths < 100;
        if (inRange && time.IsValid())
            dateTime.time = time;
    }
    if (year && hour)
        out.SetDateTime(dateTime);
    else if (year)
        out.SetDate(dateTime.date);
    else
        out.SetTime(dateTime.time);
    return true;
}

} // namespace

bool IsTrueValue(const HValue& value)
{
    switch (value.GetTag()) {
    case HValue::kInteger:
        return value.GetInt() != 0;
    case HValue::kReal:
        return value.GetDouble() != 0.0;
    case HValue::kString:
        return !value.IsEmpty();
    case HValue::kTimeStamp:
        return value.GetTimeStamp() != 0;
    case HValue::kDate:
        return value.GetDate()->IsValid();
    case HValue::kTime:
        return value.GetTime()->IsValid();
    case HValue::kDateTime:
        return value.GetDateTime()->IsValid();
    case HValue::kObject:
        return true;
    default:
        return false;
    }
}

const char* GetValueText(const HValue& value)
{
    if (value.GetTag() == HValue::kEmpty || value.GetTag() == HValue::kObject)
        return "";
    return value.GetString();
}

HValue GetTokenValue(const char* token, int* found)
{
    if (token[0] == '$')
        return LookupValue(token + 1, found);
    SetFound(found);
    HValue value;
    value.Parse(token, static_cast<int>(std::strlen(token)));
    return value;
}

HValue LookupValue(const char* name, int* found)
{
    const char* dot = std::strchr(name, '.');
    if (!dot) {
        if (const HValue* variable = FindVariable(name)) {
            SetFound(found);
            return *variable;
        }
        HValue assembled;
        if (GetDateTimeFromParts(name, assembled)) {
            SetFound(found);
            return assembled;
        }
        HObject* system = SystemObject();
        return system ? *system->GetProperty(name) : HValue();
    }
    std::string head(name, static_cast<size_t>(dot - name));
    const char* rest = dot + 1;
    if (HObject* root = FindRootObject(head.c_str(), found))
        return LookupMember(root, rest, found);
    if (const HValue* whole = FindVariable(name)) {
        SetFound(found);
        return *whole;
    }
    if (!rest[0])
        return HValue();
    if (const HValue* variable = FindVariable(head.c_str()))
        return ApplyModifier(*variable, rest, found);
    HObject* system = SystemObject();
    return system ? PropertyStep(system, head.c_str(), rest, found) : HValue();
}

HObject* FindObject(const char* path, int* found)
{
    std::string_view rest(path);
    size_t dot = rest.find('.');
    std::string step(rest.substr(0, dot));
    HObject* object = FindRootObject(step.c_str(), found);
    while (object && dot != std::string_view::npos) {
        rest.remove_prefix(dot + 1);
        dot = rest.find('.');
        step.assign(rest.substr(0, dot));
        object = FindChildObject(object, step.c_str(), found);
    }
    return object;
}

bool GetDateTimeFromParts(const char* name, HValue& out)
{
    if (!AssembleDateTime(DateTimeParts(name, FindVariable), out))
        return false;
    SetVariable(name, out);
    return true;
}

bool GetDateTimeFromParts(HProperties& parameters, const char* name, HValue& out)
{
    const auto find = [&parameters](const char* part) -> const HValue* {
        const HProperty* parameter = parameters.Find(part);
        return parameter ? &parameter->GetValue() : nullptr;
    };
    if (!AssembleDateTime(DateTimeParts(name, find), out))
        return false;
    HProperty* parameter = parameters.Find(name);
    (parameter ? parameter : parameters.Add(name))->GetValue() = out;
    return true;
}
