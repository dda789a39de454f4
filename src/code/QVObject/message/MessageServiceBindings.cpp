// The message hooks that the applications answer (see
// MessageServiceBindings.h). Each adapter only reshapes arguments; the work
// stays in the owning code.
#include "QVObject/message/MessageServiceBindings.h"

#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageSentElements.h"
#include "QVObject/message/MessageTermEntry.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

// A guest has no personal folders, so lookups through the hooks find
// nothing instead of failing.
HObject* LoginUserElementMap()
{
    // The login check comes first, so the personal folder code is not entered for a guest.
    return LoginUserID() != 0 ? GetMyFolderElementMap() : nullptr;
}

HObject* LoginUserElement(uint32_t elementID)
{
    return LoginUserID() != 0 ? FindMyFolderElement(elementID) : nullptr;
}

// Answers false and leaves the element untouched when it is not a message element, so the hook's
// caller can tell that nothing was marked.
bool MarkElementRead(HObject* element)
{
    auto* target = InterfaceOf<HTarget>(element);
    if (!IsMessageElement(target))
        return false;
    MarkMyFolderElementRead(target);
    return true;
}

void ConfirmElements(HObject* element)
{
    // "EID" is the number of the message behind the element, as AddSentMessageElement stores it;
    // it is passed along with the element's own number and creation time.
    ConfirmMyFolderElement(element->GetID(), element->GetProperty("EID")->GetDWord(), GetElementCTime(element));
}

// Files the thread under its own "MTime", not under the current time, so a caller that wants a new
// position must have set "MTime" beforehand.
void RefileThread(HObject* thread)
{
    BumpUpdateIndex(thread);
    TouchBulletinThread(thread, thread->GetProperty("MTime")->GetTimeStamp());
}

void BindFolderServices(MessageHooks& hooks)
{
    hooks.getElementMap = &LoginUserElementMap;
    hooks.findElement = &LoginUserElement;
    // The lambda gives the folder back as a plain HObject*, the type the hook declares.
    hooks.getElementFolder = [](HObject* element) -> HObject* { return GetElementFolder(element); };
    // Reads the folder's number straight away, so the hook needs a folder that is not null.
    hooks.isTrashFolder = [](HObject* folder) { return IsMyFolderTrash(folder->GetID()); };
    hooks.markElementRead = &MarkElementRead;
    // Drops the element that AddSentMessageElement returns; its exceptions still reach the caller
    // of the hook.
    hooks.addSentMessageElement = [](HObject* message, bool senderIsReceiver) {
        AddSentMessageElement(message, senderIsReceiver);
    };
}

void BindFollowServices(MessageFollowHooks& hooks)
{
    hooks.confirmMessageElements = &ConfirmElements;
    hooks.refileBulletinThread = &RefileThread;
    hooks.setCategoryMembers = &SetBulletinCategoryMembers;
}

} // namespace

// Writes into three shared hook tables through references, so the bindings hold for the whole
// program from here on. Calling it again assigns the same functions.
void BindMessageServices()
{
    BindFolderServices(GetMessageHooks());
    BindFollowServices(GetMessageFollowHooks());
    GetBulletinThreadHooks().applyTerm = &ApplyTerm;
}
