// The command object "Mail": signatures, forwarding rules, mbox files,
// history and calendar entries (see HMailCommand.h). All of it is the login
// user's own data. A forwarding rule sends the user's mail elsewhere, so
// it changes only from the user's own posted form with the session's key.
#include "QV/command/HMailCommand.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "QV/command/RequestForm.h"
#include "QV/server/HBrowserDetection.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/HMailHistoryList.h"
#include "QVObject/mail/MailDrafts.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailHistory.h"
#include "QVObject/mail/MailMbox.h"
#include "QVObject/mail/MailScheduleEvents.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mailformat/MailVCalendar.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDate.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNotExportable = 301;

const char* const kRepeatKinds[] = {"day",     "week",    "twoweek",  "1stweek", "2ndweek",
                                    "3rdweek", "4thweek", "lastweek", "month",   "weekday"};

const char* RepeatKindName(int32_t kind)
{
    return kind >= 0 && kind <= 9 ? kRepeatKinds[kind] : nullptr;
}

// The calendar part named by the two arguments, read for the login user:
// 10102 for a guest, 501 for missing arguments or an element that is no
// received mail of his; false when the part holds no usable event.
bool ReadEntry(HArgs& args, MailVCalendar& reader, VCalendarEvent& event)
{
    RequireLoginUserID();
    const uint32_t elementID = CommandArgID(args, 0);
    const HBasicString<> key = CommandArgText(args, 1);
    if (args.GetCount() < 2 || elementID == 0 || key.IsEmpty())
        HTHROW(HServerException, kNotFound);
    return OpenMailVCalendar(elementID, key.GetText(), reader, event);
}

// The request parameter of that name, added when missing.
HValue& Parameter(const char* name)
{
    return GetRequestArgs().FindOrAdd(name)->GetValue();
}

void SetDateParameter(const char* name, const HDate& date)
{
    if (date.IsValid())
        Parameter(name).SetDate(date);
    else
        Parameter(name).SetDateTime(GetQVSystem()->GetRequestDateTime());
}

void SetTimeParameter(const char* name, const HTime& time)
{
    if (time.IsValid())
        Parameter(name).SetTime(time);
}

} // namespace

const HValue* HMailCommand::SetDefaultSignature(HArgs& args)
{
    ::SetDefaultSignature(CommandArgID(args, 0), CommandArgID(args, 1));
    return CommandNull();
}

const HValue* HMailCommand::AddSignature(HArgs&)
{
    const HBasicString<> name(RequestParameter("Name").GetString());
    const HBasicString<> data(RequestParameter("Data").GetString());
    return CommandInt(static_cast<int32_t>(::AddSignature(name.GetText(), data.GetText())));
}

const HValue* HMailCommand::ModifySignature(HArgs&)
{
    RequireLoginUserID();
    const HBasicString<> name(RequestParameter("Name").GetString());
    const HBasicString<> data(RequestParameter("Data").GetString());
    ::ModifySignature(RequestParameter("ID").GetDWord(), name.GetText(), data.GetText());
    return CommandNull();
}

const HValue* HMailCommand::DeleteSignature(HArgs&)
{
    ::DeleteSignature(RequestParameter("ID").GetDWord());
    return CommandNull();
}

const HValue* HMailCommand::GetAutoForwardLimit(HArgs&)
{
    return CommandInt(::GetAutoForwardLimit());
}

const HValue* HMailCommand::AddAutoForwardRule(HArgs&)
{
    RequireLoginUserID();
    RequireFormPost();
    HRequestForm form;
    ::AddAutoForwardRule(&form);
    return CommandNull();
}

const HValue* HMailCommand::ModifyAutoForwardRule(HArgs&)
{
    RequireLoginUserID();
    RequireFormPost();
    HRequestForm form;
    ::ModifyAutoForwardRule(RequestParameter("ID").GetDWord(), &form);
    return CommandNull();
}

const HValue* HMailCommand::DeleteAutoForwardRule(HArgs&)
{
    RequireLoginUserID();
    RequireFormPost();
    ::DeleteAutoForwardRule(RequestParameter("ID").GetDWord());
    return CommandNull();
}

const HValue* HMailCommand::ImportMailsFromMbox(HArgs& args)
{
    ImportMbox(0, static_cast<uint32_t>(CommandArgInt(args, 0)), CommandArg(args, 1));
    return CommandNull();
}

