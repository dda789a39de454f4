// The sender's copy of a new message (see MessageSentElements.h).
#include "QVObject/message/MessageSentElements.h"

#include "QVObject/common/HFolder.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageStoreNames.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Builds the login user's folder element for a message just sent, copying into it what the folder
// lists display. AddSentMessageElement creates the element, fills in the common properties, adds
// the extra ones for a distributed message, and then files it under "Sent". A list the message
// does not have counts as length 0.
int32_t ListLength(HObject* message, const char* name)
{
    auto* list = InterfaceOf<HVector>(message->GetObject(name));
    return list ? list->GetCount() : 0;
}

// What the folder lists of a distributed message show without its file.
void DescribeDistributed(HTarget* element, HObject* message)
{
    element->SetProperty("Receivers", *message->GetProperty("Receivers"));
    element->SetProperty("ReceiversCount", HValue().SetInt(ListLength(message, "UIDs")));
    element->SetProperty("DatabaseType", kDistributedType);
    element->SetProperty("DBID", *message->GetProperty("DBID"));
    element->SetProperty("AlertData", *message->GetProperty("Data"));
    // The existence of "ReadTimes" decides, not its content: a record that is still empty already
    // means confirmation is in use.
    element->SetProperty("UseConfirm", message->GetObject("ReadTimes") ? GetTrueValue() : GetFalseValue());
}

} // namespace

HTarget* AddSentMessageElement(HObject* message, bool senderIsReceiver)
{
    const int32_t created = message->GetProperty("CTime")->GetTimeStamp();
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", created, created);
    // The cast keeps the 32 bits of the message number, so a number above 2147483647 is stored as
    // a negative integer.
    element->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(message->GetID())));
    for (const char* name : {"Subject", "UID", "Creator"})
        element->SetProperty(name, *message->GetProperty(name));
    element->SetProperty("Sent", HValue().SetInt(1));
    element->SetProperty("FileCount", HValue().SetInt(ListLength(message, "FileIDs")));
    if (IsDistributedMessage(message))
        DescribeDistributed(element, message);
    // Filing comes after the properties are set, so the element enters the folder complete.
    PutElementIntoFolder(element, GetMyFolderSent(), false);
    if (!senderIsReceiver)
        RegisterSenderElement(element);
    return element;
}
