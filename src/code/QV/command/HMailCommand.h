// HMailCommand: the command object "Mail", through which the web mail pages
// reach the mail logic: servers and accounts, sending, receiving and
// composing, folders, elements and filters, signatures, forwarding rules,
// mbox files and history. It holds nothing between calls; each method reads
// its arguments and the request's parameters, calls one operation of the
// mail logic and answers a shared value. Stored passwords and tokens never
// reach a page through it.
#pragma once

#include "QV/command/HCommandBase.h"

class HMailCommand : public HCommandBase {
public:
    HMailCommand();
    ~HMailCommand() override;
    const HValue* Call(const char* method, HArgs& args) override;

    // Servers, accounts, size limits, system mail settings and the OAuth sign-in (HMailCommandAccounts.cpp).
    const HValue* AddMailServer(HArgs& args);
    const HValue* ModifyMailServer(HArgs& args);
    const HValue* DeleteMailServer(HArgs& args);
    const HValue* SetSuspendServer(HArgs& args);
    const HValue* AddAccount(HArgs& args);
    const HValue* SetAccount(HArgs& args);
    const HValue* DeleteAccount(HArgs& args);
    const HValue* GetPrimaryAccount(HArgs& args);
    const HValue* SetUserAccount(HArgs& args);
    const HValue* SetTitle(HArgs& args);
    const HValue* GetCode(HArgs& args);
    const HValue* IsAvailable(HArgs& args);
    const HValue* GetReceiveLimit(HArgs& args);
    const HValue* GetSendLimit(HArgs& args);
    const HValue* SetMailLimit(HArgs& args);
    const HValue* GetMailConfig(HArgs& args);
    const HValue* GetMailUserLimit(HArgs& args);
    const HValue* SetMailUserLimit(HArgs& args);
    const HValue* AddMailUserLimit(HArgs& args);
    const HValue* ImportCSV(HArgs& args);
    const HValue* SendAndReceiveMaxSize(HArgs& args);
    const HValue* SetMailGeneralProperties(HArgs& args);
    const HValue* SetSystemSpamFilter(HArgs& args);
    const HValue* CreateOAuthSession(HArgs& args);
    const HValue* GetOAuthSessionId(HArgs& args);
    const HValue* CreateOAuthAuthorizationURL(HArgs& args);
    const HValue* GetOAuthDisplayName(HArgs& args);

    // Sending, receiving, composing and address texts (HMailCommandSending.cpp).
    const HValue* Send(HArgs& args);
    const HValue* SaveData(HArgs& args);
    const HValue* Save(HArgs& args);
    const HValue* Preview(HArgs& args);
    const HValue* GetForwardFiles(HArgs& args);
    const HValue* Receive(HArgs& args);
    const HValue* GetMailCheckInterval(HArgs& args);
    const HValue* CheckNewMail(HArgs& args);
    const HValue* DELE(HArgs& args);
    const HValue* Read(HArgs& args);
    const HValue* DeleteAttachFiles(HArgs& args);
    const HValue* AutoNewLine(HArgs& args);
    const HValue* GetDraft(HArgs& args);
    const HValue* GetPreviewDraft(HArgs& args);
    const HValue* GetSaveDataDraft(HArgs& args);
    const HValue* GetDataWithSignature(HArgs& args);
    const HValue* GetIncludedMail(HArgs& args);
    const HValue* ClearIncludedMail(HArgs& args);
    const HValue* SetFlag(HArgs& args);
    const HValue* SetCommon(HArgs& args);
    const HValue* ExtractMailAddress(HArgs& args);
    const HValue* ExtractMailName(HArgs& args);
    const HValue* ParseNameData(HArgs& args);
    const HValue* SplitAddress(HArgs& args);

    // Folders, elements, filters and stored size (HMailCommandFolders.cpp).
    const HValue* Add(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* DeleteAllElements(HArgs& args);
    const HValue* MoveElements(HArgs& args);
    const HValue* DeleteElements(HArgs& args);
    const HValue* GetSearch(HArgs& args);
    const HValue* Subscribe(HArgs& args);
    const HValue* SubscribeFolder(HArgs& args);
    const HValue* UnsubscribeFolder(HArgs& args);
    const HValue* IsSubscribedFolder(HArgs& args);
    const HValue* GetFolder(HArgs& args);
    const HValue* GetElementFolderID(HArgs& args);
    const HValue* IsSystemFolder(HArgs& args);
    const HValue* IsInbox(HArgs& args);
    const HValue* IsSent(HArgs& args);
    const HValue* IsUnsent(HArgs& args);
    const HValue* IsTrash(HArgs& args);
    const HValue* AddFilter(HArgs& args);
    const HValue* ModifyFilter(HArgs& args);
    const HValue* DeleteFilter(HArgs& args);
    const HValue* ModifyPersonalSpamFilter(HArgs& args);
    const HValue* GetSpamFilterConditionLimit(HArgs& args);
    const HValue* IsPersonalSpamFilterValid(HArgs& args);
    const HValue* SetTrash(HArgs& args);
    const HValue* CanUseTrash(HArgs& args);
    const HValue* CreateMailSizeIndex(HArgs& args);
    const HValue* CheckTotalSize(HArgs& args);
    const HValue* GetTotalSize(HArgs& args);
    const HValue* GetTotalSizeMB(HArgs& args);
    const HValue* GetFormattedTotalSize(HArgs& args);
    const HValue* IsInvalidTotalSize(HArgs& args);
    const HValue* NormalizeTotalSize(HArgs& args);

    // Signatures, forwarding rules, mbox files, history and calendar entries (HMailCommandFiling.cpp).
    const HValue* SetDefaultSignature(HArgs& args);
    const HValue* AddSignature(HArgs& args);
    const HValue* ModifySignature(HArgs& args);
    const HValue* DeleteSignature(HArgs& args);
    const HValue* GetAutoForwardLimit(HArgs& args);
    const HValue* AddAutoForwardRule(HArgs& args);
    const HValue* ModifyAutoForwardRule(HArgs& args);
    const HValue* DeleteAutoForwardRule(HArgs& args);
    const HValue* ImportMailsFromMbox(HArgs& args);
    const HValue* ExportMailsAsMbox(HArgs& args);
    const HValue* GetHistory(HArgs& args);
    const HValue* GetHistoryList(HArgs& args);
    const HValue* GetVCalEntryURL(HArgs& args);
    const HValue* OutputVCalendarValues(HArgs& args);
    const HValue* MakeVCalendar(HArgs& args);
};
