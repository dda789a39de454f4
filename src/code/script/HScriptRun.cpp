// Running the tree (see HScriptItem.h): text and embeds write to the page
// output, blocks run their items, subroutines and includes run in scopes of
// their own. Every scope push is paired with its pop by a guard, so an
// exception leaving a body leaves the scope stack as it found it.
#include <cstring>
#include <vector>

#include "TXTools/HException.h"
#include "TXTools/HPageOutput.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/HArgs.h"
#include "objects/HCollection.h"
#include "objects/HIterator.h"
#include "objects/HMap.h"
#include "objects/HObject.h"
#include "objects/HProperties.h"
#include "objects/HVector.h"
#include "script/HScriptHost.h"
#include "script/HScriptItem.h"
#include "script/HTemplateLoader.h"
#include "script/ScriptErrors.h"
#include "script/ScriptNames.h"
#include "script/ScriptVariables.h"

namespace {

class ScopeGuard {
public:
    ScopeGuard(int32_t kind, const void* owner) : m_kind(kind), m_owner(owner) { GetScriptScope().Push(kind, owner); }
    ~ScopeGuard() { GetScriptScope().Pop(m_kind, m_owner); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    int32_t m_kind;
    const void* m_owner;
};

// Counts the blocks being run, across subroutine calls and includes, so a
// template that recurses without end fails with HServerException 101 long
// before the stack runs out.
class RunDepthGuard {
public:
    static constexpr int kMaxDepth = 1024;
    RunDepthGuard()
    {
        if (s_depth >= kMaxDepth)
            HTHROW(HServerException, ScriptError::kInternal);
        ++s_depth;
    }
    ~RunDepthGuard() { --s_depth; }
    RunDepthGuard(const RunDepthGuard&) = delete;
    RunDepthGuard& operator=(const RunDepthGuard&) = delete;

private:
    static inline int s_depth = 0;
};

// The includes loaded in this process, found by their written names.
std::vector<HScriptInclude*>& LoadedIncludes()
{
    static std::vector<HScriptInclude*> includes;
    return includes;
}

// What a loop does after its body: -1 go on with the next element, else
// the loop's result.
int LoopStep(int result)
{
    if (result == kRunExit)
        return kRunGoOn;
    if (result == kRunAbort)
        return kRunAbort;
    return -1;
}

} // namespace

void ForgetLoadedIncludes()
{
    LoadedIncludes().clear();
}

int HScriptItem::Run()
{
    GetPageOutput().Write(m_text.GetText(), m_text.GetLength());
    return kRunGoOn;
}

int HScriptEmbed::Run()
{
    const char* name = m_text.GetText();
    bool raw = name[0] == '_';
    HValue value = LookupValue(raw ? name + 1 : name);
    const char* text = GetValueText(value);
    int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return kRunGoOn;
    if (raw)
        GetPageOutput().Write(text, length);
    else
        GetScriptHost().WriteEscaped(text, length);
    return kRunGoOn;
}

int HScriptFlow::Run()
{
    RunDepthGuard depth;
    switch (m_type) {
    case kPlain:
    case kElse:
    case kCase:
    case kDefault:
        return RunItems();
    case kFor:
        return RunFor();
    case kForEach:
        return RunForEach();
    case kIf:
        return RunIf();
    case kSelect:
        return RunSelect();
    default:
        return kRunGoOn;
    }
}

int HScriptFlow::RunItems() const
{
    RunDepthGuard depth;
    for (const auto& item : m_items) {
        if (item->IsKind(kSubroutine))
            continue;
        if (int result = item->Run())
            return result;
    }
    return kRunGoOn;
}

int HScriptFlow::RunIf() const
{
    if (m_condition->IsTrue())
        return RunItems();
    return m_next ? m_next->Run() : kRunGoOn;
}

int HScriptFlow::RunSelect() const
{
    HValue selected = m_condition->GetValue();
    for (const auto& part : m_cases) {
        if (part->m_condition->GetValue().Compare(selected) == 0)
            return part->RunItems();
    }
    return m_next ? m_next->RunItems() : kRunGoOn;
}

int HScriptFlow::RunFor() const
{
    const char* variable = m_tokens[1].GetText() + 1;
    int64_t last = GetTokenValue(m_tokens[5].GetText()).GetInt();
    for (int64_t i = GetTokenValue(m_tokens[3].GetText()).GetInt(); i <= last; ++i) {
        SetIntVariable(variable, static_cast<int32_t>(i));
        int step = LoopStep(RunItems());
        if (step >= 0)
            return step;
    }
    return kRunGoOn;
}

int HScriptFlow::RunForEach() const
{
    const char* variable = m_tokens[2].GetText() + 1;
    const char* listName = m_tokens[4].GetText() + 1;
    HObject* list = FindObject(listName);
    if (!list) {
        // Every value of a repeated request parameter, taken before the body
        // can change the list.
        std::vector<HValue> values;
        HProperties& parameters = GetScriptHost().GetRequestParameters();
        for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
            HProperty* parameter = HProperties::ItemAt(position);
            if (StrICmp(parameter->GetName().GetText(), listName) == 0 && StrICmp(listName, variable) != 0)
                values.push_back(parameter->GetValue());
        }
        for (const HValue& value : values) {
            SetVariable(variable, value);
            int step = LoopStep(RunItems());
            if (step >= 0)
                return step;
        }
        return kRunGoOn;
    }
    if (HVector* vector = InterfaceOf<HVector>(list)) {
        // By the iterator: vectors that only walk (ids, calendar dates)
        // answer no count and no elements by index.
        HVectorIterator* elements = vector->GetIterator();
        while (elements->HasNext()) {
            HValue value = *elements->GetNext();
            SetVariable(variable, value);
            int step = LoopStep(RunItems());
            if (step >= 0)
                return step;
        }
        return kRunGoOn;
    }
    HIterator* iterator = nullptr;
    if (HCollection* collection = InterfaceOf<HCollection>(list))
        iterator = collection->GetIterator();
    else if (HMap* map = InterfaceOf<HMap>(list))
        iterator = map->Iterate();
    if (!iterator)
        return kRunGoOn;
    const char* filter = m_tokens[5].GetText();
    while (iterator->HasNext()) {
        HObject* element = iterator->GetNext();
        if (filter[0] && !GetScriptHost().AcceptElement(element, filter))
            continue;
        SetObjectVariable(variable, element);
        int step = LoopStep(RunItems());
        if (step >= 0)
            return step;
    }
    return kRunGoOn;
}

