// The personal data job's rebuild of a user's message folders from the
// message stores: one element in "Sent" for each message the user wrote,
// one in "Inbox" for each he receives, moved to "Trash" when he deleted it,
// left out when he removed it. The message stores are only read.
#include "QV/batch/HPersonalInitBatchCommand.h"

#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageConfirmation.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageStoreNames.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/store/HDistDatabaseManager.h"

namespace {

constexpr int kServerError = 101;

int32_t ListLength(HObject* message, const char* name)
{
    auto* list = InterfaceOf<HVector>(message->GetObject(name));
    return list ? list->GetCount() : 0;
}

bool HasReadTimes(HObject* message)
{
    auto* record = InterfaceOf<HRecord>(message->GetObject("ReadTimes"));
    return record && !record->IsValueListEmpty();
}

int32_t Stamp(HObject* object, const char* name)
{
    const HValue* value = object->GetProperty(name);
    return value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : 0;
}

std::vector<HObject*> Members(HObject* collection)
{
    std::vector<HObject*> members;
    auto* list = InterfaceOf<HCollection>(collection);
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
        if (HObject* member = it->GetNext())
            members.push_back(member);
    return members;
}

void AddOrThrow(HTimeStampMap* map, int32_t key, HObject* element, HBatchCommandBase& job, const char* what,
                HObject* message)
{
    if (!map->Add(MyFolderStamp(key), element)) {
        job.LogError(0, what, static_cast<long>(message->GetID()));
        HTHROW(HServerException, kServerError);
    }
}

} // namespace

void HPersonalInitBatchCommand::ExtractUserMessages(HObject* personal, uint32_t uid)
{
    int32_t most = GetMessageDatabaseMax();
    if (most < 1)
        most = 10;
    HDistDatabaseManager* manager = GetMessageStoreManager();
    for (int32_t n = 0; n <= most; ++n) {
        if (m_verbose) {
            if (n == 0)
                LogMessage("Extracting from message.odbx");
            else
                LogMessage("Extracting from message%d.odbx", n);
        }
        HObject* tree = nullptr;
        if (n == 0) {
            HObject* store = GetMessageStore(true);
            tree = store ? store->GetObject("PrivateMessages") : nullptr;
        } else if (manager) {
            HObject* root = FindMessageDatabase(n);
            tree = root ? root->GetObject("PrivateMessages") : nullptr;
        }
        if (!ExtractFromStore(tree, personal, uid, n))
            LogError(0, "Failed to Extract Message from DBID %d", n);
        if (n > 0 && manager)
            manager->CloseFile(HValue().SetInt(n));
    }
}

bool HPersonalInitBatchCommand::ExtractFromStore(HObject* tree, HObject* personal, uint32_t uid, int32_t dbid)
{
    if (!personal)
        return false;
    m_store = Counters();
    for (HObject* message : Members(tree)) {
        if (VectorHoldsId(message->GetObject("RemoveUIDs"), uid))
            continue;
        const bool isSender = message->GetProperty("UID")->GetDWord() == uid;
        const bool isReceiver = VectorHoldsId(message->GetObject("UIDs"), uid);
        if (isSender)
            AddSentElement(message, uid, isReceiver);
        if (isReceiver)
            AddReceivedElement(message, uid);
    }
    if (dbid == 0) {
        HObject* store = GetMessageStore(true);
        HMap* users = InterfaceOf<HMap>(store ? store->GetObject("Users") : nullptr);
        HObject* entry = users ? users->Lookup(HValue().SetInt(static_cast<int32_t>(uid))) : nullptr;
        auto* rids = InterfaceOf<HVector>(entry ? entry->GetObject("RIDs") : nullptr);
        if (rids && rids->GetCount() > 0) {
            auto* own = InterfaceOf<HVector>(GetIdList(GetMyFolderObject(), "RIDs"));
            for (int32_t index = 0; index < rids->GetCount(); ++index)
                own->Add(*rids->GetAt(index));
        }
    }
    if (m_verbose) {
        LogMessage("  %s %d Sent Messages", RecoveryLabel(), m_store.sent);
        LogMessage("  %s %d Received Messages", RecoveryLabel(), m_store.received);
        LogMessage("  %s %d Trash Messages", RecoveryLabel(), m_store.trash);
    }
    m_total.sent += m_store.sent;
    m_total.received += m_store.received;
    m_total.trash += m_store.trash;
    return true;
}

