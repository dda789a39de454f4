// Confirmation and read answers (see MessageConfirmation.h).
#include "QVObject/message/MessageConfirmation.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The login user's element of exactly that message, still taking part.
bool IsOwnCurrentElement(HTarget* element, int storeKind, int32_t dbid, uint32_t messageID)
{
    // The element's kind is tested first, so the properties are read only from a message element.
    // Store kind and "DBID" must match as well as the id, because message ids repeat across the
    // stores' files.
    return IsMessageElement(element) && GetElementStoreKind(element) == storeKind &&
           element->GetProperty("DBID")->GetInt() == dbid && element->GetProperty("EID")->GetDWord() == messageID &&
           element->GetProperty("OutTime")->IsEmpty();
}

void RecordConfirmation(HObject* message, uint32_t userID)
{
    // Read once, so that the recorded confirmation and "Version" carry the same time. "Version" is
    // set even when no confirmation is recorded.
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    auto record = GetMessageFollowHooks().recordConfirmation;
    if (record && HasReadTimes(message))
        record(message, userID, now);
    message->SetProperty("Version", HValue().SetTimeStamp(now));
}

} // namespace

void ConfirmMessage(int storeKind, int32_t dbid, uint32_t messageID, int32_t created, uint32_t elementID,
                    uint32_t userID)
{
    // userID 0 is refused on its own, so a match with LoginUserID is never enough for it.
    if (created == 0 || userID == 0 || userID != LoginUserID())
        return;
    HTarget* element = FindMyFolderElement(elementID);
    if (!IsOwnCurrentElement(element, storeKind, dbid, messageID))
        return;
    // Done before the message is looked up, so the element is confirmed even when the message is
    // gone. A creator who is not among "UIDs" gets this step only.
    ConfirmMyFolderElement(elementID, messageID, created);
    HObject* message = FindMessage(dbid, messageID, true);
    if (message && VectorHoldsId(GetIdListOf(message, "UIDs"), userID))
        RecordConfirmation(message, userID);
}

bool IsMessageAlreadyRead(HObject* message, uint32_t userID)
{
    // The right to see the message is tested first; a refusal looks the same as an unread message.
    return MaySeeMessage(message) && HasReadTimes(message) && !GetMessageReadTime(message, userID).IsEmpty();
}
