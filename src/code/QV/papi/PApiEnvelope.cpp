// The request envelope and its header fields (see PApiEnvelope.h). Every
// expression is a constant: request text is only ever a result.
#include "QV/papi/PApiEnvelope.h"

#include "script/HXPathDocument.h"
#include "script/XmlRpcText.h"

namespace {

// Parses a request and picks out the header fields that login needs. ParseSoapEnvelope must run
// first and return 0, because the readers' paths use prefixes it binds on the document. The
// readers then query that same document and keep no state of their own. Fields that must be unique
// count as missing when they occur twice.
constexpr const char* kSoapNamespace = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kSchemaHost = "http://schemas.xmlsoap.org";
constexpr const char* kServiceHost = "http://wsdl.tarvex.example/";

// Together with "soap" and the three header prefixes these 11 names make up the 15 bound prefixes.
// The name serves both as prefix and as part of the namespace URI.
const char* const kServicePrefixes[] = {"address", "base",  "mail", "memo",     "message", "notification",
                                        "schedule", "star", "todo", "util_api", "workflow"};

constexpr const char* kActionPath = "/soap:Envelope/soap:Header/ws-addressing:Action/text()";
// name() compares the element's name as written in the request, prefix included, so this matches
// an Expires without a prefix.
constexpr const char* kExpiresPath = "/soap:Envelope/soap:Header/ws-utility:Timestamp/*[name()='Expires']/text()";
constexpr const char* kCreatedPath = "/soap:Envelope/soap:Header/ws-utility:Timestamp/*[name()='Created']/text()";
constexpr const char* kBodyLoginPath = "/soap:Envelope/soap:Body//*[name()='parameters']/*[name()='login_name']/text()";
constexpr const char* kBodyPasswordPath =
    "/soap:Envelope/soap:Body//*[name()='parameters']/*[name()='password']/text()";
constexpr const char* kTokenNamePath =
    "/soap:Envelope/soap:Header/ws-secext:Security/*[name()='UsernameToken']/*[name()='Username']/text()";
constexpr const char* kTokenPasswordPath =
    "/soap:Envelope/soap:Header/ws-secext:Security/*[name()='UsernameToken']/*[name()='Password']/text()";
constexpr const char* kTokenNoncePath =
    "/soap:Envelope/soap:Header/ws-secext:Security/*[name()='UsernameToken']/*[name()='Nonce']/text()";

// Bytes above 127 fail both tests whether char is signed or not, so multibyte characters at the
// ends of a text stay whole.
bool IsBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

}  // namespace

void TrimSoapText(HBasicString<>& text)
{
    const char* start = text.GetText();
    const char* end = start + text.GetLength();
    while (start < end && IsBlank(*start))
        ++start;
    // The bound is start, not the beginning of the text, so a text of blanks alone ends with both
    // pointers equal and becomes empty. For "  ab " start moves to 2 and end to 4, leaving two
    // characters.
    while (end > start && IsBlank(end[-1]))
        --end;
    text = HBasicString<>(start, static_cast<int>(end - start));
}

int ParseSoapEnvelope(const char* body, int length, HXPathDocument& document)
{
    if (!body || length <= 0)
        return 19101;
    // A document type could declare entities (and with them expansion or
    // outside files): requests have none.
    if (!document.Parse(HBasicString<>(body, length)) || document.HasDocumentType())
        return 19101;
    // The prefixes must be bound before the counts below, whose paths use "soap". A failed binding
    // is a server fault, hence 101 and not the bad request code.
    if (!document.RegisterNamespace("soap", kSoapNamespace))
        return 101;
    const struct {
        const char* prefix;
        const char* path;
    } kHeaderNamespaces[] = {
        {"ws-secext", "/ws/2002/12/secext"},
        {"ws-utility", "/ws/2002/07/utility"},
        {"ws-addressing", "/ws/2003/03/addressing"},
    };
    for (const auto& entry : kHeaderNamespaces) {
        HBasicString<> uri;
        uri.Format("%s%s", kSchemaHost, entry.path);
        if (!document.RegisterNamespace(entry.prefix, uri.GetText()))
            return 101;
    }
    for (const char* prefix : kServicePrefixes) {
        HBasicString<> uri;
        uri.Format("%s%s/2008", kServiceHost, prefix);
        if (!document.RegisterNamespace(prefix, uri.GetText()))
            return 101;
    }
    // Exactly one Body is required, so the body paths, which search at any depth, cannot collect
    // parameters from a second one.
    if (document.Count("/soap:Envelope") != 1 || document.Count("/soap:Envelope/soap:Body") != 1)
        return 19101;
    return 0;
}

// Two action texts are refused, not resolved to the first, so the action that is checked cannot
// differ from another one in the same header.
bool ReadSoapAction(HXPathDocument& document, HBasicString<>& out)
{
    if (document.GetText(kActionPath, out) != 1)
        return false;
    TrimSoapText(out);
    return true;
}

bool ReadSoapExpires(HXPathDocument& document, time_t& out)
{
    HBasicString<> text;
    // The count is tested first, so the conversion runs only on a single text.
    return document.GetText(kExpiresPath, text) == 1 && Iso8601ToTimeT(text.GetText(), out);
}

// With fromBody only the name and password come from the body; created and nonce are still read
// from the header.
HPApiCredentials ReadSoapCredentials(HXPathDocument& document, bool fromBody)
{
    HPApiCredentials credentials;
    // Set before trimming: a name made of blanks counts as present and ends up empty, so callers
    // must check for both.
    credentials.hasName = document.GetText(fromBody ? kBodyLoginPath : kTokenNamePath, credentials.name) == 1;
    document.GetText(fromBody ? kBodyPasswordPath : kTokenPasswordPath, credentials.password);
    document.GetText(kCreatedPath, credentials.created);
    document.GetText(kTokenNoncePath, credentials.nonce);
    TrimSoapText(credentials.name);
    // The created and nonce texts are left untrimmed, exactly as they were sent.
    TrimSoapText(credentials.password);
    return credentials;
}
