// Reading one request into the request parameters: the command line, or the
// CGI query string and the POST body (form, SOAP envelope or JSON). A body is
// read until its announced length, however the bytes arrive; one that ends
// early is refused as a whole, so a cut-off form never counts as sent.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <string>

#include "QV/server/ArgumentLookups.h"
#include "QV/server/HMultiPart.h"
#include "QV/server/HRequestDecoder.h"
#include "QV/server/HServer.h"
#include "QV/server/MultipartReader.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/JsonDocument.h"

namespace {

constexpr size_t kReadBlock = 4096;

bool StartsWithNoCase(const HBasicString<>& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // The length is compared first. Whatever follows the prefix is ignored, so
    // "multipart/form-data; boundary=x" matches "multipart/form-data".
    return static_cast<size_t>(text.GetLength()) >= length && StrNICmp(text.GetText(), prefix, length) == 0;
}

// Reads exactly length bytes of standard input; a body that ends before its
// announced length throws kBadRequestCode.
std::string ReadExactly(int64_t length)
{
    std::string body;
    // The length is only the client's claim, so at most 1 MiB is reserved ahead; beyond that the
    // memory grows with the bytes that really arrive.
    body.reserve(static_cast<size_t>(std::min<int64_t>(length, 1 << 20)));
    char block[kReadBlock];
    while (static_cast<int64_t>(body.size()) < length) {
        // Never asks for more than is still due, as a read past the body could wait for bytes that
        // do not come. A length of 10000 is asked for as 4096, 4096 and 1808 when each read is
        // filled; a short read just adds a round.
        const size_t want = static_cast<size_t>(std::min<int64_t>(length - body.size(), kReadBlock));
        const ssize_t got = read(STDIN_FILENO, block, want);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of input before the announced length, and a negative result other than
        // an interrupted call is a read error; both refuse the request.
        if (got <= 0)
            HTHROW(HServerException, kBadRequestCode);
        body.append(block, static_cast<size_t>(got));
    }
    return body;
}

// CONTENT_LENGTH read as atol reads it; absent is 0.
int64_t ContentLength()
{
    HBasicString<> text;
    // Text that does not start with a number gives 0 and so counts as no body. A negative number
    // is passed on and refused in ReadCgiRequest.
    return GetEnv("CONTENT_LENGTH", text) ? std::atoll(text.GetText()) : 0;
}

} // namespace

void HServer::ReadRequest(int argc, char** argv)
{
    if (m_commandLine)
        ReadArguments(argc, argv);
    else
        ReadCgiRequest();
    // Runs after either way of reading, when all the arguments it may combine are in place.
    ComposeDateTimeArgs(GetRequestArgs());
}

void HServer::ReadCgiRequest()
{
    HBasicString<> pathInfo;
    GetEnv("PATH_INFO", pathInfo);
    m_jsonApi = std::strncmp(pathInfo.GetText(), "/v1/", 4) == 0;
    m_oauth = std::strncmp(pathInfo.GetText(), "/oauth", 6) == 0;
    // Read for every method and ahead of the body, so a POST has its query arguments too, even
    // when its body is then refused.
    ReadQueryString();
    if (m_requestMethod != kPost)
        return;

    HBasicString<> contentType;
    const bool hasType = GetEnv("CONTENT_TYPE", contentType) != nullptr;
    std::string boundary;
    if (hasType && StartsWithNoCase(contentType, "multipart/form-data")) {
        // Set before the boundary is checked: without a boundary the request still counts as
        // multipart, but its body is left unread and only the query arguments remain.
        m_multipart = true;
        boundary = GetMultipartBoundary(contentType.GetText());
        if (boundary.empty())
            return;
    }
    const int64_t length = ContentLength();
    if (length < 0)
        HTHROW(HServerException, kBadRequestCode);
    // Checked before any of the body is read. A limit of 0 means no limit, and a body of exactly
    // the limit is accepted.
    if (m_settings.postMaxBytes != 0 && length > m_settings.postMaxBytes) {
        // A SOAP client gets this refusal as a fault too, though its body
        // stays unread.
        m_soap = hasType && StartsWithNoCase(contentType, "application/soap+xml");
        HTHROW(HServerException, 10601);
    }
    // An empty body leaves both m_soap and m_json unset, whatever type was announced.
    if (length == 0)
        return;
    if (m_multipart) {
        GetMultiPart().Parse(*this, length, boundary);
        return;
    }
    ReadBody(length, hasType ? contentType.GetText() : nullptr);
}

void HServer::ReadBody(int64_t length, const char* contentType)
{
    const HBasicString<> type = contentType ? contentType : "";
    // The whole body is read before its type is looked at, so a cut-off body is refused alike for
    // SOAP, JSON and forms.
    const std::string body = ReadExactly(length);
    if (StartsWithNoCase(type, "application/soap+xml")) {
        m_soapBody.Assign(body.data(), static_cast<int>(body.size()));
        m_soap = true;
        return;
    }
    if (StartsWithNoCase(type, "application/json")) {
        if (!ReadJsonDocument(body.data(), static_cast<int>(body.size()), m_jsonBody))
            HTHROW(HServerException, 10801);
        // Set only once the document has been parsed, so m_json implies that m_jsonBody is filled.
        m_json = true;
        return;
    }
    // Any other type, and a missing one, is read as a form.
    const HRawPairs pairs = ReadFormPairs(body);
    HBasicString<> encoding;
    ChooseEncoding(pairs, true, encoding);
    AddRequestArgs(pairs, false, encoding.GetText());
}

