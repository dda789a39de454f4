// The page run: the template file is read whole and parsed, then run; the
// server decides when the header block goes out.
#include "QV/system/root/HQVPageScript.h"

#include <string>

#include "QV/server/HServer.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HServerServices.h"
#include "script/HCompiledTemplate.h"
#include "script/HScript.h"

namespace {
constexpr int kMissingPage = 302;
}

// Withdraws the three registrations only while this object is still the registered runner, so
// destroying a runner that another has replaced leaves the newer one's in place. The host and the
// sink are members and die with this object, so their registered pointers must go with it.
HQVPageScript::~HQVPageScript()
{
    if (GetPageScript() == this) {
        SetPageScript(nullptr);
        SetScriptHost(nullptr);
        SetPageOutput(nullptr);
    }
}

void HQVPageScript::Install()
{
    SetPageScript(this);
    SetScriptHost(&m_host);
    SetPageOutput(&m_output);
}

void HQVPageScript::StartOutput()
{
    m_outputStarted = true;
}

bool HQVPageScript::RunCompiled(const char* page)
{
    const char* defaultPage = dynamic_cast<HServer&>(*GetServer()).GetDefaultPage();
    m_page = page && page[0] ? page : defaultPage ? defaultPage : "";
    HScript& script = GetScript();
    if (m_page.IsEmpty() || !script.LoadCompiledPage(m_page.GetText()))
        return false;
    // The body counts as started before the first template statement runs, so IsBodyStarted is
    // already true if the run throws half way.
    StartOutput();
    script.OutputCompiled();
    return true;
}

// Depends on RunCompiled having set m_page: path only says where the bytes are read, while m_page
// names the page to the script. Without a page name no source time is passed on.
void HQVPageScript::RunFile(const char* path)
{
    std::optional<uint32_t> time = m_page.IsEmpty() ? std::nullopt : GetSourceTime(m_page.GetText());
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        HTHROW(HServerException, kMissingPage);
    HScript& script = GetScript();
    script.Load(bytes.data(), bytes.size(), m_page.GetText(), time);
    StartOutput();
    script.Output();
}

void HQVPageScript::CompilePending(const char* page)
{
    GetScript().CompilePending(page);
}

void HQVPageScript::EndRequest()
{
    GetScript().EndRequest();
    m_outputStarted = false;
    m_page = "";
}
