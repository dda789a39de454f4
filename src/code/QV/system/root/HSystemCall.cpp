// The script methods of the system object's generic layer (see HSystem.h):
// response headers and redirects, stored objects, typed request values,
// presentation helpers and errors raised by a page.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "QV/server/HServer.h"
#include "QV/system/root/HBuiltInObjects.h"
#include "QV/system/root/HSystem.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HPersist.h"
#include "objects/model/SharedValues.h"
#include "script/ScriptNames.h"
#include "script/ScriptVariables.h"

namespace {

constexpr uint32_t kLongCacheSeconds = 315360000;

const char* Text(HArgs& args, int index)
{
    return args.GetAt(index)->GetString();
}

// A value read as a type name of the templates says; false for a name
// that is none of them (the value then stays as it is).
bool ConvertToType(HValue& value, const char* typeName)
{
    auto parsedText = [&value] {
        if (value.GetTag() == HValue::kString) {
            const HBasicString<> text = value.GetString();
            value.Parse(text.GetText(), text.GetLength());
        }
    };
    if (StrICmp(typeName, "string") == 0) {
        value.SetString(HBasicString<>(value.GetString()));
    } else if (StrICmp(typeName, "long") == 0 || StrICmp(typeName, "dword") == 0) {
        value.SetInt(value.GetInt());
    } else if (StrICmp(typeName, "double") == 0) {
        value.SetReal(value.GetDouble());
    } else if (StrICmp(typeName, "date") == 0) {
        parsedText();
        const HDate* date = value.GetDate();
        value.SetDate(date ? *date : HDate::None());
    } else if (StrICmp(typeName, "time") == 0) {
        parsedText();
        const HTime* time = value.GetTime();
        value.SetTime(time ? *time : HTime::None());
    } else if (StrICmp(typeName, "datetime") == 0) {
        parsedText();
        const HDateTime* dateTime = value.GetDateTime();
        value.SetDateTime(dateTime ? *dateTime : HDateTime::None());
    } else if (StrICmp(typeName, "timestamp") == 0) {
        parsedText();
        int32_t stamp = 0;
        if (value.GetTag() == HValue::kTimeStamp) {
            stamp = value.GetTimeStamp();
        } else if (value.GetTag() == HValue::kDate) {
            stamp = HDateTime{*value.GetDate(), HTime{0, 0, 0, 0}}.GetTimeT();
        } else if (value.GetTag() == HValue::kDateTime) {
            stamp = value.GetDateTime()->GetTimeT();
        }
        value.SetTimeStamp(stamp);
    } else {
        return false;
    }
    return true;
}

const char* TypeNameOf(const HValue& value)
{
    switch (value.GetTag()) {
    case HValue::kInteger:
        return "long";
    case HValue::kReal:
        return "double";
    case HValue::kString:
        return "string";
    case HValue::kTimeStamp:
        return "timestamp";
    case HValue::kDate:
        return "date";
    case HValue::kTime:
        return "time";
    case HValue::kDateTime:
        return "datetime";
    case HValue::kObject:
        return "pointer";
    default:
        return nullptr;
    }
}

// Thrown texts name the page to switch to and must outlive the throw.
const char* KeepText(const char* text)
{
    static HBasicString<> kept;
    kept = text;
    return kept.GetText();
}

} // namespace

const HSystem::MethodEntry HSystem::kMethods[] = {
    {"Redirect", &HSystem::CallRedirect},
    {"FileLink", &HSystem::CallFileLink},
    {"ExistFile", &HSystem::CallExistFile},
    {"GetFileSize", &HSystem::CallGetFileSize},
    {"GetFileSizeKB", &HSystem::CallGetFileSizeKB},
    {"ContentType", &HSystem::CallContentType},
    {"GetContentType", &HSystem::CallGetContentType},
    {"CacheControl", &HSystem::CallCacheControl},
    {"NoSendCacheControl", &HSystem::CallNoSendCacheControl},
    {"CreateObject", &HSystem::CallCreateObject},
    {"GetObject", &HSystem::CallGetObject},
    {"GetParameterType", &HSystem::CallGetParameterType},
    {"GetParameter", &HSystem::CallGetParameter},
    {"SetParameter", &HSystem::CallSetParameter},
    {"TimeColor", &HSystem::CallTimeColor},
    {"TimeSpan", &HSystem::CallTimeSpan},
    {"ContentDisposition", &HSystem::CallContentDisposition},
    {"DateTimeAdjust", &HSystem::CallDateTimeAdjust},
    {"SaveCgiArgs", &HSystem::CallSaveCgiArgs},
    {"RestoreCgiArgs", &HSystem::CallRestoreCgiArgs},
    {"CreateRegex", &HSystem::CallCreateRegex},
    {"SetOutputBuffering", &HSystem::CallSetOutputBuffering},
    {"IsEnabledOutputBuffering", &HSystem::CallIsEnabledOutputBuffering},
    {"SetOutputEncoding", &HSystem::CallSetOutputEncoding},
    {"SetPreOutputEncoding", &HSystem::CallSetPreOutputEncoding},
    {"SetOutputUTF8", &HSystem::CallSetOutputUTF8},
    {"FlushOutputBuffer", &HSystem::CallFlushOutputBuffer},
    {"ClearOutputBuffer", &HSystem::CallClearOutputBuffer},
    {"GetOutputContents", &HSystem::CallGetOutputContents},
    {"HideCopyright", &HSystem::CallHideCopyright},
    {"ThrowError", &HSystem::CallThrowError},
    {"ReportError", &HSystem::CallReportError},
    {"GetReportParam", &HSystem::CallGetReportParam},
};

