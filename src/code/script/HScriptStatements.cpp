// Statement lines (see HScriptItem.h): assignments to variables and object
// properties, object assignment with "set", locals with "var", calls of
// subroutines and object methods. Unknown names and missing objects never
// fail: the statement does what it does with an empty value.
#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "script/HScriptHost.h"
#include "script/HScriptItem.h"
#include "script/HScriptSubMap.h"
#include "script/ScriptErrors.h"
#include "script/ScriptNames.h"
#include "script/ScriptOutput.h"
#include "script/ScriptVariables.h"
#include "script/TextWithLinks.h"

namespace {

bool HasDot(const HBasicString<>& token)
{
    return token.FindChar('.') >= 0;
}

const char* NameOf(const HBasicString<>& token)
{
    return token.GetText() + (token.GetText()[0] == '$' ? 1 : 0);
}

bool IsNull(const HBasicString<>& token)
{
    return StrICmp(token.GetText(), "null") == 0;
}

[[noreturn]] void ThrowSyntaxError()
{
    HTHROW(HServerException, ScriptError::kSyntax);
}

// The text with every "$name" replaced by its value's text.
HValue SubstituteNames(const HBasicString<>& token)
{
    const char* text = token.GetText();
    int length = token.GetLength();
    HBasicString<> out;
    int position = 0;
    while (position < length) {
        char c = text[position];
        if (c == '$' && position + 1 < length && StartsEmbedName(text[position + 1])) {
            bool longForm = position == 0 || text[position - 1] != '.';
            ++position;
            HBasicString<> name = ReadEmbedName(text, length, position, longForm);
            out.Append(GetValueText(LookupValue(name.GetText())));
        } else {
            out.Append(text + position, 1);
            ++position;
        }
    }
    HValue value;
    value.SetString(out);
    return value;
}

} // namespace

HValue MakeArgument(const HBasicString<>& token)
{
    const char* text = token.GetText();
    if (text[0] == '$') {
        HValue value = LookupValue(text + 1);
        if (!value.IsEmpty())
            return value;
        if (HObject* object = FindObject(text + 1)) {
            value.SetObject(object);
            return value;
        }
        return SubstituteNames(token);
    }
    if (token.FindChar('$') >= 0)
        return SubstituteNames(token);
    HValue value;
    value.Parse(text, token.GetLength());
    return value;
}

HObject* SplitObjectPath(const HBasicString<>& token, HBasicString<>& member)
{
    member.Assign(nullptr, 0);
    int dot = token.ReverseFindChar('.');
    if (dot < 0 || dot == token.GetLength() - 1 || dot <= 1 || token.GetText()[0] != '$')
        return nullptr;
    HBasicString<> path(token.GetText() + 1, dot - 1);
    HObject* object = FindObject(path.GetText());
    if (object)
        member.Assign(token.GetText() + dot + 1, token.GetLength() - dot - 1);
    return object;
}

int HScriptLine::Run()
{
    switch (m_type) {
    case kAssign:
        RunAssign();
        break;
    case kSet:
        RunSet();
        break;
    case kInit:
        RunInit();
        break;
    case kToggle:
        RunToggle();
        break;
    case kInc:
        RunInc();
        break;
    case kOptions:
        RunOptions();
        break;
    case kView:
        RunView();
        break;
    case kCall:
        return RunCall();
    case kExit:
        return kRunExit;
    case kContinue:
        return kRunContinue;
    case kAbort:
        return kRunAbort;
    case kSortArguments:
        SortRequestParameters();
        break;
    case kVar:
        RunVar();
        break;
    case kVarSet:
        RunVarSet();
        break;
    default:
        break;
    }
    return kRunGoOn;
}

int HScriptLine::CallSub(HScriptSub& sub, int32_t first) const
{
    HArgs arguments;
    for (int32_t i = first; i < m_tokens.GetCount(); ++i)
        arguments.Add(MakeArgument(m_tokens[i]));
    return sub.Invoke(arguments);
}

