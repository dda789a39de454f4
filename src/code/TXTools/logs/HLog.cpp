// The fields of an operation-log record. The request's parts are read anew
// for every record; only the time stamp is the caller's to keep.
#include "TXTools/logs/HLog.h"

#include "TXTools/files/Environment.h"
#include "TXTools/formats/HCSVWriter.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HRequestServices.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/crypto/SecretParameters.h"

namespace {

bool NeedsQuotes(const HBasicString<>& text)
{
    return text.FindOneOf(",\"\r\n") >= 0;
}

// The registered system object, or null in a process that has none (a
// maintenance run without a request): its records carry no user or address.
const HRequestServices* FindRequest()
{
    try {
        return &GetRequestServices();
    } catch (const HServerException&) {
        return nullptr;
    }
}

}  // namespace

void AppendLogField(HBasicString<>& line, const char* text, bool quote)
{
    HBasicString<> field(text ? text : "");
    if (quote || NeedsQuotes(field))
        QuoteCSVField(field);
    if (!line.IsEmpty())
        line.Append(",", 1);
    line.Append(field);
}

void HLog::ToCSVLine(HBasicString<>& line, const char* timeStamp) const
{
    HBasicString<> url, address, userId, userName;
    GetLoginUser(userId, userName);
    GetRequestURL(url);
    GetRemoteAddress(address);
    AppendLogField(line, timeStamp);
    AppendLogField(line, userId);
    AppendLogField(line, userName);
    AppendLogField(line, url);
    AppendLogField(line, address);
    for (Node* position = GetHeadPosition(); position;)
        AppendLogField(line, GetNext(position), true);
    line.Append("\r\n", 2);
}

void HLog::GetTimeStampText(const HDateTime& now, HBasicString<>& text)
{
    text.Format("%04d-%02d-%02d %02d:%02d:%02d", now.date.year, now.date.month, now.date.day, now.time.hour,
                now.time.minute, now.time.second);
}

void HLog::GetRequestURL(HBasicString<>& url)
{
    url = "";
    HBasicString<> scriptName, fileName, query;
    GetEnv("SCRIPT_NAME", scriptName);
    if (!GetFileName(scriptName, fileName) || fileName.IsEmpty())
        return;
    GetEnv("QUERY_STRING", query);
    MaskSecretParameters(query, url);
    url.Insert(0, "?", 1);
    url.Insert(0, fileName);
}

void HLog::GetRemoteAddress(HBasicString<>& address)
{
    address = "";
    if (const HRequestServices* request = FindRequest())
        request->GetRemoteAddress(address);
}

void HLog::GetLoginUser(HBasicString<>& id, HBasicString<>& name)
{
    id = "";
    name = "";
    uint32_t userId = 0;
    const HRequestServices* request = FindRequest();
    if (request && request->GetLoginUser(userId, name))
        id.Format("%u", userId);
}