int HScriptFlow::Invoke(HArgs& arguments) const
{
    ScopeGuard scope(HScriptScope::kSubroutine, this);
    for (int32_t i = 2; i < m_tokens.GetCount(); ++i) {
        if (!m_tokens.IsName(i))
            continue;
        const HValue* argument = arguments.GetAt(i - 2);
        HValue bound;
        if (argument->GetTag() == HValue::kObject) {
            if (argument->GetObject())
                bound.SetObject(argument->GetObject());
        } else if (!argument->IsEmpty()) {
            bound = *argument;
        }
        SetLocalValue(m_tokens[i].GetText() + 1, bound);
    }
    return RunItems();
}

void HScriptInclude::ResolveName(HBasicString<>& out) const
{
    int dollar = m_text.FindChar('$');
    if (dollar < 0) {
        out = m_text;
        return;
    }
    const char* text = m_text.GetText();
    int position = dollar + 1;
    HBasicString<> name = ReadEmbedName(text, m_text.GetLength(), position, true);
    HValue value = LookupValue(name.GetText());
    out.Assign(text, dollar);
    out.Append(GetValueText(value));
    out.Append(text + position);
}

void HScriptInclude::Load()
{
    m_loaded = true;
    for (HScriptInclude* loaded : LoadedIncludes()) {
        if (loaded->m_text.Compare(m_text) == 0) {
            m_shared = loaded;
            return;
        }
    }
    HBasicString<> name;
    ResolveName(name);
    HBasicString<0, char> bytes;
    if (!GetScriptHost().GetTemplateLoader().Load(name.GetText(), bytes))
        return;
    try {
        ParseTemplate(*this, bytes.GetText(), static_cast<size_t>(bytes.GetLength()), false);
    } catch (...) {
        Clear();
        throw;
    }
    LoadedIncludes().push_back(this);
}

int HScriptInclude::Run()
{
    if (!m_loaded)
        Load();
    if (m_shared)
        return m_shared->Run();
    ScopeGuard scope(HScriptScope::kInclude, this);
    return RunItems();
}
