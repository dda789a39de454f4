// The page script (see HScript.h). Only top-level items are examined for the
// closing body tag: one inside a block or an include moves the page-end
// hooks to the end of the page.
#include "script/HScript.h"

#include <string_view>

#include "TXTools/HBasicString.h"
#include "objects/HReferenceMap.h"
#include "script/HScriptHost.h"
#include "script/HScriptSubMap.h"
#include "script/HScriptSyntaxException.h"
#include "script/HTemplateLoader.h"
#include "script/ScriptVariables.h"

namespace {

bool ClosesBody(const HBasicString<>& text)
{
    std::string_view view(text.GetText(), static_cast<size_t>(text.GetLength()));
    return view.find("</body") != std::string_view::npos || view.find("</BODY") != std::string_view::npos ||
           view.find("</Body") != std::string_view::npos;
}

} // namespace

void HScript::Load(const char* bytes, size_t length)
{
    ForgetLoadedIncludes();
    try {
        ParseTemplate(m_root, bytes, length, true);
    } catch (const HScriptSyntaxException& error) {
        GetScriptHost().SetErrorLine(error.GetTemplateLine());
        throw;
    }
}

bool HScript::LoadPage(const char* name)
{
    HBasicString<0, char> bytes;
    if (!GetScriptHost().GetTemplateLoader().Load(name, bytes))
        return false;
    Load(bytes.GetText(), static_cast<size_t>(bytes.GetLength()));
    return true;
}

void HScript::RunPageEnd()
{
    m_footerDone = true;
    GetScriptHost().WritePageEnd();
}

void HScript::Output()
{
    for (const auto& item : m_root.GetItems()) {
        if (!m_footerDone && ClosesBody(item->GetText()))
            RunPageEnd();
        if (item->IsKind(HScriptFlow::kSubroutine))
            continue;
        if (item->Run())
            break;
    }
    if (!m_footerDone && GetScriptHost().HasDefaultHtmlHeader())
        RunPageEnd();
}

void HScript::EndRequest()
{
    m_root.Clear();
    ForgetLoadedIncludes();
    GetScriptSubMap().Clear();
    GetScriptScope().Clear();
    GetReferenceMap().Clear();
    m_footerDone = false;
}

HScript& GetScript()
{
    static HScript script;
    return script;
}