HTarget* HPersonalInitBatchCommand::NewElement(HObject* message)
{
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", Stamp(message, "CTime"),
                                             Stamp(message, "MTime"));
    if (message->GetProperty("MTime")->IsEmpty())
        element->SetProperty("MTime", *message->GetProperty("MTime"));
    element->SetProperty("ContentsMTime", *message->GetProperty("ContentsMTime"));
    element->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(message->GetID())));
    for (const char* name : {"Subject", "UID", "Creator", "MID", "Modifier", "Receivers"})
        element->SetProperty(name, *message->GetProperty(name));
    element->SetProperty("ReceiversCount", HValue().SetInt(ListLength(message, "UIDs")));
    const bool distributed = message->GetProperty("DBID")->GetInt() != 0;
    element->SetProperty("DatabaseType", distributed ? kDistributedType : "");
    element->SetProperty("DBID", *message->GetProperty("DBID"));
    element->SetProperty("AlertData", *message->GetProperty("Data"));
    element->SetProperty("FileCount", HValue().SetInt(ListLength(message, "FileIDs")));
    return element;
}

void HPersonalInitBatchCommand::AddSentElement(HObject* message, uint32_t uid, bool isReceiver)
{
    HTarget* element = NewElement(message);
    element->SetProperty("Sent", GetTrueValue());
    element->SetProperty("UseConfirm", HasReadTimes(message) ? GetTrueValue() : GetFalseValue());
    HFolder* sent = GetMyFolderSent();
    const int32_t created = GetElementCTime(element);
    AddOrThrow(GetFolderElementRelation(sent), created, element, *this, "Failed to put elementsSent for message %ld",
               message);
    AddOrThrow(GetFolderWhatsNewRelation(sent), created, element, *this, "Failed to put whatsnewSent for message %ld",
               message);
    if (!isReceiver)
        RegisterSenderElement(element);
    if (VectorHoldsId(message->GetObject("DeleteUIDs"), uid)) {
        TakeElementOutOfFolder(element, false);
        MoveToTrash(sent, element, message, uid, false);
        ++m_store.trash;
    } else {
        ++m_store.sent;
    }
}

void HPersonalInitBatchCommand::AddReceivedElement(HObject* message, uint32_t uid)
{
    HTarget* element = NewElement(message);
    bool unconfirmed = false;
    if (HasReadTimes(message) && !IsMessageAlreadyRead(message, uid)) {
        element->SetProperty("Unconfirmed", GetTrueValue());
        unconfirmed = true;
    } else {
        element->SetProperty("Read", GetTrueValue());
        element->SetProperty("ATime", MyFolderStamp(GetMyFolderNow()));
    }
    HFolder* inbox = GetMyFolderInbox();
    AddOrThrow(GetFolderElementRelation(inbox), GetElementCTime(element), element, *this,
               "Failed to put elementsInbox for message %ld", message);
    AddOrThrow(GetFolderWhatsNewRelation(inbox), GetElementMTime(element), element, *this,
               "Failed to put whatsnewFolder for message %ld", message);
    if (unconfirmed) {
        AddOrThrow(GetUnconfirmedRelation(), GetElementMTime(element), element, *this,
                   "Failed to put unreadMessages for message %ld", message);
        inbox->IncrementUnreadCount();
    }
    RegisterSenderElement(element);
    if (VectorHoldsId(message->GetObject("DeleteUIDs"), uid)) {
        TakeElementOutOfFolder(element, true);
        MoveToTrash(inbox, element, message, uid, true);
        ++m_store.trash;
    } else {
        ++m_store.received;
    }
}

void HPersonalInitBatchCommand::MoveToTrash(HFolder* source, HTarget* element, HObject* message, uint32_t uid,
                                            bool withUnread)
{
    // A deletion without its recorded time counts as made now.
    auto* times = InterfaceOf<HRecord>(message->GetObject("DeleteTimes"));
    const HValue* recorded = times ? times->GetValue(uid) : nullptr;
    const int32_t deleted =
        recorded && recorded->GetTag() == HValue::kTimeStamp ? recorded->GetTimeStamp() : GetMyFolderNow();
    HFolder* trash = GetMyFolderTrash();
    AddOrThrow(GetTrashDeletesRelation(), deleted, element, *this, "Failed to put deletesTrash for message %ld",
               message);
    AddOrThrow(GetFolderElementRelation(trash), GetElementCTime(element), element, *this,
               "Failed to put elementsTrash for message %ld", message);
    AddOrThrow(GetFolderWhatsNewRelation(trash), GetElementMTime(element), element, *this,
               "Failed to put whatsnewTrash for message %ld", message);
    element->SetProperty("DTime", MyFolderStamp(deleted));
    element->SetProperty("FID", source->GetID());
    if (withUnread && IsUnreadMessageElement(element))
        trash->IncrementUnreadCount();
}
