// The Mail service's actions: folders, mails and accounts of the login
// user's own mail, and sending from the user's own accounts. Every lookup
// goes through the mail logic, which finds only the acting user's folders,
// elements and accounts, so an id of another user's mail is unknown here.
#pragma once

class HPApiCommand;
class HValue;

const HValue* MailAddFolders(HPApiCommand& command);
const HValue* MailModifyFolders(HPApiCommand& command);
const HValue* MailRemoveFolders(HPApiCommand& command);
const HValue* MailRemoveMails(HPApiCommand& command);
const HValue* MailMoveMailsToOtherFolder(HPApiCommand& command);
const HValue* MailOpenDispositionNotifications(HPApiCommand& command);
const HValue* MailGetAccountsById(HPApiCommand& command);
const HValue* MailGetMailsById(HPApiCommand& command);
const HValue* MailGetFilters(HPApiCommand& command);
const HValue* MailGetSignatures(HPApiCommand& command);
const HValue* MailGetProfiles(HPApiCommand& command);
const HValue* MailGetAccountVersions(HPApiCommand& command);
const HValue* MailSetProfiles(HPApiCommand& command);
const HValue* MailSourceDownload(HPApiCommand& command);
const HValue* MailSearchMails(HPApiCommand& command);
const HValue* MailFileDownload(HPApiCommand& command);
const HValue* MailGetMailVersions(HPApiCommand& command);
