// The page run: the template file is read whole and parsed, then run; the
// server decides when the header block goes out.
#include "QV/HQVPageScript.h"

#include <string>

#include "TXTools/FileOperations.h"
#include "TXTools/HException.h"
#include "objects/HServerServices.h"
#include "script/HScript.h"

namespace {
constexpr int kMissingPage = 302;
}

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

void HQVPageScript::RunFile(const char* path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        HTHROW(HServerException, kMissingPage);
    HScript& script = GetScript();
    script.Load(bytes.data(), bytes.size());
    m_outputStarted = true;
    script.Output();
}

void HQVPageScript::EndRequest()
{
    GetScript().EndRequest();
    m_outputStarted = false;
}
