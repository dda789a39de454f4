// Reading and authenticating a SOAP request, and the Util actions (see
// HPApiCommand.h). Every check runs before anything is written: a refused
// request leaves the stores and the session as they were.
#include "QV/papi/HPApiCommand.h"

#include <cstring>

#include "QV/papi/HPApiReplayGuard.h"
#include "QV/papi/PApiEnvelope.h"
#include "QV/papi/PApiConventions.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/login/HSession.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QVObject/common/HQVModules.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HServerServices.h"
#include "script/HXPathDocument.h"
#include "script/HXmlRpcValue.h"
#include "script/XmlRpcText.h"

namespace {

constexpr const char* kRequestTokenPath =
    "/soap:Envelope/soap:Body//*[name()='parameters']/*[name()='request_token']/text()";

// The actions that change stored data. The clients' list spelled one name
// after a method that does not exist; both spellings are here, and so is
// every other action that writes.
const char* const kStateChangingActions[] = {
    "AddressAddCards", "AddressAddMyAddressGroups", "AddressCopyPersonalCardsToOtherBook", "AddressModifyCards",
    "AddressModifyCardsInMyAddressGroup", "AddressModifyMyAddressGroup", "AddressModifyMyAddressGroups",
    "AddressRemoveMyAddressGroups", "AddressRemovePersonalCards", "AddressRemoveSharedCards", "AddressSetProfiles",
    "MailAddFolders", "MailForwardMails", "MailModifyFolders", "MailMoveMailsToOtherFolder",
    "MailOpenDispositionNotifications", "MailRemoveFolders", "MailRemoveMails", "MailReplyMails",
    "MailSaveDraftMails", "MailSendMails", "MailSetProfiles", "MessageAddFollows", "MessageConfirmThreads",
    "MessageCreateThreads", "MessageModifyThreads", "MessageRemoveFollows", "MessageRemoveThreads",
    "MessageSaveDraftThreads", "MessageSetProfiles", "ScheduleAddEvents", "ScheduleAddFollows",
    "ScheduleAddFollowsToRepeatEvent", "ScheduleDetermineTemporaryEvents", "ScheduleLeaveEvents",
    "ScheduleLeaveEventsFromRepeatEvent", "ScheduleModifyEvents", "ScheduleModifyRepeatEvents",
    "ScheduleParticipateEvents", "ScheduleParticipateEventsToRepeatEvent", "ScheduleRemoveEvents",
    "ScheduleRemoveEventsFromRepeatEvent", "ScheduleRemoveFollows", "ScheduleRemoveTemporaryEventCandidates",
    "ScheduleSetProfiles", "WorkflowHandleApplications", "WorkflowSetProxies", "NotificationConfirmNotification",
    "NotificationSetProfiles", "StarAddStars", "StarRemoveStars", "ToDoAddToDos", "ToDoModifyToDos",
    "ToDoRemoveToDos", "ToDoHandleToDos", "ToDoSetCategories", "MemoAddFolders", "MemoAddMemos",
    "MemoModifyFolders", "MemoModifyMemos", "MemoRemoveFolders", "MemoRemoveMemos",
};

HServer& Server()
{
    return dynamic_cast<HServer&>(*GetServer());
}

HQVSystem& System()
{
    return dynamic_cast<HQVSystem&>(HSystem::GetInstance());
}

bool IsLoopbackAddress(const HBasicString<>& address)
{
    const char* text = address.GetText();
    return std::strncmp(text, "127.", 4) == 0 || std::strcmp(text, "::1") == 0 ||
           std::strncmp(text, "::ffff:127.", 11) == 0;
}

}  // namespace

HPApiCommand::HPApiCommand() : m_results(std::make_unique<HXmlRpcValue>()) {}

HPApiCommand::~HPApiCommand() = default;

HPApiCommand& HPApiCommand::Instance()
{
    static HPApiCommand command;
    return command;
}

void HPApiCommand::Reset()
{
    m_results = std::make_unique<HXmlRpcValue>();
    m_document.reset();
    m_action = HBasicString<>();
    m_expires = 0;
}

HXmlRpcValue* HPApiCommand::NewResult()
{
    auto result = std::make_unique<HXmlRpcValue>();
    if (!m_results->AddArrayItem(result.get()))
        HTHROW(HBadAllocException);
    return result.release();
}

bool HPApiCommand::IsStateChanging(const char* action)
{
    for (const char* name : kStateChangingActions) {
        if (StrICmp(action, name) == 0)
            return true;
    }
    return false;
}

const char* HPApiCommand::ModuleOfPage(const char* page)
{
    static const struct {
        const char* page;
        const char* module;
    } kPages[] = {
        {"PApiWorkflow", "WorkFlow"}, {"PApiSchedule", "Schedule"}, {"PApiAddress", "Address"},
        {"PApiMail", "Mail"},         {"PApiToDo", "ToDo"},         {"PApiMemo", "MyFolder"},
        {"PApiMessage", "MyFolder"},
    };
    for (const auto& row : kPages) {
        if (page && StrICmp(page, row.page) == 0)
            return row.module;
    }
    return nullptr;
}

void HPApiCommand::ParseEnvelope()
{
    const HBasicString<0, char>& body = Server().GetSoapBody();
    m_document = std::make_unique<HXPathDocument>();
    const int fault = ParseSoapEnvelope(body.GetText(), body.GetLength(), *m_document);
    if (fault == 101)
        HTHROW(HServerException, 101);
    if (fault != 0)
        HTHROW(HQVException, fault);
}

