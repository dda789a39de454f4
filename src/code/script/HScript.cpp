// The page script (see HScript.h). Only top-level items are examined for the
// closing body tag: one inside a block or an include moves the page-end
// hooks to the end of the page. The compiled page's body stays allocated
// until the request ends, as its subroutines stay registered until then.
#include "script/HScript.h"

#include <cstdlib>
#include <string_view>

#include "TXTools/strings/HBasicString.h"
#include "objects/model/HReferenceMap.h"
#include "script/HCompiledRun.h"
#include "script/HCompiledTemplate.h"
#include "script/HCompiledWriter.h"
#include "script/HScriptHost.h"
#include "script/HScriptSubMap.h"
#include "script/HScriptSyntaxException.h"
#include "script/HTemplateLoader.h"
#include "script/ScriptVariables.h"

namespace {

// Three spellings are recognised; a mixed one such as "</bODY" is not. The closing ">" is left
// out, so "</body >" matches too.
bool ClosesBody(std::string_view text)
{
    return text.find("</body") != std::string_view::npos || text.find("</BODY") != std::string_view::npos ||
           text.find("</Body") != std::string_view::npos;
}

} // namespace

void HScript::Load(const char* bytes, size_t length, const char* name, std::optional<uint32_t> sourceTime)
{
    ForgetLoadedIncludes();
    // Parsing replaces the tree that held the includes parsed so far.
    m_pendingIncludes.clear();
    // Cleared before parsing, so a page that fails with a syntax error has no name and
    // CompilePending skips it.
    m_sourceName = "";
    try {
        ParseTemplate(m_root, bytes, length, true);
    } catch (const HScriptSyntaxException& error) {
        GetScriptHost().SetErrorLine(error.GetTemplateLine());
        throw;
    }
    if (name && sourceTime) {
        m_sourceName = name;
        m_sourceTime = *sourceTime;
    }
}

bool HScript::LoadPage(const char* name)
{
    // The time stamp is taken before the bytes are read: a template changed in between leaves an
    // older stamp on its compiled file, not a newer one on old content.
    std::optional<uint32_t> time = GetSourceTime(name);
    HBasicString<0, char> bytes;
    if (!GetScriptHost().GetTemplateLoader().Load(name, bytes))
        return false;
    Load(bytes.GetText(), static_cast<size_t>(bytes.GetLength()), name, time);
    return true;
}

void HScript::RunPageEnd()
{
    m_footerDone = true;
    GetScriptHost().WritePageEnd();
}

bool HScript::RunTopLevel(std::string_view text, const std::function<int()>& run)
{
    // The hooks go ahead of the whole item, not just ahead of the tag inside it. Any result of run
    // other than kRunGoOn, continue included, ends the page.
    if (!m_footerDone && ClosesBody(text))
        RunPageEnd();
    return run() == kRunGoOn;
}

void HScript::Output()
{
    for (const auto& item : m_root.GetItems()) {
        const HBasicString<>& text = item->GetText();
        bool definition = item->IsKind(HScriptFlow::kSubroutine);
        if (!RunTopLevel({text.GetText(), static_cast<size_t>(text.GetLength())},
                         [&item, definition] { return definition ? kRunGoOn : item->Run(); }))
            break;
    }
    // Reached after an early exit as well, so a page that stops before its closing tag can still
    // get its hooks.
    if (!m_footerDone && GetScriptHost().HasDefaultHtmlHeader())
        RunPageEnd();
}

bool HScript::LoadCompiledPage(const char* name)
{
    uint8_t* body = nullptr;
    const uint8_t* root = LoadCompiled(name, m_checkTimeStamps, body);
    if (!root)
        return false;
    // The list takes over the malloc'd body, and root points into it. A second page loaded in the
    // request replaces the root but keeps the earlier body.
    m_compiledBodies.push_back(body);
    m_compiledRoot = root;
    return true;
}

void HScript::OutputCompiled()
{
    HBSFlow root(m_compiledRoot);
    for (const uint8_t* node = root.FirstItem(); node < root.End(); node = HBSBase(node).Next()) {
        // Stays empty for nodes other than text, so those cannot trigger the hooks.
        std::string_view text;
        if (HBSBase(node).Type() == compiled::kText) {
            HBSString chunk(HBSBase(node).FirstChild());
            text = {chunk.Text(), static_cast<size_t>(chunk.Length())};
        }
        if (!RunTopLevel(text, [node] { return RunNode(node); }))
            break;
    }
    if (!m_footerDone && GetScriptHost().HasDefaultHtmlHeader())
        RunPageEnd();
}

void HScript::CompilePending(const char* name)
{
    if (!HasRunFromCache() && name && !m_sourceName.IsEmpty() && m_sourceName.Compare(name) == 0) {
        SaveCompiled(m_sourceName.GetText(), m_sourceTime, [this](HCompiledWriter& writer) {
            // Subroutines are written first because their entries in the flow save no node of
            // their own.
            m_root.SaveSubs(writer);
            m_root.Save(writer);
        });
    }
    // Runs even when the page came from its compiled file, since an include may still have been
    // parsed.
    for (HScriptInclude* include : m_pendingIncludes) {
        SaveCompiled(include->GetLoadedName().GetText(), include->GetSourceTime(),
                     [include](HCompiledWriter& writer) { include->SaveAsRoot(writer); });
    }
    m_pendingIncludes.clear();
}

void HScript::FreeCompiledPages()
{
    for (uint8_t* body : m_compiledBodies)
        std::free(body);
    if (!m_compiledBodies.empty())
        ForgetVariableSlots();  // the embed slots are keyed by node address
    m_compiledBodies.clear();
    m_compiledRoot = nullptr;
}

// CompilePending must run before this, as the tree and the pending list it reads are emptied here.
// The time stamp setting carries over to the next request.
void HScript::EndRequest()
{
    m_root.Clear();
    ForgetLoadedIncludes();
    m_pendingIncludes.clear();
    m_sourceName = "";
    // Must precede the two frees below: compiled subroutines hold pointers to nodes inside those
    // bodies.
    GetScriptSubMap().Clear();
    FreeCompiledIncludes();
    FreeCompiledPages();
    GetScriptScope().Clear();
    GetReferenceMap().Clear();
    ForgetVariableSlots();
    m_footerDone = false;
}

HScript& GetScript()
{
    static HScript script;
    return script;
}
