// HPApiCommand: the script object "PApi" of the SOAP API. At the request's
// login stage it reads the SOAP envelope and authenticates the caller; the
// service's page then calls its methods, each of which reads its parameters
// from the request document and answers a result tree that the page turns
// into the response envelope. The command owns the request document and
// every result it hands out; both live until the process ends.
//
// Authentication takes one of two forms. A request with a session cookie is
// the session's user and must carry the session's form key as its
// "request_token" when it changes anything. A request without one carries
// the user name and password in its WS-Security header ("UtilLogin" in its
// body); because those requests travel complete, each is accepted once and
// only within a short window of its WS-Utility Expires, and only over HTTPS
// unless the client is on this machine.
#pragma once

#include <memory>

#include "TXTools/strings/HBasicString.h"
#include "objects/model/HObject.h"

class HXPathDocument;
class HXmlRpcValue;

class HPApiCommand : public HObject {
public:
    // Expires may lie at most this far after the request time.
    static constexpr int kLongestLifetime = 300;

    HPApiCommand();
    ~HPApiCommand() override;

    // The one command of the process.
    static HPApiCommand& Instance();

    // Nothing for a request that is not SOAP; otherwise the request is
    // parsed, its time stamp checked and its caller logged in, or an
    // exception with the API's fault code is thrown (see PApiConventions.h).
    void ReadSoapRequest();
    // The script methods, by name without regard to ASCII case; the shared
    // null value for an unknown name.
    const HValue* Call(const char* method, HArgs& args) override;

    // A new empty result owned by the command.
    HXmlRpcValue* NewResult();
    // The parsed request; null before ReadSoapRequest parsed one.
    HXPathDocument* GetDocument() const { return m_document.get(); }
    // The trimmed action name of the request.
    const HBasicString<>& GetActionName() const { return m_action; }

    // True for an action that changes stored data (and so needs the
    // request token with a session).
    static bool IsStateChanging(const char* action);
    // The application module a service page needs switched on; null for a
    // page that needs none.
    static const char* ModuleOfPage(const char* page);

    // Drops the request document and results (for tests that run several
    // requests in one process).
    void Reset();

private:
    void ParseEnvelope();
    void CheckTimeStamp();
    // Logs the user in by the request's credentials.
    void LoginByCredentials(bool isUtilLogin);
    void RequireSecureChannel();

    const HValue* UtilLogin();
    const HValue* Helper(const char* method, HArgs& args, bool& handled);

    std::unique_ptr<HXmlRpcValue> m_results;
    std::unique_ptr<HXPathDocument> m_document;
    HBasicString<> m_action;
    time_t m_expires = 0;
};
