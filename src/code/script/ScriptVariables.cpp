// Scopes and variables (see ScriptVariables.h). Scopes are reused from a
// small array so a call costs no allocation once the depth was reached.
#include "script/ScriptVariables.h"

#include <algorithm>
#include <vector>

#include "TXTools/process/HException.h"
#include "TXTools/collections/HHashMapStringToValue.h"
#include "TXTools/collections/HashTableGrowth.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"
#include "objects/model/HReferenceMap.h"
#include "script/HScriptHost.h"
#include "script/ScriptErrors.h"

struct HScriptScope::Registry {
    Registry()
    {
        locals.SetCaseSensitive(false);
        locals.InitHashTable(17);
    }
    HHashMapStringToValue locals;
    int32_t kind = 0;
    const void* owner = nullptr;
};

HScriptScope::~HScriptScope()
{
    for (int i = 0; i < m_capacity; ++i)
        delete m_scopes[i];
    delete[] m_scopes;
}

HScriptScope::Registry* HScriptScope::Innermost() const
{
    return m_depth > 0 ? m_scopes[m_depth - 1] : nullptr;
}

void HScriptScope::Push(int32_t kind, const void* owner)
{
    if (m_depth >= kMaxDepth)
        HTHROW(HServerException, ScriptError::kInternal);
    if (m_depth == m_capacity) {
        int capacity = m_capacity ? m_capacity * 2 : 8;
        Registry** scopes = new Registry*[static_cast<size_t>(capacity)]();
        std::copy(m_scopes, m_scopes + m_capacity, scopes);
        delete[] m_scopes;
        m_scopes = scopes;
        m_capacity = capacity;
    }
    Registry*& scope = m_scopes[m_depth];
    if (!scope)
        scope = new Registry();
    scope->locals.RemoveAll();
    scope->kind = kind;
    scope->owner = owner;
    ++m_depth;
}

int HScriptScope::Pop(int32_t kind, const void* owner)
{
    Registry* scope = Innermost();
    if (!scope || scope->kind != kind || scope->owner != owner)
        return 0;
    --m_depth;
    return 1;
}

HValue* HScriptScope::FindLocal(const char* name)
{
    Registry* scope = Innermost();
    if (!scope || scope->kind != kSubroutine)
        return nullptr;
    auto* node = scope->locals.FindNode(name);
    return node ? &node->value : nullptr;
}

int HScriptScope::SetLocal(const char* name, const HValue& value, bool create)
{
    Registry* scope = Innermost();
    if (!scope || scope->kind != kSubroutine)
        return 0;
    auto* node = scope->locals.FindNode(name);
    if (!node && !create)
        return 0;
    if (node) {
        node->value = value;
    } else {
        scope->locals[name] = value;
        GrowHashTable(scope->locals);
    }
    return 1;
}

int HScriptScope::ResetLocal(const char* name, bool create)
{
    Registry* scope = Innermost();
    if (!scope)
        return 0;
    auto* node = scope->locals.FindNode(name);
    if (!node && !create)
        return 0;
    if (node) {
        node->value.Clear();
    } else {
        scope->locals[name].Clear();
        GrowHashTable(scope->locals);
    }
    return 1;
}

HScriptScope& GetScriptScope()
{
    static HScriptScope scope;
    return scope;
}

HReferenceMap& GetReferenceMap()
{
    static HReferenceMap map;
    return map;
}

namespace {

HProperties& Parameters()
{
    return GetScriptHost().GetRequestParameters();
}

void ForgetObject(const char* name)
{
    if (GetReferenceMap().Find(name))
        *GetReferenceMap().GetCell(name) = nullptr;
}

uint64_t g_slotRound = 1;

HProperty* FindParameter(const char* name, HVariableSlot& slot)
{
    const HProperties& parameters = Parameters();
    if (slot.list != &parameters || slot.changes != parameters.GetChangeCount() || slot.round != g_slotRound ||
        slot.sorted != parameters.IsSortedMode())
        slot = HVariableSlot{&parameters, parameters.GetChangeCount(), g_slotRound, parameters.IsSortedMode(),
                             parameters.Find(name)};
    return slot.parameter;
}

void RemoveParameter(const char* name)
{
    HProperties::Position position = nullptr;
    if (Parameters().Find(name, &position))
        Parameters().DeleteAt(position);
}

} // namespace

