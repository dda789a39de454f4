// The Mail service's actions that compose and send: one mail per item from
// one of the login user's own accounts, through the mail logic's sending
// (the same sender checks as the mail pages). The answer lists the new
// sent mails' ids in item order.
#pragma once

class HPApiCommand;
class HValue;

const HValue* MailSendMails(HPApiCommand& command);
const HValue* MailReplyMails(HPApiCommand& command);
