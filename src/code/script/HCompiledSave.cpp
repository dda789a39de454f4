// Writing the parse tree as compiled nodes (see HCompiledNodes.h): text,
// embeds and includes hold one string; statements their tokens and, for an
// arithmetic value, its expression parsed now (a value that does not parse
// makes the whole template uncacheable); blocks their tokens or conditions
// and their items. Subroutine definitions are left out of the items and
// written ahead of the root by SaveSubs.
#include "script/HCompiledNodes.h"
#include "script/HCompiledWriter.h"
#include "script/HScriptItem.h"

namespace {

// A node holding one string: text, embed or include.
bool SaveWithText(HCompiledWriter& writer, uint16_t type, const HBasicString<>& text)
{
    size_t start = writer.Open(type);
    writer.WriteString(text);
    writer.Close(start);
    return true;
}

} // namespace

bool HScriptItem::Save(HCompiledWriter& writer) const
{
    return SaveWithText(writer, compiled::kText, m_text);
}

bool HScriptEmbed::Save(HCompiledWriter& writer) const
{
    return SaveWithText(writer, compiled::kEmbed, m_text);
}

bool HScriptInclude::Save(HCompiledWriter& writer) const
{
    return SaveWithText(writer, compiled::kInclude, m_text);
}

bool HScriptLine::Save(HCompiledWriter& writer) const
{
    int32_t sumStart = SumStart();
    const uint8_t fields[4] = {static_cast<uint8_t>(m_type), 0, static_cast<uint8_t>(sumStart >= 0 ? 1 : 0), 0};
    size_t start = writer.Open(compiled::kStatement, fields);
    writer.WriteTokens(m_tokens);
    if (sumStart >= 0) {
        HEvalItems sum;
        int32_t position = sumStart;
        sum.Parse(m_tokens, position);
        sum.Save(writer);
    }
    writer.Close(start);
    return true;
}

void HScriptFlow::SaveItems(HCompiledWriter& writer, size_t start) const
{
    size_t count = 0;
    for (const auto& item : m_items)
        count += item->Save(writer) ? 1 : 0;
    writer.SetFlowCount(start, count);
}

void HScriptFlow::SaveBranch(HCompiledWriter& writer, uint8_t kind) const
{
    size_t start = writer.OpenFlow(compiled::kFlow, kind, m_condition != nullptr);
    if (m_condition)
        m_condition->Save(writer);
    SaveItems(writer, start);
    writer.Close(start);
}

void HScriptFlow::SaveIf(HCompiledWriter& writer) const
{
    size_t start = writer.OpenFlow(compiled::kFlow, kIf, false);
    size_t branches = 0;
    for (const HScriptFlow* branch = this; branch; branch = branch->m_next.get(), ++branches)
        branch->SaveBranch(writer, static_cast<uint8_t>(branch->m_type));
    writer.SetFlowCount(start, branches);
    writer.Close(start);
}

void HScriptFlow::SaveSelect(HCompiledWriter& writer) const
{
    size_t start = writer.OpenFlow(compiled::kFlow, kSelect, true);
    m_condition->Save(writer);
    for (const auto& part : m_cases)
        part->SaveBranch(writer, kCase);
    if (m_next)
        m_next->SaveBranch(writer, kDefault);
    writer.SetFlowCount(start, m_cases.size() + (m_next ? 1 : 0));
    writer.Close(start);
}

bool HScriptFlow::Save(HCompiledWriter& writer) const
{
    if (m_type == kIf) {
        SaveIf(writer);
        return true;
    }
    if (m_type == kSelect) {
        SaveSelect(writer);
        return true;
    }
    size_t start = writer.OpenFlow(compiled::kFlow, static_cast<uint8_t>(m_type), m_tokens.GetCount() > 0);
    writer.WriteTokens(m_tokens);
    SaveItems(writer, start);
    writer.Close(start);
    return true;
}

void HScriptSub::SaveDefinition(HCompiledWriter& writer) const
{
    size_t start = writer.OpenFlow(compiled::kSubroutine, kSubroutine, true);
    writer.WriteTokens(m_tokens);
    SaveItems(writer, start);
    writer.Close(start);
}

void HScriptFlow::SaveSubs(HCompiledWriter& writer) const
{
    for (const auto& item : m_items) {
        auto* entry = dynamic_cast<const HScriptSubEntry*>(item.get());
        if (entry && entry->GetSub()) {
            entry->GetSub()->SaveDefinition(writer);
            entry->GetSub()->SaveSubs(writer);
        } else if (auto* flow = dynamic_cast<const HScriptFlow*>(item.get()); flow && !flow->IsKind(kInclude)) {
            // An include's subroutines are its own file's, registered when it is read.
            flow->SaveSubs(writer);
        }
    }
    if (m_next)
        m_next->SaveSubs(writer);
    for (const auto& part : m_cases)
        part->SaveSubs(writer);
}

void HScriptInclude::SaveAsRoot(HCompiledWriter& writer) const
{
    SaveSubs(writer);
    size_t start = writer.OpenFlow(compiled::kFlow, kPlain, false);
    SaveItems(writer, start);
    writer.Close(start);
}
