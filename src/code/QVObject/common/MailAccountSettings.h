// MailAccountSettings: what the system's mail settings ("Config"/"Mail")
// allow users to change on their own mail accounts and addresses.
#pragma once

// True unless "DenyModifyAccount" of the mail settings is set (non-zero);
// a system without mail settings allows it.
bool CanModifyMailAccount();