HValue HScriptLine::CallPath(const HBasicString<>& token, int32_t first) const
{
    HBasicString<> member;
    HObject* object = SplitObjectPath(token, member);
    if (object && !member.IsEmpty())
        return CallListMethod(object, member.GetText(), first);
    if (!HasDot(token)) {
        const char* name = NameOf(token);
        HScriptSub* sub = GetScriptSubMap().Find(name);
        if (!sub) {
            if (const HValue* indirect = FindVariable(name))
                sub = GetScriptSubMap().Find(GetValueText(*indirect));
        }
        if (sub)
            CallSub(*sub, first);
    }
    return HValue();
}

int HScriptLine::RunCall() const
{
    const HBasicString<>& token = m_tokens[1];
    HValue indirect;
    const char* name = token.GetText();
    if (name[0] == '$') {
        indirect = LookupValue(name + 1);
        name = GetValueText(indirect);
    }
    HScriptSub* sub = GetScriptSubMap().Find(name);
    if (!sub) {
        if (token.GetText()[0] != '$')
            HTHROW(HServerException, ScriptError::kUndefinedSubroutine);
        return kRunGoOn;
    }
    return CallSub(*sub, 2) == kRunAbort ? kRunAbort : kRunGoOn;
}

int32_t HScriptLine::SumStart() const
{
    int32_t count = m_tokens.GetCount();
    if (!m_tokens.HasLoneSign())
        return -1;
    if (m_type == kAssign && count > 3 && m_tokens[1].Compare("=") == 0)
        return 2;
    if (m_type == kVar && count != 4)
        return 3;
    return -1;
}

bool HScriptLine::EvaluateSum(int32_t first, HValue& out) const
{
    if (m_sumNode) {
        out.SetInt(HEvalItems(m_sumNode).GetInt());
        return true;
    }
    HEvalItems expression;
    int32_t position = first;
    try {
        expression.Parse(m_tokens, position);
    } catch (const HToolsException& error) {
        if (error.GetCode() != ScriptError::kSyntax)
            throw;
        return false;
    }
    out.SetInt(expression.GetInt());
    return true;
}

void HScriptLine::RunAssign() const
{
    const HBasicString<>& target = m_tokens[0];
    if (m_tokens[1].Compare("=") != 0) {
        CallPath(target, 1);
        return;
    }
    HValue value;
    bool hasValue = false;
    int32_t count = m_tokens.GetCount();
    if (count == 3) {
        value = GetTokenValue(m_tokens[2].GetText());
        hasValue = true;
        if (value.IsEmpty() && HasDot(m_tokens[2]))
            value = CallPath(m_tokens[2], 3);
    } else if (SumStart() == 2) {
        hasValue = EvaluateSum(2, value);
    } else if (count > 3 && HasDot(m_tokens[2])) {
        value = CallPath(m_tokens[2], 3);
        hasValue = true;
    }
    if (HasDot(target)) {
        HBasicString<> property;
        HObject* object = SplitObjectPath(target, property);
        if (!object || property.IsEmpty() || property.GetLastChar() == '$')
            return;
        if (hasValue && value.GetTag() != HValue::kObject)
            object->SetProperty(property.GetText(), value);
        else
            object->RemoveProperty(property.GetText());
        return;
    }
    if (hasValue && !value.IsEmpty() && value.GetTag() != HValue::kObject)
        SetVariable(NameOf(target), value);
    else
        UnsetVariable(NameOf(target));
}

HObject* HScriptLine::SourceObject(int32_t index) const
{
    const HBasicString<>& source = m_tokens[index];
    if (IsNull(source))
        return nullptr;
    HObject* object = m_tokens.GetCount() == index + 1 ? FindObject(NameOf(source)) : nullptr;
    return object ? object : CallPath(source, index + 1).GetObject();
}

void HScriptLine::RunSet() const
{
    const HBasicString<>& target = m_tokens[1];
    HObject* parent = nullptr;
    HBasicString<> child;
    if (HasDot(target)) {
        parent = SplitObjectPath(target, child);
        if (!parent || child.IsEmpty() || child.GetLastChar() == '$')
            return;
    }
    HObject* object = SourceObject(3);
    if (!object) {
        if (parent)
            parent->RemoveObject(child.GetText());
        else
            UnsetVariable(NameOf(target));
        return;
    }
    if (!parent)
        SetObjectVariable(NameOf(target), object);
    else if (!object->GetInterface(IFACE_RELATION))
        parent->SetObject(child.GetText(), object);
}

