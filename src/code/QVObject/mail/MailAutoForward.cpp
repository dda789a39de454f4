// Automatic forwarding (see MailAutoForward.h). The rules are copied into
// a store of the run's own before any mail is sent, so the sends never
// read the user's stored rules while his stores come and go.
#include "QVObject/mail/MailAutoForward.h"

#include <algorithm>
#include <cstring>

#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailAutoReceive.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailSend.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mailformat/MailAddressSplit.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Sends received mails on to the addresses of the rules they match, each as a newly composed mail.
// AutoForwardMails fills one AutoForwardContext through LoadAutoForwardRules, then reopens the
// personal store for each mail and passes the mail to ForwardReceivedMail, which collects the
// targets, builds the send arguments and calls SendComposedMail. The context carries rule copies,
// limits and accounts across these store changes, so it must be loaded before the first mail. An
// error in one mail is caught inside the loop, while an error in loading ends the run.
constexpr int kServerError = 101;
constexpr int kNotFound = 501;

std::string Trimmed(const char* text)
{
    std::string value = text ? text : "";
    const size_t first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    // A character other than white space exists here, so the backward search cannot fail. For "
    // a@b " first is 1 and the last match is 3, which gives a length of 3.
    return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

std::string AddressPart(const char* text)
{
    HBasicString<> name;
    HBasicString<> address;
    SplitMailAddress(text ? text : "", name, address);
    return address.GetText();
}

std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

template <class Visit>
void ForEachValue(HObject* rule, const char* list, Visit visit)
{
    // The null test sits in the loop condition, so a rule without such a list simply visits
    // nothing.
    HVector* values = InterfaceOf<HVector>(rule->GetObject(list));
    for (int32_t i = 0; values && i < values->GetCount(); ++i)
        visit(*values->GetAt(i));
}

// The addresses a rule forwards to: its users' "Mail", its own addresses.
std::vector<std::string> RuleAddresses(HObject* rule)
{
    std::vector<std::string> addresses;
    HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    ForEachValue(rule, "UIDs", [&](const HValue& id) {
        // An id that matches no user leaves the text empty and adds no address; the other ids
        // still count.
        HObject* user = users ? users->GetByID(id.GetDWord()) : nullptr;
        const std::string mail = user ? Trimmed(user->GetProperty("Mail")->GetString()) : std::string();
        if (!mail.empty())
            addresses.push_back(mail);
    });
    ForEachValue(rule, "Addresses", [&](const HValue& text) {
        // Only the address is kept, without the display name, so that it can be compared with
        // other targets and with the sender.
        const std::string address = AddressPart(text.GetString());
        if (!address.empty())
            addresses.push_back(address);
    });
    return addresses;
}

// The targets of every rule the mail matches, in rule order, each once,
// without the sender.
std::vector<std::string> ForwardTargets(const AutoForwardContext& context, HMail* mail)
{
    const std::string subject = Text(mail, "Subject"), from = Text(mail, "From"), to = Text(mail, "To"),
                      cc = Text(mail, "Cc");
    std::vector<std::string> targets;
    for (const AutoForwardRule& rule : context.rules) {
        // The loop goes on after a match, because targets are the union of all matching rules. If
        // one rule gives a and b and the next gives b and c, the result is a, b, c.
        if (!MailFilterMatches(subject.c_str(), from.c_str(), to.c_str(), cc.c_str(), rule.conditions))
            continue;
        for (const std::string& address : rule.addresses) {
            if (std::find(targets.begin(), targets.end(), address) == targets.end())
                targets.push_back(address);
        }
    }
    // The sender is taken out last, after all rules have contributed. When he was the only target
    // the list becomes empty, and ForwardReceivedMail then sends nothing.
    const std::string sender = AddressPart(from.c_str());
    std::erase_if(targets, [&](const std::string& address) { return StrICmp(address.c_str(), sender.c_str()) == 0; });
    return targets;
}

bool HasType(HObject* part, const char* type)
{
    return part && StrICmp(Text(part, "MIMEType").c_str(), type) == 0;
}

// The body texts the quote already carries: a plain first part, and the
// HTML second part of an alternative.
bool IsBodyPart(HMail* mail, HMailPart* part, int32_t index)
{
    if (index == 0)
        return HasType(part, "text/plain");
    if (index != 1 || !HasType(part, "text/html"))
        return false;
    // The parent's path is the part number up to its last dot: "1.2" gives "1". An HTML part at
    // index 1 counts as body text only if that parent is an alternative; under any other parent it
    // is attached as a file.
    const char* number = part->GetPartNumber().GetText();
    const char* dot = std::strrchr(number, '.');
    const std::string parent = dot ? std::string(number, dot) : std::string();
    return HasType(mail->GetPartFromPath(parent.c_str()), "multipart/alternative");
}

// Every other part becomes a draft file of the user, named by "File".
void AttachParts(HMail* mail, uint32_t userID, HProperties& args)
{
    // The index counts all leaf parts, body texts included, since IsBodyPart relies on positions 0
    // and 1. The loop has no upper bound of its own and ends when FindLeafPart returns null.
    for (int32_t index = 0;; ++index) {
        HMailPart* part = mail->FindLeafPart(index);
        if (!part)
            return;
        if (IsBodyPart(mail, part, index))
            continue;
        MimeEntity* entity = part->GetEntity();
        HByteBuffer body;
        if (!entity || !entity->GetBody(body, false, nullptr))
            return;
        const uint32_t fileID = AddDraftFileFromData(userID, body.Text(), body.length, Text(part, "Name").c_str());
        if (fileID == 0)
            return;
        args.Add("File")->GetValue().SetInt(static_cast<int32_t>(fileID));
    }
}

} // namespace

