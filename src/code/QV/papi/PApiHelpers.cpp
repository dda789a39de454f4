// The dispatch of the "PApi" script methods and the helpers the API's pages
// use to format values (see HPApiCommand.h). Names compare without regard
// to ASCII case; an unknown name or a helper without its argument answers
// the shared null value.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiServices.h"
#include "QV/papi/PApiWebServiceActions.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HArgs.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HServerServices.h"
#include "script/TextEscapes.h"
#include "script/XmlRpcText.h"

namespace {

HServer& Server()
{
    return dynamic_cast<HServer&>(*GetServer());
}

const HValue* Null()
{
    return &HValue::GetNullValue();
}

const HValue* Text(const HBasicString<>& text)
{
    return &papi::ReturnValue().SetString(text);
}

const HValue* FormatDate(HArgs& args)
{
    const HDate* date = args.GetAt(0)->GetDate();
    if (!date || !date->IsValid())
        return Null();
    HBasicString<> text;
    text.Format("%04d-%02d-%02d", date->year, date->month, date->day);
    return Text(text);
}

const HValue* FormatTime(HArgs& args)
{
    const HTime* time = args.GetAt(0)->GetTime();
    if (!time)
        return Null();
    const bool midnight = time->hour == 24 && time->minute == 0 && time->second == 0 && time->hundredths == 0;
    if ((time->hour > 23 && !midnight) || time->minute > 59 || time->second > 59 || time->hundredths > 99)
        return Null();
    HBasicString<> text;
    text.Format("%02d:%02d:%02d", time->hour, time->minute, time->second);
    return Text(text);
}

const HValue* ToVersion(HArgs& args)
{
    const HValue* value = args.GetAt(0);
    if (value->GetTag() != HValue::kTimeStamp)
        return Null();
    return &papi::ReturnValue().SetInt(value->GetTimeStamp());
}

// The size of a stored file below the installation's file folder; -1 when
// it is missing, a folder, or the folder name would leave the file folder.
const HValue* GetFileSize(HArgs& args)
{
    HQVSystem& system = dynamic_cast<HQVSystem&>(HSystem::GetInstance());
    const HBasicString<> folder(args.GetAt(0)->GetString());
    const long id = args.GetAt(1)->GetInt();
    HBasicString<> path;
    bool safe = IsSafeFileName(folder.GetText()) && !folder.IsEmpty();
    if (args.GetCount() == 2 && StrICmp(folder.GetText(), "Personal") == 0) {
        HObject* user = system.GetLoginUser();
        safe = user != nullptr;
        path.Format("%s/Personal/%lu/%ld", system.GetFileDirectory(), static_cast<unsigned long>(user ? user->GetID() : 0),
                    id);
    } else if (args.GetCount() == 2) {
        path.Format("%s/%s/%ld", system.GetFileDirectory(), folder.GetText(), id);
    } else {
        path.Format("%s/%s/%ld/%ld", system.GetFileDirectory(), folder.GetText(), id,
                    static_cast<long>(args.GetAt(2)->GetInt()));
    }
    struct stat status {};
    if (!safe || stat(path.GetText(), &status) != 0 || S_ISDIR(status.st_mode))
        return &papi::ReturnValue().SetInt(-1);
    return &papi::ReturnValue().SetInt(static_cast<int32_t>(status.st_size));
}

// The program's URL from the server's base URL. The front end's headers are
// not taken: nothing in the request may choose the URLs the answer names.
const HValue* GetQVUrlPrefix()
{
    HServer& server = Server();
    HBasicString<> url;
    if (!server.GetBaseURL(url))
        return Null();
    url += server.GetProgramFileName();
    return Text(url);
}

// The request's "cmRoot" reflected back. It lands in the XML the page
// writes, so it is escaped for an attribute value (which also suits element
// text); the front end's headers do not reach it, as for the program's URL.
const HValue* GetStaticUrlPrefix()
{
    HBasicString<> root;
    GetRequestParameterText("cmRoot", root);
    EscapeXmlAttribute(root);
    return Text(root);
}

// The time stamp of the installation's first upgrade; the stored value
// itself, not a copy.
const HValue* GetFirstVersionUpTimeStamp()
{
    HObject* config = HSystem::GetInstance().GetObject("Config");
    HObject* stamps = config ? config->GetObject("VersionUpTimeStamp") : nullptr;
    HRecord* record = stamps ? InterfaceOf<HRecord>(stamps) : nullptr;
    if (!record)
        return Null();
    auto position = record->GetValueList().GetHeadPosition();
    const HValueItem* first = position ? record->GetValueList().GetNextItem(position) : nullptr;
    return first ? &first->GetValue() : Null();
}

[[noreturn]] void ThrowError(HArgs& args)
{
    if (args.GetCount() < 1)
        HTHROW(HServerException, 101);
    const int code = args.GetAt(0)->GetInt();
    if (code != 0)
        throw HQVException(code, "PApiCommand", __LINE__);
    // A page name: the server's error output runs the fault page for any
    // SOAP request, so the name only travels as the exception's text.
    static HBasicString<> page;
    page = HBasicString<>(args.GetAt(0)->GetString());
    throw page.GetText();
}

}  // namespace