void HPApiCommand::CheckTimeStamp()
{
    time_t expires = 0;
    if (!ReadSoapExpires(*m_document, expires))
        HTHROW(HQVException, papi::kBadHeader);
    const time_t now = System().GetRequestTime();
    // An Expires far ahead would make a request good for as long as the
    // client liked.
    if (now > expires || expires - now > kLongestLifetime)
        HTHROW(HQVException, papi::kExpired);
    m_expires = expires;
}

void HPApiCommand::RequireSecureChannel()
{
    HBasicString<> address, https;
    Server().GetRemoteAddress(address);
    GetEnv("HTTPS", https);
    if (!IsLoopbackAddress(address) && StrICmp(https.GetText(), "on") != 0)
        HTHROW(HQVException, papi::kNotAuthenticated);
}

void HPApiCommand::LoginByCredentials(bool isUtilLogin)
{
    RequireSecureChannel();
    const HPApiCredentials credentials = ReadSoapCredentials(*m_document, isUtilLogin);
    if (!credentials.hasName)
        HTHROW(HQVException, papi::kBadHeader);
    const HBasicString<>& name = credentials.name;
    const HBasicString<>& password = credentials.password;
    // An empty password never logs in, not even a user left without one.
    if (password.IsEmpty())
        HTHROW(HQVException, papi::kNotAuthenticated);
    HQVSystem& system = System();
    HObject* user = FindItemByProperty(system.GetUsers(), name.GetText(), "Account", 0);
    if (!system.TryPassword(user ? user->GetID() : 0, name.GetText(), password.GetText(), false) ||
        !system.IsLoggedIn())
        HTHROW(HQVException, papi::kNotAuthenticated);
    const HBasicString<0, char>& body = Server().GetSoapBody();
    HBasicString<> folder;
    folder.Format("%s/papi-seen", system.GetTempDirectory());
    HPApiReplayGuard guard(folder.GetText());
    if (!guard.Accept(HPApiReplayGuard::MakeKey(name.GetText(), credentials.created.GetText(),
                                                credentials.nonce.GetText(), body.GetText(),
                                                body.GetLength()),
                      m_expires, system.GetRequestTime())) {
        system.Logout();
        HTHROW(HQVException, papi::kExpired);
    }
}

void HPApiCommand::ReadSoapRequest()
{
    HServer& server = Server();
    if (!server.IsSoapRequest())
        return;
    ParseEnvelope();
    if (!ReadSoapAction(*m_document, m_action))
        HTHROW(HQVException, papi::kBadHeader);
    CheckTimeStamp();
    const char* action = m_action.GetText();
    const bool isLogin = StrICmp(action, "UtilLogin") == 0;
    const bool isLogout = StrICmp(action, "UtilLogout") == 0;
    const bool isTokenRequest = StrICmp(action, "UtilGetRequestToken") == 0;

    HQVSystem& system = System();
    bool withSession = system.IsLoggedIn() != 0;
    if (withSession && isLogin) {
        system.Logout();
        withSession = false;
    }
    if (!withSession && !isLogout && !isTokenRequest)
        LoginByCredentials(isLogin);
    if (!system.IsLoggedIn())
        HTHROW(HQVException, papi::kNotAuthenticated);
    if (isLogout) {
        system.Logout();
        return;
    }
    const char* page = GetRequestArgs().GetValue("page").GetText();
    if (const char* module = ModuleOfPage(page); module && !HQVModules().IsAvailable(module))
        HTHROW(HQVException, papi::kModuleOff);
    if (withSession) {
        if (IsStateChanging(action)) {
            HBasicString<> token;
            if (m_document->GetText(kRequestTokenPath, token) != 1 || !system.CheckFormKey(token.GetText()))
                HTHROW(HQVException, papi::kBadRequestToken);
        }
        return;
    }
    HObject* user = system.GetLoginUser();
    if (HSystemLogic::HasPasswordExpiration() &&
        HSystemLogic::IsPasswordExpired(HGeneralSystemLayer::GetPasswordTimeStamp(user), true))
        HTHROW(HQVException, papi::kPasswordExpired);
}

const HValue* HPApiCommand::UtilLogin()
{
    HQVSystem& system = System();
    HObject* user = system.GetLoginUser();
    if (!user)
        HTHROW(HServerException, 10101);
    HBasicString<> digest, text;
    if (!system.GetPasswordHash(user, digest) ||
        !HGeneralSystemLayer::MakeLoginText(user->GetID(), digest.GetText(), text))
        HTHROW(HServerException, 101);
    // Always a fresh session: an id the client brought along, even one
    // without a login, is never the one that gets logged in.
    system.StoreLoginInSession(user->GetID(), text.GetText(), false);
    HSession* session = system.GetSession();
    if (!session)
        HTHROW(HServerException, 101);
    HBasicString<> path = Server().GetSettings().defaultCookiePath;
    if (path.IsEmpty()) {
        HBasicString<> script;
        GetEnv("SCRIPT_NAME", script);
        const char* slash = std::strrchr(script.GetText(), '/');
        if (slash)
            path = HBasicString<>(script.GetText(), static_cast<int>(slash + 1 - script.GetText()));
    }
    HBasicString<> cookie;
    cookie.Format("%s=%s", "QVSESSID", session->GetID().GetText());
    if (!path.IsEmpty()) {
        cookie += "; path=";
        cookie += path;
    }
    return &papi::ReturnValue().SetString(cookie);
}
