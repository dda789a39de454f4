// The Mail service's actions that compose: one mail per item from one of
// the login user's own accounts, through the mail logic's sending (the same
// sender checks as the mail pages), and drafts saved among the user's mail.
// The answer lists the new sent mails' or drafts' ids in item order.
#pragma once

class HPApiCommand;
class HValue;

const HValue* MailSendMails(HPApiCommand& command);
const HValue* MailReplyMails(HPApiCommand& command);
const HValue* MailForwardMails(HPApiCommand& command);
const HValue* MailSaveDraftMails(HPApiCommand& command);