const HValue* HMailCommand::ExportMailsAsMbox(HArgs& args)
{
    const uint32_t user = RequireLoginUserID();
    const HBasicString<> which = CommandArgText(args, 0);
    const char* text = which.GetText() ? which.GetText() : "";
    if (StrICmp(text, "sent") == 0 || StrICmp(text, "unsent") == 0)
        HTHROW(HServerException, kNotExportable);
    HFolder* folder = StrICmp(text, "inbox") == 0 ? GetMailInboxFolder()
                                                 : GetMailFolder(static_cast<uint32_t>(std::strtoul(text, nullptr, 10)));
    auto* server = dynamic_cast<HServer*>(GetServer());
    if (!server)
        HTHROW(HServerException, kNotFound);
    const HBrowserDetection& browser = HBrowserDetection::ForRequest();
    const bool macSafari = browser.IsMac() && browser.IsSafari() && !browser.IsIPhoneIPad();
    // The headers go once the stores are committed and given up, so that a
    // failing commit still reaches the page as an error.
    ExportFolderMbox(user, folder, stdout, [&] {
        server->WriteSecurityHeaders("nosniff");
        const std::string type = std::string("Content-Type: ") +
                                 (macSafari ? "application/octet-stream" : "application/mbox") + ";\r\n";
        GetPageOutput().WriteHead(type.data(), static_cast<int>(type.size()));
        server->MarkHeaderWritten();
        GetPageOutput().WriteHead("\r\n", 2);
        GetPageOutput().BeginBinaryOutput();
    });
    std::fflush(stdout);
    return CommandNull();
}

const HValue* HMailCommand::GetHistory(HArgs& args)
{
    HTarget* history = GetMailHistory(static_cast<uint32_t>(CommandArgInt(args, 0)));
    return history ? CommandObject(history) : CommandNull();
}

const HValue* HMailCommand::GetHistoryList(HArgs& args)
{
    const HBasicString<> address = CommandArgText(args, 0);
    return CommandObject(GetMailHistoryList(address.GetText() ? address.GetText() : ""));
}

const HValue* HMailCommand::GetVCalEntryURL(HArgs& args)
{
    MailVCalendar reader;
    VCalendarEvent event;
    if (!ReadEntry(args, reader, event))
        return CommandNull();
    HBasicString<> query;
    if (!MakeVCalEntryQuery(reader, query))
        return CommandNull();
    const char* type = event.banner                             ? "Banner"
                       : event.repeat                           ? "Regular"
                       : event.endDate.IsValid() &&
                               !(event.endDate == event.startDate) ? "Long"
                                                                 : "";
    Parameter("PageType").SetString(type);
    HBasicString<> address;
    address.Format("%s?page=ScheduleEntry&%s", GetGeneralServer()->GetScriptFileName(), query.GetText());
    return CommandText(address);
}

const HValue* HMailCommand::OutputVCalendarValues(HArgs& args)
{
    MailVCalendar reader;
    VCalendarEvent event;
    if (!ReadEntry(args, reader, event))
        return CommandFalse();
    SetDateParameter("SetDate", event.startDate);
    SetTimeParameter("SetTime", event.startTime);
    SetDateParameter("EndDate", event.endDate);
    SetTimeParameter("EndTime", event.endTime);
    Parameter("Event").SetString(event.eventType);
    Parameter("Detail").SetString(event.summary);
    Parameter("Memo").SetString(event.description);
    for (int32_t i = 0; i < event.attendeeNames.GetSize(); ++i) {
        const HBasicString<>& partner = event.attendeeNames.GetAt(i);
        if (!partner.IsEmpty())
            GetRequestArgs().Add("Partners")->GetValue().SetString(partner);
    }
    if (event.repeat) {
        const HDate today = GetQVSystem()->GetRequestDateTime().date;
        Parameter("RP").SetInt(1);
        if (const char* kind = RepeatKindName(event.repeatKind))
            Parameter("RType").SetString(kind);
        if (event.repeatKind == 1) {
            if (const char* week = RepeatKindName(event.repeatWeek))
                Parameter("WType").SetString(week);
        }
        Parameter("MDay").SetInt(event.repeatKind == 8 ? event.repeatDay : today.day);
        Parameter("wday").SetInt(event.repeatKind >= 1 && event.repeatKind <= 7 ? event.repeatDay
                                                                               : today.GetDayOfWeek());
        if (event.limited && event.limitDate.IsValid()) {
            Parameter("Limit").SetInt(1);
            Parameter("LimitDate").SetDate(event.limitDate);
        }
    }
    if (event.isPrivate)
        Parameter("Private").SetInt(1);
    return CommandTrue();
}

const HValue* HMailCommand::MakeVCalendar(HArgs& args)
{
    const uint32_t user = RequireLoginUserID();
    if (args.GetCount() < 2)
        return CommandFalse();
    HBasicString<0, char> text;
    if (MakeEventVCalendar(user, CommandArgID(args, 0), CommandArg(args, 1), text) == 0 || text.IsEmpty())
        return CommandFalse();
    const std::string data(text.GetText(), static_cast<size_t>(text.GetLength()));
    return CommandInt(static_cast<int32_t>(AddScheduleFile(data, user)));
}
