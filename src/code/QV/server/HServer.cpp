// The server object's run: settings, request, stages, page or job, commit and
// close, with every failure of the guarded steps turned into one error report.
#include "QV/server/HServer.h"

#include <csignal>
#include <cstdio>
#include <new>

#include <cstring>

#include "QV/server/HPageScript.h"
#include "TXTools/files/Environment.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/logs/LogContext.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

constexpr int kOutputReserve = 65536;
// Switches of page one request may make; the next one is an error.
constexpr int kPageSwitchLimit = 4;

HBasicString<> g_programDirectory;

int MethodFromText(const char* text)
{
    if (StrICmp(text, "post") == 0)
        return HServer::kPost;
    if (StrICmp(text, "get") == 0)
        return HServer::kGet;
    if (StrICmp(text, "head") == 0)
        return HServer::kHead;
    return HServer::kNoMethod;
}

// The error code a failure of the guarded run is reported with. A store
// that is busy or locked (cause 12) is the retryable 102, not a file error.
int ErrorCodeOf(const HException& error)
{
    if (const auto* tools = dynamic_cast<const HToolsException*>(&error))
        return tools->GetCode() != 0 || !dynamic_cast<const HSwitchPageException*>(&error) ? tools->GetCode() : 101;
    if (dynamic_cast<const HMemoryException*>(&error))
        return 2;
    if (const auto* file = dynamic_cast<const HFileException*>(&error)) {
        if (dynamic_cast<const HDatabaseException*>(&error) && file->GetCause() == 12)
            return 102;
        return file->GetCause() == HFileException::badSeek ? 4 : 3;
    }
    return 101;
}

} // namespace

HServer::HServer()
{
    HBasicString<> method;
    m_commandLine = GetEnv("REQUEST_METHOD", method) == nullptr;
    SetServer(this);
    SetCharset("UTF-8");
}

HServer::~HServer()
{
    SetServer(nullptr);
}

const HBasicString<>& HServer::GetProgramDirectory()
{
    return g_programDirectory;
}

void HServer::SetProgramDirectory(const char* programPath)
{
    GetAbsoluteDirectory(programPath, g_programDirectory);
}

void HServer::AddOtherProgramName(const char* name)
{
    int slot = 1;
    while (m_programNames[slot] != nullptr)
        ++slot;
    if (slot > kMaxOtherProgramNames)
        HTHROW(HInvalidArgumentException);
    m_programNames[slot] = name;
}

void HServer::SetupUserDirectory()
{
    HBasicString<> folder = m_settings.userDir;
    if (folder.IsEmpty()) {
        folder = g_programDirectory;
    } else if (!IsAbsolutePath(folder.GetText())) {
        HBasicString<> joined;
        joined.Format("%s/%s", g_programDirectory.GetText(), folder.GetText());
        if (!GetFullPath(joined.GetText(), folder))
            folder = joined;
    }
    if (!EndsWithPathSeparator(folder))
        folder += "/";
    SetUserDirectory(folder.GetText());
}

void HServer::Run(int argc, char** argv)
{
    SetProgramDirectory(argc > 0 ? argv[0] : "");
    SetupUserDirectory();

    m_requestMethod = kNoMethod;
    HBasicString<> methodText;
    if (GetEnv("REQUEST_METHOD", methodText)) {
        m_requestMethod = MethodFromText(methodText.GetText());
        if (m_requestMethod == kNoMethod)
            return;
        OnCgiRequest();
    }

    if (!CheckUserDirectory()) {
        WriteFatalError(501, "500 Internal Server Error", "User directory is not found.");
        m_exitCode = 1;
        return;
    }
    try {
        HBasicString<> transaction, temporary;
        transaction.Format("%stx5/data/transaction", GetUserDirectory().GetText());
        temporary.Format("%stx5/tmp", GetUserDirectory().GetText());
        SetUpTransactionStore(transaction.GetText(), temporary.GetText());
    } catch (const HException&) {
        WriteFatalError(403, "500 Internal Server Error", "The data folder cannot be used.");
        m_exitCode = 1;
        return;
    }

    RunGuarded(argc, argv);
}

// A page switch re-enters the run at the page's execution: the request is
// not read again and the stages do not run again.
void HServer::RunGuarded(int argc, char** argv)
{
    bool requestRead = false;
    bool headOnly = false;
    int switches = 0;
    for (bool again = true; again;) {
        again = false;
        try {
            if (!requestRead) {
                requestRead = true;
                headOnly = ReadAndStageRequest(argc, argv);
            }
            if (!headOnly) {
                if (!m_commandLine && !m_headerWritten && !m_pageOutputHeld)
                    HoldPageOutput();
                RunFromExecute();
            }
        } catch (const HSwitchPageException& request) {
            again = SwitchPage(request, switches);
            if (!again)
                ReportFailure(ErrorCodeOf(request));
        } catch (const HException& error) {
            ReportFailure(ErrorCodeOf(error));
        } catch (int code) {
            ReportFailure(code);
        } catch (const char* page) {
            DropHeldOutput();
            WriteError(page);
        } catch (const std::bad_alloc&) {
            ReportFailure(2);
        } catch (...) {
            ReportFailure(101);
        }
    }
    if (headOnly) {
        DiscardTemporaryDatabase();
        return;
    }
    Close();
    DiscardTemporaryDatabase();
    if (!m_commandLine)
        FinishResponse();
    if (HPageScript* script = GetPageScript())
        script->EndRequest();
}

