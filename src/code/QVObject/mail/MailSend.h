// MailSend: sending a mail the user composed (the mail page, the SOAP API,
// automatic forwarding). It gathers the account's SMTP target and login,
// the body with signature, the sender's card and the attached files, keeps
// the size limits, hands everything to the SMTP client and stores what was
// sent as a "SentMail" element in the user's "Sent" folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/mailclient/SystemMail.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HItems.h"

class HObject;
class HProperties;
struct HQVSendAccountItem;

// What an automatic forwarding run took before it gave up its stores: the
// sending accounts, and the limits of the run.
struct MailSendContext {
    HItems<HQVSendAccountItem>* accounts = nullptr;
    int64_t sendLimitBytes = 0;  // 0: none
    int32_t quotaMB = 0;         // 0: none
};

// The system's send limit in bytes: 1 to 2097150 KB count, anything else
// is none (0).
int64_t GetMailSendLimitBytes();
// The first argument of the name (ASCII case ignored) gets the value; one
// is added when there is none.
void SetArgumentString(HProperties& args, const char* name, const char* value);
void SetArgumentInt(HProperties& args, const char* name, int32_t value);

// Sends the composed mail the arguments describe ("MailAccountID", "To",
// "CC", "BCC", "Subject", "EditMode", "Data", "QuotedMessage",
// "QuotedHtmlMessage", "Signature", "SigID", "Smart", "References",
// "Forward", "File", "AttachedFileIDs", "DeleteFileIDs", "TDID",
// "MailIconOID", "MailIconType") from the acting user's account; the id of
// the stored "SentMail". HQVException 14707 while the module "Mail" is
// switched off. Without context a login user is needed (10102) and
// the account must be his (501); the request parameters "SendLimit" and
// "ReceiveLimit" are set. releaseStore gives up the main store before the
// wait of POP before SMTP, the token refresh and the session, and takes it
// back as the same user afterwards, also when they fail. An OAuth
// login whose token cannot be refreshed sets "LastErrorOccurredAccountId"
// and throws HMailException 1125. The failures of TransmitComposedMail
// pass through.
uint32_t SendComposedMail(const HProperties& args, bool releaseStore, const MailSendContext* context);

// One composed mail as TransmitComposedMail sends it.
struct ComposedMail {
    bool queue = false;  // deliver through the cloud's mail queue
    uint32_t userID = 0;
    uint32_t accountID = 0;
    HObject* settings = nullptr;  // the user's mail settings
    HSmtpServer server;
    int64_t sendLimitBytes = 0;  // 0: none
    int32_t quotaMB = 0;         // 0: none
    std::string from;
    std::string to;
    std::string cc;
    std::string bcc;
    std::string subject;
    HBasicString<> body;
    bool html = false;
    HBasicString<> quoted;
    HBasicString<> signature;
    std::string references;
    std::string charset = "ISO-2022-JP";
    uint32_t forwardID = 0;  // a received mail whose attachments go along
    std::vector<uint32_t> draftFileIDs;
    std::vector<uint32_t> cabinetFileIDs;
    HBasicString<0, char> vCard;  // Shift_JIS
    SmtpAuthSettings auth;
    bool checkCount = false;
};

// Sends the mail and stores it as "SentMail" in the "Sent" folder; its id.
// HMailException 1123 for a denied host; HQVException 14706 ("UserLimit"
// set) when the user's mail, with what this one keeps, passes the quota;
// 14702 for a refused sender, 14703 without recipients or for a refused
// list, 14704 when the body or body and files pass the send limit (the card
// never counts), 14714 when the user's mail count is full; HServerException
// 10201 for a refused subject or body, 501 for a forwarded element that is
// no received mail or a draft file that is not the user's, 10302 for a file
// that cannot be read or attached; the session's failures of RunSmtpSession.
// Nothing is stored unless the request commits.
uint32_t TransmitComposedMail(ComposedMail& mail);

// The sender's business card ("Name", "Yomi", "Mail" of the user; "Name",
// "URL", "Memo" of the company object "Quaden") as vCard text.
void MakeUserVCard(HObject* user, HBasicString<0, char>& out);
// "MailIconType" of the acting user's mail element, when the type is given
// and the element exists.
void SetMailIconType(uint32_t elementID, const char* type);