const HValue* HPApiCommand::Helper(const char* method, HArgs& args, bool& handled)
{
    handled = true;
    const bool hasArgument = args.GetCount() >= 1;
    if (StrICmp(method, "EscapeString") == 0) {
        if (!hasArgument)
            return Null();
        HBasicString<> text(args.GetAt(0)->GetString());
        EscapeXmlAttribute(text);
        return Text(text);
    }
    if (StrICmp(method, "FormatDate") == 0)
        return hasArgument ? FormatDate(args) : Null();
    if (StrICmp(method, "FormatISO8601") == 0) {
        HBasicString<> text;
        return hasArgument && FormatIso8601(*args.GetAt(0), text) ? Text(text) : Null();
    }
    if (StrICmp(method, "FormatTime") == 0)
        return hasArgument ? FormatTime(args) : Null();
    if (StrICmp(method, "GetAction") == 0)
        return m_action.IsEmpty() ? Null() : Text(m_action);
    if (StrICmp(method, "GetErrorCause") == 0) {
        const char* cause = papi::GetErrorCause();
        return Text(HBasicString<>(cause ? cause : ""));
    }
    if (StrICmp(method, "GetFileSize") == 0)
        return args.GetCount() >= 2 ? GetFileSize(args) : Null();
    if (StrICmp(method, "GetQVUrlPrefix") == 0)
        return GetQVUrlPrefix();
    if (StrICmp(method, "GetStaticUrlPrefix") == 0)
        return GetStaticUrlPrefix();
    if (StrICmp(method, "GetFirstVersionUpTimeStamp") == 0)
        return GetFirstVersionUpTimeStamp();
    if (StrICmp(method, "ToVersion") == 0)
        return hasArgument ? ToVersion(args) : Null();
    if (StrICmp(method, "ThrowError") == 0)
        ThrowError(args);
    handled = false;
    return nullptr;
}

const HValue* HPApiCommand::Call(const char* method, HArgs& args)
{
    if (!method)
        return Null();
    bool handled = false;
    const HValue* helped = Helper(method, args, handled);
    if (handled)
        return helped;
    if (StrICmp(method, "UtilLogin") == 0)
        return UtilLogin();
    // Their answers are the page's: the logout happened at the login stage,
    // the token and the user id are the system's.
    for (const char* name : {"UtilLogout", "UtilGetRequestToken", "UtilGetLoginUserId"}) {
        if (StrICmp(method, name) == 0)
            return Null();
    }
    // The one action that takes a script argument.
    if (StrICmp(method, "TXWebSrvHelperImageToWeather") == 0)
        return TXWebSrvHelperImageToWeather(args);
    if (const PApiAction action = FindServiceAction(method))
        return action(*this);
    return Null();
}