bool HServer::ReadAndStageRequest(int argc, char** argv)
{
    ReadRequest(argc, argv);
    HBasicString<> method;
    GetEnv("REQUEST_METHOD", method);
    SetLogContext(GetRequestTime(), "", method.GetText(), GetRequestArgs().GetValue("page").GetString());
    if (const char* forced = GetPageEncoding(GetRequestArgs().GetValue("page").GetText(), m_requestMethod == kPost))
        SetCharset(forced);
    SelectEncodingFromParameters();

    RunStage("Maintenance", &HServer::Maintenance);
    RunStage("InitLogin", &HServer::InitLogin);
    RunStage("InitPage", &HServer::InitPage);
    RunStage("InitInstance", &HServer::InitInstance);

    if (m_commandLine)
        return false;
    if (m_requestMethod == kGet && !GetRequestArgs().Find("ct"))
        WriteContentType();
    if (m_requestMethod != kHead)
        return false;
    WriteContentType();
    return true;
}

// The page the switch names replaces the page name; what the page before it
// wrote is dropped while none of it has gone out.
bool HServer::SwitchPage(const HSwitchPageException& request, int& switches)
{
    if (!request.GetPage() || switches >= kPageSwitchLimit)
        return false;
    ++switches;
    m_pageName = request.GetPage();
    if (m_pageOutputHeld && !m_headerWritten)
        GetPageOutput().DiscardBuffered();
    return true;
}

void HServer::ReportFailure(int code)
{
    DropHeldOutput();
    ReportError(code);
}

void HServer::HoldPageOutput()
{
    GetPageOutput().SetBuffering(true, kOutputReserve);
    m_pageOutputHeld = true;
}

// What a failed page had written never goes out: the error answer replaces
// it, and from here on output streams.
void HServer::DropHeldOutput()
{
    GetPageOutput().DiscardBuffered();
    GetPageOutput().SetBuffering(false, kOutputReserve);
}

// A page that set a redirect target is redirected; a POST page that wrote
// nothing redirects to the program; a page that wrote text without choosing
// its headers gets the default header block before that text.
void HServer::FinishResponse()
{
    HPageOutput& output = GetPageOutput();
    if (!m_headerWritten) {
        if (!m_redirectURL.IsEmpty() || (m_requestMethod == kPost && !output.HasBuffered())) {
            output.DiscardBuffered();
            WriteRedirect();
        } else if (output.HasBuffered()) {
            WriteContentType();
        }
    }
    output.Flush();
}

void HServer::RunFromExecute()
{
    ThrowIfDebugStop("PreScript", true);
    Execute();
    ThrowIfDebugStop("PostScript", true);
    // Held text waits for the end of the run, where its headers are
    // decided, and for the commit: when that fails, the error answer
    // replaces what the page wrote.
    if (!m_pageOutputHeld)
        GetPageOutput().Flush();
    PostScript();
    std::signal(SIGTERM, SIG_IGN);
    SetFinalPhase();
    Commit();
    if (!m_commandLine) {
        if (HPageScript* script = GetPageScript())
            script->CompilePending(m_pageName.IsEmpty() ? GetDefaultPage() : m_pageName.GetText());
    }
}

void HServer::ThrowIfDebugStop(const char* stage, bool emptyMatches)
{
    if (m_settings.throwException == 0)
        return;
    const bool matches = m_settings.throwPoint.IsEmpty() ? emptyMatches
                                                         : StrICmp(m_settings.throwPoint.GetText(), stage) == 0;
    if (matches)
        HTHROW(HServerException, m_settings.throwException);
}

void HServer::RunStage(const char* name, void (HServer::*stage)())
{
    ThrowIfDebugStop(name, false);
    (this->*stage)();
}

void HServer::InitPage()
{
    const HValue& page = GetRequestArgs().GetValue("page");
    if (page.GetTag() == HValue::kString)
        m_pageName = page.GetText();
}

void HServer::Execute()
{
    if (!RunPage(m_pageName.IsEmpty() ? nullptr : m_pageName.GetText()))
        HTHROW(HServerException, 302);
}

bool HServer::RunPage(const char* page)
{
    HPageScript* script = GetPageScript();
    if (!script)
        return false;
    if (!m_commandLine && script->RunCompiled(page))
        return true;
    HBasicString<> path;
    if (!FindPageFile(page, path, !m_commandLine))
        return false;
    script->RunFile(path.GetText());
    return true;
}

bool HServer::FindPageFile(const char* page, HBasicString<>& path, bool allowDefault)
{
    HBasicString<> requested = page ? page : "";
    if (!page || (requested.IsEmpty() && allowDefault))
        requested = GetDefaultPage() ? GetDefaultPage() : "";
    HBasicString<> name;
    if (!NormaliseRelativePath(requested.GetText(), name) || name.IsEmpty())
        return false;
    if (name.Find(".html") < 0)
        name += ".html";
    path.Format("%s%s%s", GetUserDirectory().GetText(), GetPageFolder(), name.GetText());
    if (!FileExists(path.GetText())) {
        if (m_settings.sharedFileDir.IsEmpty())
            return false;
        path.Format("%s%s%s", m_settings.sharedFileDir.GetText(), GetPageFolder(), name.GetText());
    }
    return FileExists(path.GetText());
}

void HServer::SetParameterText(HProperty& item, const char* text)
{
    item.GetValue().Parse(text, text ? static_cast<int>(strlen(text)) : 0);
}

void HServer::SetParameterText(HProperty& item, const HBasicString<>& text)
{
    item.GetValue().Parse(text.GetText(), text.GetLength());
}