void HServer::ReadQueryString()
{
    HBasicString<> query;
    GetEnv("QUERY_STRING", query);
    const HRawPairs pairs = ReadQueryPairs(query.GetText());
    HBasicString<> encoding;
    ChooseEncoding(pairs, false, encoding);
    AddRequestArgs(pairs, true, encoding.GetText());
}

void HServer::ChooseEncoding(const HRawPairs& pairs, bool isPost, HBasicString<>& encoding)
{
    // Works on the raw pairs, since they cannot be decoded until the encoding is known. An
    // "encoding" argument outranks a page's own encoding in either order: it overwrites an earlier
    // choice, and setting chosen makes later "page" pairs irrelevant. Of several "encoding"
    // arguments the last one counts, and without any choice m_charset is used.
    bool chosen = false;
    for (const HRawPair& pair : pairs) {
        if (!chosen && NameEqualsNoCase(pair.name, "page")) {
            if (const char* forced = GetPageEncoding(pair.value.c_str(), isPost)) {
                encoding = forced;
                chosen = true;
            }
        }
        if (NameEqualsNoCase(pair.name, "encoding")) {
            encoding = pair.value.c_str();
            chosen = true;
        }
    }
    if (!chosen)
        encoding = m_charset;
}

void HServer::AddRequestArgs(const HRawPairs& pairs, bool fromQuery, const char* encoding)
{
    const HRequestDecoder decoder(encoding);
    HCGIArgs& args = GetRequestArgs();
    for (const HRawPair& pair : pairs) {
        HBasicString<> name, value;
        // A pair that cannot be decoded is left out, and the others are still added.
        if (!decoder.Decode(pair, name, value))
            continue;
        HProperty* item = args.Add(name.GetText());
        // Passwords from either source, and "text" from the query, are stored as the decoded
        // string without passing through SetParameterText.
        if ((fromQuery && StrICmp(name.GetText(), "text") == 0) || IsPasswordArgName(name.GetText()))
            item->GetValue().SetString(value);
        else
            SetParameterText(*item, value);
        // Query arguments are also kept apart, so that they can still be told from those of the
        // body. The value is taken from the finished item, so both hold the same result.
        if (fromQuery)
            m_queryArgs.Add(name.GetText())->GetValue() = item->GetValue();
    }
}

void HServer::ReadArguments(int argc, char** argv)
{
    HCGIArgs& args = GetRequestArgs();
    // Starts at 1 because argv[0] is the program's own name.
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        // Only the first equals sign separates: "a=b=c" is a with the value "b=c", and a bare "a"
        // gets the value "1".
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? "1" : argument.substr(equals + 1);
        HProperty* item = args.Add(name.c_str());
        // "a=" still adds the argument, but leaves its value unset.
        if (value.empty())
            continue;
        // Only "text" is URL-decoded here, so "text=a%20b" arrives as "a b"; other values are
        // taken as the shell passed them.
        if (StrICmp(name.c_str(), "text") == 0)
            item->GetValue().SetString(DecodeUrlComponent(value).c_str());
        else
            SetParameterText(*item, value.c_str());
    }
}

void HServer::SelectEncodingFromParameters()
{
    const HCGIArgs& args = GetRequestArgs();
    const HValue& ct = args.GetValue("ct");
    // The argument may be held as a number or as text, so the tag is checked before the value is
    // read in that form.
    const bool wantsEncoding = (ct.GetTag() == HValue::kInteger && ct.GetInt() == 1) ||
                               (ct.GetTag() == HValue::kString && StrICmp(ct.GetText(), "json") == 0);
    const HValue& requested = args.GetValue("oencoding");
    if (!wantsEncoding || requested.IsEmpty())
        return;
    HBasicString<> name = DecodeUrlComponent(requested.GetString()).c_str();
    // The switch is added only when the name lacks it: "Shift_JIS" with EncodeNCR becomes
    // "Shift_JIS;NCR", the form the list below expects.
    if (!args.GetValue("EncodeNCR").IsEmpty() && name.FindNoCase(";NCR") < 0)
        name += ";NCR";
    // The name ends up in the Content-Type line, so it must equal one of these as a whole, options
    // and their order included. Any other name leaves the charset as it was.
    static const char* const kAllowed[] = {"UTF-8", "UTF-8;BOM", "UTF-8;BOM;NCR", "Shift_JIS", "Shift_JIS;NCR"};
    for (const char* allowed : kAllowed) {
        if (StrICmp(name.GetText(), allowed) == 0) {
            SetCharset(name.GetText());
            return;
        }
    }
}
