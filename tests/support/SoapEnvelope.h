// SOAP 1.2 request envelopes as the API's clients write them: the header
// with the action, the timestamp and the user's token, and the body of the
// action's parameters. Free of any test framework, so that the benchmarks
// write the same requests as the end-to-end tests.
#pragma once

#include <ctime>
#include <string>

namespace soap_requests {

constexpr const char* kSoap = "http://www.w3.org/2003/05/soap-envelope";

inline std::string IsoTime(time_t stamp)
{
    char text[32];
    std::tm fields{};
    gmtime_r(&stamp, &fields);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

// The parts of a request envelope; an empty text leaves its element out.
// The action's element is in the service's namespace and its children in
// none, as the service description has them.
struct Envelope {
    std::string action = "UtilGetLoginUserId";
    std::string expires = IsoTime(std::time(nullptr) + 60);
    std::string created = IsoTime(std::time(nullptr));
    std::string user;
    std::string password;
    bool passwordElement = true;
    std::string nonce;
    std::string parameters;
    std::string service = "util_api";

    std::string Text() const
    {
        const std::string method = action.empty() ? "UtilGetLoginUserId" : action;
        std::string header = "<soap:Header>";
        if (!action.empty())
            header += "<Action xmlns=\"http://schemas.xmlsoap.org/ws/2003/03/addressing\">" + action + "</Action>";
        if (!expires.empty())
            header += "<Timestamp xmlns=\"http://schemas.xmlsoap.org/ws/2002/07/utility\"><Created>" + created +
                      "</Created><Expires>" + expires + "</Expires></Timestamp>";
        if (!user.empty() || !nonce.empty()) {
            header += "<Security xmlns=\"http://schemas.xmlsoap.org/ws/2002/12/secext\"><UsernameToken>";
            if (!user.empty())
                header += "<Username>" + user + "</Username>";
            if (passwordElement && !user.empty())
                header += "<Password>" + password + "</Password>";
            if (!nonce.empty())
                header += "<Nonce>" + nonce + "</Nonce>";
            header += "</UsernameToken></Security>";
        }
        header += "</soap:Header>";
        return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kSoap +
               "\">" + header + "<soap:Body><api:" + method + " xmlns:api=\"http://wsdl.tarvex.example/" + service + "/2008\">" +
               "<parameters>" + parameters + "</parameters></api:" + method + "></soap:Body></soap:Envelope>";
    }
};

inline int g_nonce = 0;

inline Envelope AsUser(const std::string& user, const std::string& password, const std::string& action)
{
    Envelope envelope;
    envelope.action = action;
    envelope.user = user;
    envelope.password = password;
    envelope.nonce = "n" + std::to_string(++g_nonce) + "-" + std::to_string(std::time(nullptr));
    return envelope;
}

inline Envelope UtilLogin(const std::string& user, const std::string& password)
{
    Envelope envelope;
    envelope.action = "UtilLogin";
    envelope.nonce = std::to_string(++g_nonce);
    envelope.parameters = "<login_name>" + user + "</login_name><password>" + password + "</password>";
    return envelope;
}

// The text of the first element of that name in the answer, "" without.
inline std::string ElementText(const std::string& body, const std::string& name)
{
    const size_t start = body.find("<" + name + ">");
    if (start == std::string::npos)
        return "";
    const size_t from = start + name.size() + 2;
    return body.substr(from, body.find("</" + name + ">", from) - from);
}

}  // namespace soap_requests