void LoadAutoForwardRules(AutoForwardContext& context)
{
    // The store is opened first because the login user is then compared with the requested one.
    // Going on with a different login user would load someone else's rules and accounts.
    ReopenPersonalStore(context.userID);
    HObject* user = GetGeneralSystem()->GetLoginUser();
    if (!user || user->GetID() != context.userID)
        HTHROW(HServerException, kServerError);
    context.sendLimitBytes = GetMailSendLimitBytes();
    context.quotaMB = GetUserMailLimit(context.userID);
    LoadSendAccounts(context.sendAccounts, 0);
    HContainerList* list = GetAutoForwardRuleList();
    for (HIterator* it = list->GetIterator(); it->HasNext();) {
        HObject* rule = it->GetNext();
        if (!IsAutoForwardRuleUsable(rule))
            continue;
        AutoForwardRule copy;
        // The copy is created in the context's private store, so it stays valid for as long as the
        // context lives. EnumProperties below then fills it from the stored rule.
        copy.conditions = context.privateStore.CreateObject("Object");
        if (!copy.conditions)
            HTHROW(HServerException, kServerError);
        rule->EnumProperties(copy.conditions);
        // User ids are resolved to addresses now, while the user list is at hand; later matching
        // needs only these strings.
        copy.addresses = RuleAddresses(rule);
        context.rules.push_back(std::move(copy));
    }
    CommitPersonalStore();
}

void AutoForwardMails(uint32_t userID, const std::vector<uint32_t>& elementIDs)
{
    AutoForwardContext context;
    // Must be set before the load, which reads it to open the right store.
    context.userID = userID;
    LoadAutoForwardRules(context);
    for (const uint32_t elementID : elementIDs) {
        try {
            // Each turn ends in a commit or a drop, so the store has to be opened again for the
            // next mail.
            ReopenPersonalStore(userID);
            auto* mail = dynamic_cast<HMail*>(FindMailElement(elementID));
            // A missing element, or one that is not a mail, throws into the handler below and is
            // logged with 501 like any other failure.
            if (!mail || !IsMailElement(mail))
                HTHROW(HServerException, kNotFound);
            ForwardReceivedMail(context, mail);
            CommitPersonalStore();
        } catch (...) {
            // The code is read inside the handler because CurrentMailRunErrorCode rethrows the
            // exception being handled.
            const int code = CurrentMailRunErrorCode();
            DropPersonalStore();
            LogMailError(userID, elementID, "AutoForward", code);
        }
    }
}

void ForwardReceivedMail(AutoForwardContext& context, HMail* mail)
{
    const std::vector<std::string> targets = ForwardTargets(context, mail);
    // Leaving here comes before any draft file is made, so a mail without targets creates none.
    if (targets.empty())
        return;
    std::string to;
    // The separator goes before each address except the first: a, b and c become "a,b,c".
    for (const std::string& target : targets)
        to += (to.empty() ? "" : ",") + target;
    mail->SetPersonalOwner(std::to_string(context.userID).c_str());
    HBasicString<> body;
    int32_t html = 0;
    MakeOriginalMessageQuote(mail, body, html);
    HProperties args;
    SetArgumentInt(args, "MailAccountID", mail->GetProperty("MailAccountID")->GetInt());
    SetArgumentString(args, "To", to.c_str());
    SetArgumentString(args, "CC", "");
    SetArgumentString(args, "BCC", "");
    SetArgumentString(args, "Subject", Text(mail, "ForwardSubject").c_str());
    SetArgumentString(args, "Data", body.GetText());
    // MakeOriginalMessageQuote sets html along with the body, so the edit mode always agrees with
    // the kind of text placed in "Data".
    SetArgumentInt(args, "EditMode", html ? 1 : 0);
    SetArgumentInt(args, "MailIconOID", static_cast<int32_t>(mail->GetID()));
    SetArgumentString(args, "MailIconType", "forward");
    AttachParts(mail, context.userID, args);
    MailSendContext send;
    // Only a pointer is passed, so the context must outlive the send. All mails of the run share
    // these accounts.
    send.accounts = &context.sendAccounts;
    send.sendLimitBytes = context.sendLimitBytes;
    send.quotaMB = context.quotaMB;
    SendComposedMail(args, false, &send);
}

bool HasAutoForwardRules(HObject* personalMail)
{
    HCollection* rules = InterfaceOf<HCollection>(personalMail->GetObject("AutoForward"));
    return rules && rules->GetCount() > 0;
}
