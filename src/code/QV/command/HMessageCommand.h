// HMessageCommand: the command object "Message", through which pages reach
// private messages and the bulletin board (threads in the boxes of groups
// and categories): writing, changing, following, reading, confirming and
// deleting messages, their receivers, the boxes and categories, the users'
// subscriptions, paging in the public what's-new list, the clean-up of old
// messages, the store settings, the lists of waiting and published messages
// and the import of threads from CSV. Shared request conventions: "BC"
// non-zero means the bulletin ("BID" names a thread), zero private messages
// ("MID" a message, "DBID" non-zero its file of the distributed store,
// which holds private messages only). Each method leaves who may do what to
// the message logic or checks it itself before anything changes.
#pragma once

#include "QV/command/HCommandBase.h"

class HMessageCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    const HValue* GetMessageTop(HArgs& args);
    const HValue* GetMessageBox(HArgs& args);
    const HValue* CreateCategory(HArgs& args);
    const HValue* ModifyCategory(HArgs& args);
    const HValue* IsCategoryMember(HArgs& args);
    const HValue* DeleteCategory(HArgs& args);
    const HValue* DeleteMessages(HArgs& args);
    const HValue* Send(HArgs& args);
    const HValue* Modify(HArgs& args);
    const HValue* SaveData(HArgs& args);
    const HValue* Save(HArgs& args);
    const HValue* MoveMessages(HArgs& args);
    const HValue* SetReceiver(HArgs& args);
    const HValue* IsOutReceiver(HArgs& args);
    const HValue* Delete(HArgs& args);
    const HValue* Follow(HArgs& args);
    const HValue* SimpleReply(HArgs& args);
    const HValue* DeleteFollow(HArgs& args);
    const HValue* Receive(HArgs& args);
    const HValue* Read(HArgs& args);
    const HValue* ClearUserProfile(HArgs& args);
    const HValue* GetFirstReceiver(HArgs& args);
    const HValue* GetFirstReceiverID(HArgs& args);
    const HValue* Subscribe(HArgs& args);
    const HValue* Unsubscribe(HArgs& args);
    const HValue* SetFolderAccess(HArgs& args);
    const HValue* UpdateAccessTime(HArgs& args);
    const HValue* GetListIndex(HArgs& args);
    const HValue* GetPublicWhatsNewAroundMessageID(HArgs& args);
    const HValue* GetSearch(HArgs& args);
    const HValue* DeleteAll(HArgs& args);
    const HValue* GetDeleteMax(HArgs& args);
    const HValue* GetDeleteCount(HArgs& args);
    const HValue* Confirm(HArgs& args);
    const HValue* ReadStatus(HArgs& args);
    const HValue* AlreadyRead(HArgs& args);
    const HValue* GetMessageConfig(HArgs& args);
    const HValue* UnclassifiedMessagesExist(HArgs& args);
    const HValue* GetDatabaseMax(HArgs& args);
    const HValue* SetDatabaseMax(HArgs& args);
    const HValue* ModifyMessage(HArgs& args);
    const HValue* SeekFollow(HArgs& args);
    const HValue* GetAlertURL(HArgs& args);
    const HValue* GetElementID(HArgs& args);
    const HValue* IsUserEditable(HArgs& args);
    const HValue* GetPublishingMessageRowSet(HArgs& args);
    const HValue* GetMyWaitingMessageRowSet(HArgs& args);
    const HValue* FixUpPublishDateTime(HArgs& args);
    const HValue* GetPublishingTimeStamp(HArgs& args);
    const HValue* ImportBulletinCSV(HArgs& args);
};
