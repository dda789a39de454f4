// The product's server: its settings files, folders, pages and exit codes,
// the request-side decisions (store modes, page-name rules), the error page
// by request kind and what goes before a page's closing body tag.
#include "QV/program/HQVServer.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>

#include <unicode/locid.h>

#include "QV/server/BatchDispatch.h"
#include "QV/server/HBrowserDetection.h"
#include "QV/server/HResourceNode.h"
#include "QV/system/login/HSession.h"
#include "QV/papi/HPApiCommand.h"
#include "QVObject/schedule/LastAccess.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/Environment.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/DatabasePath.h"
#include "script/HScript.h"

namespace {

constexpr int kErrorOutputReserve = 65536;
constexpr const char* kMainStore = "Quaden";
constexpr const char* kDatabaseAppStore = "DB";

// Present and not empty.
bool IsGiven(const HValue& value)
{
    return value.GetTag() != HValue::kEmpty && value.GetString()[0] != '\0';
}

bool EqualsAnyNoCase(const char* text, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (StrICmp(text, name) == 0)
            return true;
    }
    return false;
}

bool StartsWithAnyNoCase(const char* text, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        if (StartsWithNoCase(text, prefix, false))
            return true;
    }
    return false;
}

// Templates that other pages include; they are never a page of their own.
bool IsIncludeOnlyPage(const char* name)
{
    return StartsWithAnyNoCase(name, {"Scriptlet", "Library", "Template", "AjaxTemplate"}) &&
           !StartsWithNoCase(name, "ScriptletSystemUserDataExport", false);
}

bool IsXmlHttpRequest()
{
    HBasicString<> requestedWith;
    return GetEnv("HTTP_X_REQUESTED_WITH", requestedWith) && StrICmp(requestedWith.GetText(), "XMLHttpRequest") == 0;
}

bool IsSmartphone(const HBrowserDetection& browser)
{
    return browser.IsAndroid() || browser.IsIPhone();
}

void SwitchFooterOff()
{
    GetScript().SetFooterDone();
}

} // namespace

