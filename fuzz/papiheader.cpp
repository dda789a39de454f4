// The authentication header reads back what the client wrote: a user name,
// password, nonce and action of any bytes, escaped as XML text into a
// request, come back as written less the white space at their ends, and
// nothing written into one field turns up in another or widens a read.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "QV/papi/PApiEnvelope.h"
#include "script/HXPathDocument.h"

namespace {

// XML text for the bytes; false for bytes XML text cannot hold.
bool Escape(const std::string& text, std::string& out)
{
    if (!IsValidUTF8(text.data(), static_cast<int>(text.size())))
        return false;
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n')
            return false;  // CR is folded by XML, the rest are not allowed
        switch (c) {
        case '<': out += "&lt;"; break;
        case '&': out += "&amp;"; break;
        case '>': out += "&gt;"; break;
        default: out += static_cast<char>(c);
        }
    }
    return out.find("\xEF\xBF\xBE") == std::string::npos && out.find("\xEF\xBF\xBF") == std::string::npos;
}

std::string Trimmed(const std::string& text)
{
    auto blank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    size_t start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::string parts[] = {input.TakePart(), input.TakePart(), input.TakePart(), input.TakeRest()};
    std::string name, password, nonce, action;
    if (!Escape(parts[0], name) || !Escape(parts[1], password) || !Escape(parts[2], nonce) ||
        !Escape(parts[3], action))
        return 0;
    const std::string body =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Header>"
        "<Action xmlns=\"http://schemas.xmlsoap.org/ws/2003/03/addressing\">" + action + "</Action>"
        "<Timestamp xmlns=\"http://schemas.xmlsoap.org/ws/2002/07/utility\"><Expires>2030-01-01T00:00:00Z</Expires>"
        "</Timestamp><Security xmlns=\"http://schemas.xmlsoap.org/ws/2002/12/secext\"><UsernameToken><Username>" +
        name + "</Username><Password>" + password + "</Password><Nonce>" + nonce +
        "</Nonce></UsernameToken></Security></soap:Header><soap:Body><x><parameters><login_name>" + name +
        "</login_name></parameters></x></soap:Body></soap:Envelope>";
    HXPathDocument document;
    FUZZ_CHECK(ParseSoapEnvelope(body.data(), static_cast<int>(body.size()), document) == 0);
    HBasicString<> readAction;
    // An empty element has no text node: no action, no name.
    FUZZ_CHECK(ReadSoapAction(document, readAction) == !parts[3].empty());
    FUZZ_CHECK(Text(readAction) == Trimmed(parts[3]));
    time_t expires = 0;
    FUZZ_CHECK(ReadSoapExpires(document, expires) && expires == 1893456000);
    const HPApiCredentials header = ReadSoapCredentials(document, false);
    FUZZ_CHECK(header.hasName == !parts[0].empty() && Text(header.name) == Trimmed(parts[0]));
    FUZZ_CHECK(Text(header.password) == Trimmed(parts[1]));
    FUZZ_CHECK(Text(header.nonce) == parts[2]);
    const HPApiCredentials fromBody = ReadSoapCredentials(document, true);
    FUZZ_CHECK(fromBody.hasName == !parts[0].empty() && Text(fromBody.name) == Trimmed(parts[0]));
    FUZZ_CHECK(fromBody.password.IsEmpty());
    return 0;
}
