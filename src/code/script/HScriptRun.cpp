// Running the tree (see HScriptItem.h): text and embeds write to the page
// output, blocks run their items, subroutines and includes run in scopes of
// their own. Every scope push is paired with its pop by a guard, so an
// exception leaving a body leaves the scope stack as it found it. The loops,
// parameter binding and includes are shared with the compiled run.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "script/HCompiledNodes.h"
#include "script/HCompiledRun.h"
#include "script/HCompiledTemplate.h"
#include "script/HScript.h"
#include "script/HScriptHost.h"
#include "script/HScriptItem.h"
#include "script/HTemplateLoader.h"
#include "script/ScriptErrors.h"
#include "script/ScriptNames.h"
#include "script/RunDepthGuard.h"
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

// The includes loaded in this process, found by their written names.
std::vector<HScriptInclude*>& LoadedIncludes()
{
    static std::vector<HScriptInclude*> includes;
    return includes;
}

// The includes compiled pages made as they ran.
std::vector<std::unique_ptr<HScriptInclude>>& CompiledIncludes()
{
    static std::vector<std::unique_ptr<HScriptInclude>> includes;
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

void FreeCompiledIncludes()
{
    LoadedIncludes().clear();
    CompiledIncludes().clear();
}

HScriptInclude* FindLoadedInclude(const char* name)
{
    for (HScriptInclude* loaded : LoadedIncludes())
        if (loaded->GetText().Compare(name) == 0)
            return loaded;
    return nullptr;
}

int RunIncludeNamed(const HBasicString<>& name)
{
    HScriptInclude* include = FindLoadedInclude(name.GetText());
    // One made before that found no template is used again, so a loop
    // does not make one per pass.
    for (auto& made : CompiledIncludes())
        if (!include && made->GetText().Compare(name.GetText()) == 0)
            include = made.get();
    if (!include) {
        CompiledIncludes().push_back(std::make_unique<HScriptInclude>(name, true));
        include = CompiledIncludes().back().get();
    }
    return include->Run();
}

int HScriptItem::Run()
{
    GetPageOutput().Write(m_text.GetText(), m_text.GetLength());
    return kRunGoOn;
}

void WriteEmbedded(const char* name, HVariableSlot* slot)
{
    const bool raw = name[0] == '_';
    if (raw)
        ++name;
    // A plain variable is written from where it is held, without a copy.
    const HValue* variable = nullptr;
    if (std::strchr(name, '.') == nullptr)
        variable = slot ? FindVariableBySlot(name, *slot) : FindVariable(name);
    HValue looked;
    if (!variable)
        looked = LookupValue(name);
    const char* text = GetValueText(variable ? *variable : looked);
    int length = static_cast<int>(std::strlen(text));
    if (length == 0)
        return;
    if (raw)
        GetPageOutput().Write(text, length);
    else
        GetScriptHost().WriteEscaped(text, length);
}

int HScriptEmbed::Run()
{
    WriteEmbedded(m_text.GetText(), &m_slot);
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

int RunForLoop(const HScriptTokens& tokens, const std::function<int()>& body)
{
    const char* variable = tokens[1].GetText() + 1;
    int64_t last = GetTokenValue(tokens[5].GetText()).GetInt();
    HVariableSlot slot;
    HValue number;
    for (int64_t i = GetTokenValue(tokens[3].GetText()).GetInt(); i <= last; ++i) {
        SetVariableBySlot(variable, number.SetInt(static_cast<int32_t>(i)), slot);
        int step = LoopStep(body());
        if (step >= 0)
            return step;
    }
    return kRunGoOn;
}

int RunForEachLoop(const HScriptTokens& tokens, const std::function<int()>& body)
{
    const char* variable = tokens[2].GetText() + 1;
    const char* listName = tokens[4].GetText() + 1;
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
            int step = LoopStep(body());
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
            int step = LoopStep(body());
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
    const char* filter = tokens[5].GetText();
    while (iterator->HasNext()) {
        HObject* element = iterator->GetNext();
        if (filter[0] && !GetScriptHost().AcceptElement(element, filter))
            continue;
        SetObjectVariable(variable, element);
        int step = LoopStep(body());
        if (step >= 0)
            return step;
    }
    return kRunGoOn;
}

int HScriptFlow::RunFor() const
{
    return RunForLoop(m_tokens, [this] { return RunItems(); });
}

int HScriptFlow::RunForEach() const
{
    return RunForEachLoop(m_tokens, [this] { return RunItems(); });
}

int HScriptSub::Invoke(HArgs& arguments) const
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
    return m_compiled ? RunChildren(HBSFlow(m_compiled)) : RunItems();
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

HScriptInclude::~HScriptInclude()
{
    if (m_compiledBody) {
        // The embed slots are keyed by node address (HCompiledRun.cpp).
        std::free(m_compiledBody);
        ForgetVariableSlots();
    }
}

bool HScriptInclude::LoadCompiled()
{
    m_compiledRoot = ::LoadCompiled(m_loadedName.GetText(), GetScript().IsCheckingTimeStamps(), m_compiledBody);
    return m_compiledRoot != nullptr;
}

void HScriptInclude::Load()
{
    m_loaded = true;
    if (HScriptInclude* loaded = FindLoadedInclude(m_text.GetText())) {
        m_shared = loaded;
        return;
    }
    ResolveName(m_loadedName);
    if (m_preferCompiled && LoadCompiled()) {
        LoadedIncludes().push_back(this);
        return;
    }
    std::optional<uint32_t> time = ::GetSourceTime(m_loadedName.GetText());
    HBasicString<0, char> bytes;
    if (!GetScriptHost().GetTemplateLoader().Load(m_loadedName.GetText(), bytes))
        return;
    try {
        ParseTemplate(*this, bytes.GetText(), static_cast<size_t>(bytes.GetLength()), false);
    } catch (...) {
        Clear();
        throw;
    }
    LoadedIncludes().push_back(this);
    if (time) {
        m_sourceTime = *time;
        GetScript().AddPendingInclude(this);
    }
}

int HScriptInclude::Run()
{
    if (!m_loaded)
        Load();
    if (m_shared)
        return m_shared->Run();
    ScopeGuard scope(HScriptScope::kInclude, this);
    return m_compiledRoot ? RunChildren(HBSFlow(m_compiledRoot)) : RunItems();
}