void HScriptLine::RunInit() const
{
    const char* name = NameOf(m_tokens[1]);
    const HValue* current = FindVariable(name);
    HValue assembled;
    if ((current && !current->IsEmpty()) || GetDateTimeFromParts(name, assembled))
        return;
    SetVariable(name, GetTokenValue(m_tokens[3].GetText()));
}

void HScriptLine::RunToggle() const
{
    const char* name = NameOf(m_tokens[1]);
    const HValue* found = FindVariable(name);
    HValue first = MakeArgument(m_tokens[2]);
    if (!found) {
        HValue assembled;
        if (!GetDateTimeFromParts(name, assembled))
            SetVariable(name, first);
        return;
    }
    // A copy: making the arguments may change the request parameters.
    HValue current = *found;
    HValue next = first;
    for (int32_t i = 2; i + 1 < m_tokens.GetCount(); ++i) {
        if (MakeArgument(m_tokens[i]).Compare(current) == 0) {
            next = MakeArgument(m_tokens[i + 1]);
            break;
        }
    }
    SetVariable(name, next);
}

void HScriptLine::RunInc() const
{
    const char* name = NameOf(m_tokens[1]);
    const HValue* current = FindVariable(name);
    if (!current)
        return;
    uint32_t value = static_cast<uint32_t>(current->GetInt());
    int32_t step = m_tokens[2].IsEmpty() ? 1 : GetTokenValue(m_tokens[2].GetText()).GetInt();
    SetIntVariable(name, static_cast<int32_t>(value + static_cast<uint32_t>(step)));
}

void HScriptLine::RunVar() const
{
    if (HasDot(m_tokens[1]))
        ThrowSyntaxError();
    const char* name = NameOf(m_tokens[1]);
    HValue value;
    bool hasValue = false;
    if (m_tokens.GetCount() == 4) {
        value = GetTokenValue(m_tokens[3].GetText());
        hasValue = !value.IsEmpty();
    } else if (SumStart() == 3) {
        hasValue = EvaluateSum(3, value);
    }
    if (!hasValue && HasDot(m_tokens[3])) {
        value = CallPath(m_tokens[3], 4);
        hasValue = true;
    }
    if (!hasValue || value.IsEmpty() || value.GetTag() == HValue::kObject) {
        DeclareLocal(name);
        return;
    }
    if (!SetLocalValue(name, value))
        ThrowSyntaxError();
}

void HScriptLine::RunVarSet() const
{
    if (HasDot(m_tokens[2]))
        ThrowSyntaxError();
    const char* name = NameOf(m_tokens[2]);
    HObject* object = SourceObject(4);
    if (!object) {
        DeclareLocal(name);
        return;
    }
    if (!SetLocalObject(name, object))
        ThrowSyntaxError();
}

void HScriptLine::RunView() const
{
    HScriptHost& host = GetScriptHost();
    bool enlarged = GetTokenValue(m_tokens[2].GetText()).GetInt() == 0 && host.IsInternetExplorer();
    bool teletype = GetTokenValue(m_tokens[5].GetText()).GetInt() == 0;
    if (teletype)
        WriteOutput("<tt>");
    if (enlarged)
        WriteOutput("<font size=+1>");
    // Copied: the text form of a non-text value lives only until the next one is made.
    HBasicString<> text(GetValueText(GetTokenValue(m_tokens[1].GetText())));
    HBasicString<> replyPrefix(GetValueText(GetTokenValue(m_tokens[3].GetText())));
    PutTextWithLinks(text.GetText(), replyPrefix.IsEmpty() ? nullptr : replyPrefix.GetText(), false, true, false,
                     false);
    if (enlarged)
        WriteOutput("</font>");
    if (teletype)
        WriteOutput("</tt>");
}