HQVServer::HQVServer()
{
    SetDefaultPageName("QVIndex");
    SetProgramFileName("qv.cgi");
    m_system.SetVersionTexts("10.8", "5", "20230227081655");
    AddOtherProgramName("qv.cgi");
    AddOtherProgramName("db.cgi");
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

void HQVServer::ReadRequest(int argc, char** argv)
{
    HGeneralServerLayer::ReadRequest(argc, argv);
    if (IsSoapRequest() || IsJsonApi())
        m_system.SetReadOnlyExceptPersonal();
    if (IsOAuth())
        m_system.SetStoreMode(kMainStore, HQVSystem::kWriteMode);
    if (IsSoapRequest() || IsWsdlRequest()) {
        SwitchFooterOff();
        return;
    }
    const HCGIArgs& args = GetRequestArgs();
    if (args.Find("_RestoreMode"))
        m_system.SetRestoreMode();
    if (const HValue& rw = args.GetValue("rw"); IsGiven(rw))
        OpenForWriting(rw);
    if (IsGiven(args.GetValue("rall")))
        m_system.SetReadOnlyExceptPersonal();
    if (const HValue& r = args.GetValue("r"); IsGiven(r) && r.GetTag() == HValue::kString)
        m_system.SetStoreMode(r.GetText(), HQVSystem::kReadMode);
    const char* page = args.GetValue("page").GetText();
    if (IsGiven(args.GetValue("PT")) && page && StrICmp(page, "QVSearch") == 0)
        SwitchFooterOff();
    if (page && StrICmp(page, "DBWistarUserSync") == 0) {
        m_userSync = 1;
        SwitchFooterOff();
        if (args.Find("auth") && (args.Find("users") || args.Find("groups")))
            m_system.SetStoreMode(kMainStore, HQVSystem::kWriteMode);
    }
}

void HQVServer::OpenForWriting(const HValue& stores)
{
    if (stores.GetTag() == HValue::kInteger) {
        if (stores.GetInt() != 0)
            m_system.SetStoreMode(kMainStore, HQVSystem::kWriteMode);
        return;
    }
    if (stores.GetTag() != HValue::kString)
        return;
    const char* text = stores.GetText();
    // Letters of the short forms: d the database application, i its
    // databases, o the main store.
    static const struct {
        const char* text;
        bool databaseApp, databases, main;
    } kShortForms[] = {
        {"in", false, true, false}, {"db", true, false, false},  {"of", false, false, true},
        {"do", true, false, true},  {"di", true, true, false},   {"dio", true, true, true},
    };
    for (const auto& form : kShortForms) {
        if (StrICmp(text, form.text) != 0)
            continue;
        if (form.databaseApp)
            m_system.SetStoreMode(kDatabaseAppStore, HQVSystem::kWriteMode);
        if (form.databases)
            m_system.SetDatabaseOpenMode(HQVSystem::kWriteMode);
        if (form.main)
            m_system.SetStoreMode(kMainStore, HQVSystem::kWriteMode);
        return;
    }
    m_system.SetStoreMode(text, HQVSystem::kWriteMode);
}

void HQVServer::ReadQueryString()
{
    HBasicString<> query;
    if (!GetEnv("QUERY_STRING", query) || StrNICmp(query.GetText(), "WSDL", 4) != 0) {
        HGeneralServerLayer::ReadQueryString();
        return;
    }
    SetWsdlRequest();
    SetParameterText(*GetRequestArgs().Add("page"), "Wsdl");
}

const char* HQVServer::GetPageEncoding(const char* page, bool)
{
    if (!page)
        return nullptr;
    if (StartsWithAnyNoCase(page, {"RM", "TXApi"}) ||
        (StartsWithNoCase(page, "Biz", false) && EqualsAnyNoCase(page + 3, {"NewsIn", "DataIn", "ToolIn", "DataImport"})))
        return "Shift_JIS;NCR";
    return nullptr;
}

void HQVServer::Maintenance()
{
    if (IsCommandLine())
        return;
    const char* page = GetRequestArgs().GetValue("page").GetText();
    if (page && EqualsAnyNoCase(page, {"SystemAdminMenu", "SystemMaintenance", "SystemBatchMaintenance"}))
        return;
    HGeneralServerLayer::Maintenance();
}

void HQVServer::InitLogin()
{
    if (IsCommandLine())
        return;
    try {
        HGeneralServerLayer::InitLogin();
        if (IsSoapRequest())
            ReadSoapRequest();
    } catch (...) {
        WriteUserHeaders();
        throw;
    }
    WriteUserHeaders();
}

void HQVServer::ReadSoapRequest()
{
    HPApiCommand::Instance().ReadSoapRequest();
}

void HQVServer::InitInstance()
{
    const HValue& page = GetRequestArgs().GetValue("page");
    if (page.GetTag() != HValue::kString)
        return;
    // The rules apply to the page the folder would serve, so "./Scriptlet"
    // is the page "Scriptlet"; a name that leaves the folder names none.
    HBasicString<> name;
    if (!NormaliseRelativePath(page.GetText(), name))
        HTHROW(HServerException, 302);
    if (StartsWithNoCase(name.GetText(), "System", false) || StrICmp(name.GetText(), "Env") == 0) {
        if (!m_system.GetSession())
            m_system.GetOrCreateSession(true);
    }
    if (IsIncludeOnlyPage(name.GetText()))
        HTHROW(HServerException, 302);
    if (StartsWithNoCase(name.GetText(), "AjaxXHR", false) && !IsXmlHttpRequest())
        HTHROW(HServerException, 10103);
    HGeneralServerLayer::InitInstance();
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
    SetUpResourceFolders();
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

// The resource texts of the data root, and of the shared folder where a file
// of the data root is missing.
void HQVServer::SetUpResourceFolders()
{
    HBasicString<> folder, shared;
    folder.Format("%s%s", GetUserDirectory().GetText(), "tx5/res");
    const HBasicString<>& sharedFileDir = GetSettings().sharedFileDir;
    if (!sharedFileDir.IsEmpty())
        shared.Format("%s%s", sharedFileDir.GetText(), "tx5/res");
    SetResourceFolders(folder.GetText(), shared.IsEmpty() ? nullptr : shared.GetText());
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
    if (!IsCommandLine()) {
        HGeneralServerLayer::ReportError(code);
        return;
    }
    SetErrorCode(code);
    std::fprintf(stderr, "%d", code);
    std::fflush(stderr);
    SetExitCode(code == 2 || code == 102 || code == 103 || code == 10105 ? 1 : 2);
}

void HQVServer::WriteErrorPage()
{
    HCGIArgs& args = GetRequestArgs();
    if (const int osError = errno; osError != 0)
        args.FindOrAdd("OSError")->GetValue().SetInt(osError);
    const char* pageName = "QVError";
    if (IsGiven(args.GetValue("ViewXML"))) {
        pageName = "DBErrorXml";
    } else if (m_userSync) {
        WriteUserSyncError(GetErrorCode());
        return;
    } else if (IsJsonApi()) {
        WriteFilteredError("application/json; charset=utf-8", "JsonError");
        return;
    } else if (const char* page = args.GetValue("page").GetText();
               page && StrNICmp(page, "Touch", 5) == 0 && IsSmartphone(HBrowserDetection::ForRequest())) {
        pageName = "TouchError";
    }
    WriteError(pageName);
}

void HQVServer::WriteError(const char* pageName)
{
    if (IsSoapRequest()) {
        WriteFilteredError("application/soap+xml; charset=\"utf-8\"", "PApiError");
        return;
    }
    if (m_userSync && StrICmp(pageName, "DBWistarUserSyncError") != 0) {
        WriteUserSyncError(10113);
        return;
    }
    WriteUserHeaders();
    HGeneralServerLayer::WriteError(pageName);
}

void HQVServer::WriteFilteredError(const char* contentType, const char* pageName)
{
    HPageOutput& output = GetPageOutput();
    output.DiscardBuffered();
    output.SetBuffering(true, kErrorOutputReserve);
    output.SetXmlFilter(true);
    WriteErrorHeader();
    WriteContentType(contentType);
    HGeneralServerLayer::WriteError(pageName);
    try {
        output.Flush();
    } catch (const HException&) {
        // Text that is not UTF-8 cannot be filtered: the answer goes out
        // without a body rather than with bytes XML readers reject.
        output.DiscardBuffered();
    }
}

void HQVServer::AfterErrorPage(const char* pageName)
{
    if (!GetRequestArgs().Find("_System"))
        return;
    HSession* session = m_system.GetSession();
    if (session && (GetErrorCode() == 404 || StrICmp(pageName, "QVDisable") == 0))
        session->CommitAndReload();
}

void HQVServer::WriteMobileLink()
{
    if (!m_system.IsLoggedIn() || (!GetPageName().IsEmpty() && StrICmp(GetPageName().GetText(), "QVIndex") != 0))
        return;
    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    if (!browser.IsAndroid() && !browser.IsIPhoneIPad())
        return;
    HBasicString<> link;
    link.Format("<div class=\"mobileview-link-form\">"
                "<input type=\"button\" class=\"vr_hotButton\" value=\"モバイル表示\" "
                "onClick=\"location.href='%s?page=mobile'\"></div>",
                GetProgramFileName());
    GetPageOutput().Write(link.GetText(), link.GetLength());
}

// The user's own store when it is open, or when it exists and opening it
// now commits nothing early; it is never made here, after the page, where
// the request's other stores may already hold written rows. Otherwise the
// access time waits for a later request.
bool HQVServer::HasPersonalStoreNow()
{
    const HGeneralSystemLayer::StoreEntry* personal = m_system.FindStoreEntry("Personal");
    if (!personal)
        return false;
    if (!personal->store.IsOpen()) {
        HBasicString<> path;
        if (m_system.HasUncommittedWrites() ||
            !MakeDatabasePath(path, "personal", m_system.GetLoginUser()->GetID(), nullptr) ||
            !FileExists(path.GetText()))
            return false;
    }
    return m_system.GetObject("Personal") != nullptr;
}

void HQVServer::PostScript()
{
    if (IsSoapRequest() || IsJsonApi() || IsCommandLine())
        return;
    for (const char* name : {"nopostlogin", "sync", "notimecard"})
        if (GetRequestArgs().GetValue(name).GetInt() != 0)
            return;
    if (!m_system.IsLoggedIn())
        return;
    if (!HasPersonalStoreNow())
        return;
    UpdateLastAccessTime();
}