const HValue* FindVariable(const char* name)
{
    if (const HValue* local = GetScriptScope().FindLocal(name))
        return local->GetTag() == HValue::kObject ? nullptr : local;
    HProperty* parameter = Parameters().Find(name);
    return parameter ? &parameter->GetValue() : nullptr;
}

const HValue* FindVariableBySlot(const char* name, HVariableSlot& slot)
{
    if (const HValue* local = GetScriptScope().FindLocal(name))
        return local->GetTag() == HValue::kObject ? nullptr : local;
    HProperty* parameter = FindParameter(name, slot);
    return parameter ? &parameter->GetValue() : nullptr;
}

void ForgetVariableSlots()
{
    ++g_slotRound;
}

HObject* FindObjectVariable(const char* name)
{
    if (const HValue* local = GetScriptScope().FindLocal(name))
        return local->GetObject();
    return GetReferenceMap().Find(name);
}

void SetVariable(const char* name, const HValue& value)
{
    HVariableSlot once;
    SetVariableBySlot(name, value, once);
}

void SetVariableBySlot(const char* name, const HValue& value, HVariableSlot& slot)
{
    if (HValue* local = GetScriptScope().FindLocal(name)) {
        *local = value;
        return;
    }
    if (value.IsEmpty()) {
        RemoveParameter(name);
    } else {
        HProperty* parameter = FindParameter(name, slot);
        if (!parameter)
            parameter = Parameters().Add(name);
        parameter->GetValue() = value;
    }
    ForgetObject(name);
}

void SetIntVariable(const char* name, int32_t number)
{
    HValue value;
    SetVariable(name, value.SetInt(number));
}

void SetObjectVariable(const char* name, HObject* object)
{
    if (HValue* local = GetScriptScope().FindLocal(name)) {
        if (object)
            local->SetObject(object);
        else
            local->Clear();
        return;
    }
    RemoveParameter(name);
    if (object)
        *GetReferenceMap().GetCell(name) = object;
    else
        ForgetObject(name);
}

void UnsetVariable(const char* name)
{
    if (GetScriptScope().ResetLocal(name, false))
        return;
    RemoveParameter(name);
    ForgetObject(name);
}

int SetLocalValue(const char* name, const HValue& value)
{
    return GetScriptScope().SetLocal(name, value, true);
}

int SetLocalObject(const char* name, HObject* object)
{
    HValue value;
    return GetScriptScope().SetLocal(name, value.SetObject(object), true);
}

int DeclareLocal(const char* name)
{
    return GetScriptScope().ResetLocal(name, true);
}

void SortRequestParameters()
{
    // The nodes are relinked in order rather than given other items, so
    // that positions keep their items and the list counts the changes.
    HProperties& parameters = Parameters();
    std::vector<HProperties::Position> positions;
    positions.reserve(static_cast<size_t>(parameters.GetCount()));
    for (HProperties::Position position = parameters.GetHeadPosition(); position; position = position->pNext)
        positions.push_back(position);
    std::stable_sort(positions.begin(), positions.end(), [](HProperties::Position a, HProperties::Position b) {
        return StrICmp(HProperties::ItemAt(a)->GetName().GetText(), HProperties::ItemAt(b)->GetName().GetText()) < 0;
    });
    for (HProperties::Position position : positions)
        parameters.MoveToTail(parameters, position);
    parameters.SetSortedMode(true);
    ForgetVariableSlots();
}