const HValue* HSystem::Call(const char* method, HArgs& args)
{
    for (const MethodEntry& entry : kMethods) {
        if (StrICmp(method, entry.name) == 0)
            return (this->*entry.method)(args);
    }
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallRedirect(HArgs& args)
{
    if (args.GetCount() > 0)
        Server().SetRedirectURL(Text(args, 0));
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallGetContentType(HArgs&)
{
    HBasicString<> type;
    Server().GetContentType(type);
    return &m_result.SetString(type);
}

const HValue* HSystem::CallCacheControl(HArgs& args)
{
    Server().WriteCacheHeaders(true, args.GetCount() > 0 ? args.GetAt(0)->GetDWord() : kLongCacheSeconds);
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallNoSendCacheControl(HArgs&)
{
    Server().MarkCacheHeadersWritten();
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallCreateObject(HArgs& args)
{
    if (args.GetCount() < 2)
        return &HValue::GetNullValue();
    HPersist* object = CreateObject(Text(args, 0), Text(args, 1));
    return object ? &m_result.SetObject(object) : &HValue::GetNullValue();
}

const HValue* HSystem::CallGetObject(HArgs& args)
{
    HObject* object = GetStoredObject(args.GetAt(0)->GetDWord(), Text(args, 1), args.GetAt(2)->GetDWord());
    return object ? &m_result.SetObject(object) : &HValue::GetNullValue();
}

const HValue* HSystem::CallGetParameterType(HArgs& args)
{
    if (args.GetCount() < 1)
        return &HValue::GetNullValue();
    const HValue value = args.GetAt(1)->GetInt() != 0 ? *args.GetAt(0) : LookupValue(Text(args, 0));
    const char* name = TypeNameOf(value);
    return name ? &m_result.SetString(name) : &HValue::GetNullValue();
}

const HValue* HSystem::CallGetParameter(HArgs& args)
{
    if (args.GetCount() < 1)
        return &HValue::GetNullValue();
    m_result = LookupValue(Text(args, 0));
    if (args.GetCount() > 1)
        ConvertToType(m_result, Text(args, 1));
    return &m_result;
}

// Assigned as the template's own assignment does: a local of that name, else
// the request parameter (an empty value removes it).
const HValue* HSystem::CallSetParameter(HArgs& args)
{
    if (args.GetCount() < 2)
        return &HValue::GetNullValue();
    HValue value = *args.GetAt(1);
    if (args.GetCount() > 2)
        ConvertToType(value, Text(args, 2));
    if (value.GetTag() == HValue::kObject)
        SetObjectVariable(Text(args, 0), value.GetObject());
    else
        SetVariable(Text(args, 0), value);
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallTimeColor(HArgs& args)
{
    if (args.GetCount() < 1)
        return &HValue::GetNullValue();
    const int32_t hour = args.GetAt(0)->GetInt();
    const char* colour = hour < 6 || hour > 17 ? "#ccccff" : hour < 12 ? "#ffffcc" : "#ffcc99";
    return &m_result.SetString(colour);
}

const HValue* HSystem::CallTimeSpan(HArgs& args)
{
    const int32_t count = args.GetAt(0)->GetInt();
    return &m_result.SetInt(count > 0 ? 60 / count : 2);
}

// The request's moment, or the real clock moved by an offset in seconds.
const HValue* HSystem::CallDateTimeAdjust(HArgs& args)
{
    if (args.GetCount() < 1)
        return &m_result.SetDateTime(m_requestDateTime);
    const HValue& offset = *args.GetAt(0);
    const long seconds =
        offset.GetTag() == HValue::kInteger ? offset.GetInt() : std::strtol(offset.GetString(), nullptr, 10);
    HDateTime moment = HDateTime::None();
    moment.SetTimeT(static_cast<int32_t>(std::time(nullptr) + seconds));
    return &m_result.SetDateTime(moment);
}

const HValue* HSystem::CallSetOutputEncoding(HArgs& args)
{
    const char* name = Text(args, 0);
    Server().SetCharset(*name ? name : "UTF-8");
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallSetPreOutputEncoding(HArgs& args)
{
    Server().SetPreOutputEncoding(Text(args, 0));
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallThrowError(HArgs& args)
{
    if (args.GetCount() < 1)
        HTHROW(HServerException, 101);
    if (args.GetAt(0)->GetTag() == HValue::kString)
        throw KeepText(Text(args, 0));
    HTHROW(HServerException, args.GetAt(0)->GetInt());
}

const HValue* HSystem::CallReportError(HArgs& args)
{
    if (args.GetCount() > 0)
        Server().WriteErrorLog(Text(args, 0));
    return &HValue::GetNullValue();
}

const HValue* HSystem::CallGetReportParam(HArgs&)
{
    HBasicString<> query;
    Server().GetErrorQuery(query);
    return &m_result.SetString(query);
}

const HValue* HSystem::CallCreateRegex(HArgs&)
{
    return &Result().SetObject(&BuiltInObjects().CreateRegex());
}
