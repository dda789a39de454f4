// The request's session on the system object: found through the session
// cookie, created on demand, saved and closed at the end of the request
// (see HSystem.h and HSessionManager.h).
#include <cstring>

#include "QV/server/Cookies.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/login/HSession.h"
#include "QV/system/login/HSessionManager.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/crypto/Random.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoNamedSession = 101;
// A persistent session cookie is kept by the browser for a year; the
// session itself still ends after the configured expiry.
constexpr int32_t kPersistentCookieSeconds = 31536000;
constexpr char kSavedArgsList[] = "SavedCgiArgsList";

// Without names every parameter is saved but the page, the submit button
// and the form ticket; with names (the first argument is not one), exactly
// those named, letter case included.
bool IsSavedParameter(const HBasicString<>& name, HArgs& args)
{
    if (args.GetCount() == 0)
        return StrICmp(name.GetText(), "Page") != 0 && StrICmp(name.GetText(), "Submit") != 0 &&
               StrICmp(name.GetText(), "csrf_ticket") != 0;
    for (int i = 1; i < args.GetCount(); ++i) {
        if (name.Compare(args.GetAt(i)->GetString()) == 0)
            return true;
    }
    return false;
}

// Properties handed to it become request parameters, replacing the value
// of one that exists.
class RequestParameterWriter : public HObject {
public:
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue& value) override
    {
        GetRequestArgs().FindOrAdd(name)->GetValue() = value;
        return 1;
    }
};

} // namespace

HSession* HSystem::GetSession()
{
    if (m_session || m_sessionLookedUp)
        return m_session.get();
    m_sessionLookedUp = true;
    HBasicString<> id = m_releasedSessionID;
    if (id.IsEmpty())
        GetCookie(GetSessionCookieName(), id);
    if (!id.IsEmpty())
        m_session = HSessionManager::GetSessionManager().OpenSession(id.GetText());
    return m_session.get();
}

HSession* HSystem::GetOrCreateSession(bool writeCookie)
{
    if (GetSession())
        return m_session.get();
    m_session = HSessionManager::GetSessionManager().CreateSession();
    m_sessionUnsaved = m_session && m_session->GetRoot();
    m_newSessionChanges = m_sessionUnsaved ? m_session->GetStore().GetChangeCount() : 0;
    if (m_session && writeCookie)
        WriteSessionCookie(m_session->GetID().GetText());
    return m_session.get();
}

HSession* HSystem::OpenNamedSession(const char* first, const char* second)
{
    HBasicString<> id = first ? first : "";
    id += '-';
    id += second ? second : "";
    m_session = HSessionManager::GetSessionManager().OpenOrCreateSession(id.GetText());
    m_sessionLookedUp = true;
    m_sessionUnsaved = false;
    if (!m_session)
        HTHROW(HServerException, kNoNamedSession);
    return m_session.get();
}

void HSystem::DeleteSession(bool deleteCookie)
{
    if (!m_session)
        return;
    const HBasicString<> id = m_session->GetID();
    m_session.reset();
    HSessionManager::GetSessionManager().RemoveSession(id.GetText());
    if (deleteCookie)
        SetCookie(GetSessionCookieName(), "", 0, nullptr, nullptr, true);
}

void HSystem::RenewSession()
{
    if (!GetSession())
        return;
    m_session = HSessionManager::GetSessionManager().MoveSession(*m_session);
    if (m_session)
        WriteSessionCookie(m_session->GetID().GetText());
    else
        GetOrCreateSession(true);
}

void HSystem::ReleaseSession()
{
    if (!m_session)
        return;
    // What the page stored so far is kept, as at the end of the request; a
    // new session that holds nothing goes with the close.
    SaveSession();
    m_releasedSessionID = m_sessionUnsaved ? HBasicString<>() : m_session->GetID();
    CloseSession();
    m_sessionLookedUp = false;
}

void HSystem::WriteSessionCookie(const char* id)
{
    time_t expires = 0;
    HBasicString<> frontEndHost;
    if (Server().GetSettings().sessionExpires > 0 &&
        (!GetEnv("HTTP_X_TARVEX_REMOTE_HOST", frontEndHost) || frontEndHost.IsEmpty())) {
        static const char kPrivacyPolicy[] = "P3P: CP=\"CAO PSA OUR\"\r\n";
        GetPageOutput().WriteHead(kPrivacyPolicy, static_cast<int>(std::strlen(kPrivacyPolicy)));
        expires = static_cast<time_t>(GetRequestTime()) + kPersistentCookieSeconds;
    }
    SetCookie(GetSessionCookieName(), id, expires, nullptr, nullptr, true);
}

// A guest's page that made a session but stored nothing in it leaves no
// file behind.
void HSystem::SaveSession()
{
    if (!m_session || (m_sessionUnsaved && m_session->GetStore().GetChangeCount() == m_newSessionChanges))
        return;
    m_sessionUnsaved = false;
    m_session->Save();
}

void HSystem::CloseSession()
{
    if (m_session) {
        const HBasicString<> id = m_session->GetID();
        m_session->Close();
        m_session.reset();
        if (m_sessionUnsaved)
            HSessionManager::GetSessionManager().RemoveSession(id.GetText());
        m_sessionUnsaved = false;
    }
    if (Random() % 1000 == 7)
        HSessionManager::GetSessionManager().SweepSessions();
}

const HValue* HSystem::CallSaveCgiArgs(HArgs& args)
{
    HSession* session = GetSession();
    if (!session)
        return &HValue::GetNullValue();
    auto* list = InterfaceOf<HCollection>(GetChildObject(session->GetRoot(), kSavedArgsList, IFACE_COLLECTION, "List"));
    HPersist* saved = session->CreateObject("Object");
    if (!list || !saved || !list->AddTail(saved))
        return &HValue::GetNullValue();
    HCGIArgs& parameters = GetRequestArgs();
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* parameter = HCGIArgs::ItemAt(position);
        if (IsSavedParameter(parameter->GetName(), args))
            saved->SetProperty(parameter->GetName().GetText(), parameter->GetValue());
    }
    return &Result().SetInt(static_cast<int32_t>(saved->GetID()));
}

const HValue* HSystem::CallRestoreCgiArgs(HArgs& args)
{
    HSession* session = GetSession();
    HObject* root = session ? session->GetRoot() : nullptr;
    auto* list = root ? InterfaceOf<HCollection>(root->GetObject(kSavedArgsList)) : nullptr;
    const uint32_t id = args.GetCount() > 0 ? args.GetAt(0)->GetDWord() : 0;
    HObject* saved = list && id ? list->GetByID(id) : nullptr;
    if (!saved)
        return &HValue::GetNullValue();
    RequestParameterWriter writer;
    saved->EnumProperties(&writer);
    list->RemoveByID(id);
    return &HValue::GetNullValue();
}
