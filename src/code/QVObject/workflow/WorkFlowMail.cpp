// The pending-request mail and the forward setting (see WorkFlowMail.h).
#include "QVObject/workflow/WorkFlowMail.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/mail/MailAutoReceive.h"
#include "QVObject/mail/MailLinks.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowMembers.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kBadArgument = 10201;
constexpr size_t kMaxAddressBytes = 100;

struct PendingMail {
    uint32_t requestID;
    uint32_t userID;
    std::string sender;
    std::string to;
    std::string subject;
    std::string body;
};

// The user's entry of the workflow's "Users", or null; nothing is made.
HObject* FindWorkFlowUser(uint32_t userID)
{
    auto* users = InterfaceOf<HMap>(GetRoot()->GetObject("Users"));
    return users ? users->Lookup(IdValue(userID)) : nullptr;
}

bool IsSwitchedOff(HObject* settings, const char* name)
{
    const HValue* value = settings->GetProperty(name);
    return !value->IsEmpty() && value->GetInt() == 0;
}

std::string Blanked(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text;
}

const char* KindWord(int32_t type)
{
    static const char* const kWords[] = {"承認", "決裁", "確認", "差戻"};
    return type >= 0 && type <= 3 ? kWords[type] : nullptr;
}

std::string LocalStampText(int32_t stamp)
{
    static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
    HDateTime local;
    local.SetTimeT(stamp);
    const int weekday = local.date.GetDayOfWeek();
    HBasicString<> text;
    text.Format("%04ld/%02ld/%02ld(%s) %02ld:%02ld", static_cast<long>(local.date.year),
                static_cast<long>(local.date.month), static_cast<long>(local.date.day),
                weekday >= 0 ? kWeekdays[weekday] : "", static_cast<long>(local.time.hour),
                static_cast<long>(local.time.minute));
    return text.GetText();
}

// Runs once the request has committed; a failure is the log's, never the
// request's.
void Deliver(const PendingMail& mail)
{
    try {
        HObject* settings = GetMailConfig();
        if (!settings)
            return;
        const HSmtpServer server = PrepareSystemSmtp(settings);
        if (server.host.empty())
            return;
        SendPlainTextMail(server, GetSmtpAuthSettings(settings), mail.sender.c_str(), mail.to.c_str(), nullptr,
                          mail.subject.c_str(), mail.body.c_str());
    } catch (...) {
        LogMailError(mail.userID, mail.requestID, "WorkFlowMail", CurrentMailRunErrorCode());
    }
}

} // namespace

int SendPendingMail(HObject* work, uint32_t userID)
{
    HObject* user = FindRegisteredUser(userID);
    if (!user || user->GetProperty("Suspend")->GetInt() != 0)
        return 0;
    HObject* settings = GetMailConfig();
    if (settings && IsSwitchedOff(settings, "AvailableWorkFlowMail"))
        return 0;
    HObject* entry = FindWorkFlowUser(userID);
    if (!entry || entry->GetProperty("NotifyForward")->GetInt() == 0 || !IsMailAccountReady(settings))
        return 0;
    PendingMail mail{work->GetID(), userID, PropertyText(settings, "Mail"), {}, {}, {}};
    bool mobile = false;
    mail.to = GetForwardMailAddress(entry, user, "NotifyForward", "NotifyForwardType", "NotifyForwardAddress", &mobile);
    BuildPendingMailText(work, mail.subject, mail.body, userID, mobile);
    if (mail.subject.empty() || mail.body.empty())
        return 0;
    GetGeneralSystem()->AddAfterCommitTask([mail] { Deliver(mail); });
    return 1;
}

void BuildPendingMailText(HObject* work, std::string& subject, std::string& body, uint32_t userID, bool mobile)
{
    subject.clear();
    body.clear();
    const char* word = KindWord(GetCurrentType(work, userID));
    if (!word)
        return;
    const std::string title = Blanked(PropertyText(work, "Subject"));
    subject = std::string("[未処理：") + word + "] " + title;
    std::string links;
    BuildWorkLinkText(links, work->GetID(), mobile ? userID : 0);
    body = "次の申請が未処理です。\r\n確認してください。\r\n\r\n標題：" + title + "\r\n申請者：" +
           Blanked(PropertyText(work, "User")) + "\r\n申請日：" +
           LocalStampText(work->GetProperty("TimeStamp")->GetTimeStamp()) + "\r\n\r\n" + links;
    // The two headed links end in their own line break.
    if (links.size() < 2 || links.compare(links.size() - 2, 2, "\r\n") != 0)
        body += "\r\n";
}

void BuildWorkLinkText(std::string& text, uint32_t requestID, uint32_t mobileUserID)
{
    const char* program = GetGeneralServer()->GetScriptFileName();
    HBasicString<> query;
    if (mobileUserID != 0) {
        query.Format("%s?p=wfHN&wid=%lu&md=hn", program, static_cast<unsigned long>(requestID));
        text = MakeMailLinkURL(query.GetText(), false, mobileUserID);
        return;
    }
    query.Format("%s?page=WorkFlowHandle&wid=%lu&cp=ww", program, static_cast<unsigned long>(requestID));
    const std::string internal = MakeMailLinkURL(query.GetText(), false, 0);
    const std::string external = MakeMailLinkURL(query.GetText(), true, 0);
    if (!internal.empty() && !external.empty())
        text = "アクセスURL\r\n" + internal + "\r\nアクセスURL（外部）\r\n" + external + "\r\n";
    else
        text = internal.empty() ? external : internal;
}

void SetUserNotifyForward(int32_t flag, const char* type, const char* address)
{
    const uint32_t userID = RequireWorkFlowLogin();
    const std::string text = address ? address : "";
    // The address is the To of the user's mails: a list or a header line
    // in it would send them elsewhere as well.
    if (text.size() > kMaxAddressBytes || text != Blanked(text) || text.find(',') != std::string::npos)
        HTHROW(HServerException, kBadArgument);
    HTarget* entry = GetWorkFlowUser(userID);
    entry->SetProperty("NotifyForward", HValue().SetInt(flag));
    entry->SetProperty("NotifyForwardType", type ? type : "");
    entry->SetProperty("NotifyForwardAddress", text.c_str());
}
