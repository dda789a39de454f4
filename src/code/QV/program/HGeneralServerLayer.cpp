// The general server layer's additions to the request run.
#include "QV/program/HGeneralServerLayer.h"

#include "QV/server/ConfigEntries.h"
#include "QV/server/HMaintenanceWindow.h"
#include "QV/server/RequestGate.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "QV/system/login/HSession.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/LogContext.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/strings/ZeroTerminatedText.h"

// Extends the generic server's request run at several points: reading the request, applying debug
// settings, checking maintenance, logging in and choosing the page. ReadRequest, ApplyDebugConfig
// and InitPage let HServer do its part first and then add to the result. The request arguments are
// the shared state: ReadRequest completes them, the maintenance check writes its window into them,
// and the login and the error query read them.
void HGeneralServerLayer::ReadRequest(int argc, char** argv)
{
    HServer::ReadRequest(argc, argv);
    HCGIArgs& args = GetRequestArgs();
    // A "Date" the request sent stays as it is; only a missing one becomes today, and command-line
    // runs get none.
    if (!IsCommandLine() && !args.Find("Date")) {
        HDate today = HDate::None();
        today.SetToday();
        args.Add("Date")->GetValue().SetDate(today);
    }
    // A backup copies the store files while this request runs: none may be
    // opened for writing.
    if (args.Find("backup"))
        HSystem::GetInstance().SetReadOnly(true);
}

void HGeneralServerLayer::ApplyDebugConfig(HConfigFile& file)
{
    HServer::ApplyDebugConfig(file);
    ForEachConfigEntry(file, "System", [](const HBasicString<>& key, const HValue& value) {
        // The entries belong to the system object, not to this server. If the current system is
        // not an HSystem they are passed over without an error.
        if (auto* system = dynamic_cast<HSystem*>(GetSystem()))
            system->SetSetting(key.GetText(), value);
    });
    ForEachConfigEntry(file, "MIME", [](const HBasicString<>& key, const HValue& value) {
        if (auto* system = dynamic_cast<HSystem*>(GetSystem()))
            system->GetMimeTypes().SetMimeOverride(key.GetText(), value.GetString());
    });
}

namespace {

// Lets HMaintenanceWindow hand over its values without knowing the request arguments. A value the
// request sent under the same name is overwritten, so the error page shows the real window.
class RequestParameters : public HMaintenanceWindow::Parameters {
public:
    void SetInteger(const char* name, int32_t value) override { GetRequestArgs().FindOrAdd(name)->GetValue().SetInt(value); }
    void SetText(const char* name, const char* text) override
    {
        GetRequestArgs().FindOrAdd(name)->GetValue().SetString(text);
    }
};

} // namespace

void HGeneralServerLayer::Maintenance()
{
    HSystem& system = HSystem::GetInstance();
    const HTime& now = system.GetRequestDateTime().time;
    RequestParameters parameters;
    // Before the check: a job that sets its window after it waits for this
    // request to end.
    EnterRequestGate(system.GetDataDirectory());
    if (HMaintenanceWindow::IsMaintenance(system.GetDataDirectory(), now.hour, now.minute, parameters))
        HTHROW(HServerException, 10105);
}

void HGeneralServerLayer::InitLogin()
{
    const HCGIArgs& args = GetRequestArgs();
    auto* system = dynamic_cast<HGeneralSystemLayer*>(&HSystem::GetInstance());
    if (!system)
        return;
    // Only page requests get the login token prepared; command-line, JSON and SOAP calls skip it.
    // It happens ahead of both login paths below.
    if (!IsCommandLine() && !IsJsonApi() && !IsSoapRequest())
        system->PrepareLoginToken();
    if (!args.Find("_System")) {
        system->InitLogin();
        return;
    }
    system->RestoreLogin();
    const char* method = args.GetValue("_SystemMethod").GetText();
    // The comparison ignores case, so "POST" also keeps the method the request came with, while a
    // missing or different value turns it into a GET. This has to precede HandleLoginRequest,
    // which would otherwise run under the old method.
    if (!method || StrICmp(method, "post") != 0)
        SetRequestMethod(kGet);
    system->HandleLoginRequest(args.GetValue("_System").GetString());
}

void HGeneralServerLayer::InitPage()
{
    // The base class picks the requested page first; run later, it could undo the switch made
    // below.
    HServer::InitPage();
    HSession* session = HSystem::GetInstance().GetSession();
    HObject* root = session ? session->GetRoot() : nullptr;
    const char* switched = root ? root->GetProperty("_SwitchPage")->GetString() : "";
    if (*switched)
        SetPageName(switched);
}

void HGeneralServerLayer::GetErrorQuery(HBasicString<>& out)
{
    // The first write replaces whatever out held. Code 10105 gives "error=10105", while code 0
    // leaves the value empty as "error=", so the parameter is present either way.
    if (GetErrorCode() != 0)
        out.Format("error=%d", GetErrorCode());
    else
        out = "error=";
    // The request as it came in, not the page it may have been switched to.
    const HBasicString<>& method = GetLogContextMethod();
    if (!method.IsEmpty()) {
        out += "&method=";
        out += method;
    }
    const HBasicString<>& page = GetLogContextPage();
    if (!page.IsEmpty()) {
        out += "&page=";
        out += page;
    }
    const HProperty* odb = GetRequestArgs().Find("ODBName");
    if (odb) {
        HBasicString<> name;
        // ODBName may hold a path; only its file name part goes into the query.
        GetFileName(odb->GetValue().GetString(), name);
        out += "&odb=";
        out += name;
    }
}

bool HGeneralServerLayer::GetMailLogPath(HBasicString<>& out, uint32_t userID)
{
    auto* system = dynamic_cast<HGeneralSystemLayer*>(GetSystem());
    if (!GetSettings().mailConversationLog || !system)
        return false;
    // The id of the request's session, which is a plain file name of the
    // session folder; a cookie naming no session adds nothing to the path.
    HSession* session = system->GetSession();
    const char* sessionID = session ? session->GetID().GetText() : "";
    if (userID == 0) {
        HObject* user = system->GetLoginUser();
        if (!user)
            return false;
        userID = user->GetID();
    }
    // User 42 with session "abc" and the log folder "/log" gives "/log/mail/u42-abc.log". The cast
    // matches %lu, whose width differs between platforms. On the false returns above, out is left
    // untouched.
    out.Format("%s/mail/u%lu-%s.log", system->GetLogDirectory(), static_cast<unsigned long>(userID), sessionID);
    return true;
}
