// The product's server: its settings files, folders, pages and exit codes.
#include "QV/HQVServer.h"

#include <unicode/locid.h>

#include "QV/BatchDispatch.h"
#include "QVObject/LastAccess.h"
#include "TXTools/Directories.h"
#include "TXTools/Environment.h"
#include "TXTools/PathNames.h"
#include "TXTools/UserDirectory.h"
#include "objects/DatabasePath.h"

HQVServer::HQVServer()
{
    SetDefaultPageName("QVIndex");
    SetProgramFileName("qv.cgi");
    m_system.SetVersionTexts("10.8", "5", "20230227081655");
    m_otherProgramNames.AddTail("qv.cgi");
    m_otherProgramNames.AddTail("db.cgi");
}

const char* HQVServer::GetDefaultPage()
{
    if (IsJsonApi())
        return "json";
    if (IsOAuth())
        return "oauth";
    return GetDefaultPageName();
}

bool HQVServer::CheckUserDirectory()
{
    HBasicString<> folder;
    folder.Format("%stx5", GetUserDirectory().GetText());
    return IsDirectory(folder.GetText());
}

void HQVServer::SetupUserDirectory()
{
    HBasicString<> folder;
    if (GetEnv("X_TARVEX_QUADEN_USER_DIR", folder) && !folder.IsEmpty())
        GetSettings().userDir = folder;
    HServer::SetupUserDirectory();
}

void HQVServer::RunProduct(int argc, char** argv)
{
    const char* programPath = argc > 0 ? argv[0] : "";
    SetProgramDirectory(programPath);
    if (GetFileName(programPath, m_startName) && !m_startName.IsEmpty())
        SetProgramFileName(m_startName.GetText());

    HBasicString<> path;
    path.Format("%sqv.ini", GetProgramDirectory().GetText());
    if (!LoadConfig(path.GetText())) {
        WriteFatalError(501, "500 Internal Server Error", "qv.ini cannot be read.");
        SetExitCode(1);
        return;
    }
    LoadSettings();
    ApplyLocale();
    SetDataFolderName("tx5/data");
    Run(argc, argv);
}

void HQVServer::LoadSettings()
{
    const HBasicString<> programDirectory = GetProgramDirectory();
    SetupUserDirectory();
    const HBasicString<> userDirectory = GetUserDirectory();
    const bool separate = userDirectory.Compare(programDirectory) != 0;
    HBasicString<> path;
    if (separate) {
        path.Format("%sqv.ini", userDirectory.GetText());
        LoadConfig(path.GetText());
        GetSettings().userDir = userDirectory;
    }
    path.Format("%sdebug.ini", programDirectory.GetText());
    LoadDebugConfig(path.GetText());
    if (separate) {
        path.Format("%sdebug.ini", userDirectory.GetText());
        LoadDebugConfig(path.GetText());
    }
}

// Collators and break iterators take the default locale when they are made,
// so it is set before anything can make one.
void HQVServer::ApplyLocale()
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(GetSettings().locale.GetText()), status);
}

void HQVServer::Execute()
{
    if (IsCommandLine())
        RunBatchDispatch(*this);
    else
        HServer::Execute();
}

void HQVServer::ReportError(int code)
{
    if (IsCommandLine())
        SetExitCode(code == 2 || code == 102 || code == 103 || code == 10105 ? 1 : 2);
    HServer::ReportError(code);
}

void HQVServer::PostScript()
{
    if (IsSoapRequest() || IsJsonApi() || IsCommandLine())
        return;
    for (const char* name : {"nopostlogin", "sync", "notimecard"})
        if (GetRequestArgs().GetValue(name).GetInt() != 0)
            return;
    if (!m_system.IsLoggedIn() || !m_system.GetObject("Personal"))
        return;
    UpdateLastAccessTime();
}
