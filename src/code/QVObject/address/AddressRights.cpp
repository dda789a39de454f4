// The address book's rights (see AddressRights.h). The shared book honours
// the root's "Access" in every test, so that a root closed to a user closes
// the shared book to that user as well.
#include "QVObject/address/AddressRights.h"

#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/access/AccessArguments.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoRight = 10103;
constexpr int kNotManager = 15103;
// A missing book has two codes: this one in general, and kNoBookToMove when the check is made for
// a move.
constexpr int kNoBook = 15120;
constexpr int kNotWritable = 15122;
constexpr int kNoBookToMove = 15125;

// Null for a null object, for one without "Access" and for one whose "Access" is of another type.
// Both tests below read null as "nothing denied".
HAccess* AccessOf(HObject* object)
{
    return object ? dynamic_cast<HAccess*>(object->GetObject("Access")) : nullptr;
}

bool Denies(HObject* object, int32_t level, uint32_t userID)
{
    HAccess* access = AccessOf(object);
    return access && access->IsDenied(level, userID) != 0;
}

// Unlike Denies, this takes no level and no user; it reads the single "DenyFull" flag, which
// decides about writing.
bool DeniesFull(HObject* object)
{
    HAccess* access = AccessOf(object);
    return access && access->GetProperty("DenyFull")->GetInt() != 0;
}

bool HoldsID(HObject* vectorObject, uint32_t id)
{
    auto* vector = InterfaceOf<HVector>(vectorObject);
    // Id 0 is never held, so a guest, whose login id is 0, cannot match even if a 0 stands in the
    // list.
    if (!vector || id == 0)
        return false;
    for (int32_t i = 0; i < vector->GetCount(); ++i) {
        if (vector->GetAt(i)->GetDWord() == id)
            return true;
    }
    return false;
}

bool IsAuthorized(HObject* object)
{
    // Only the presence of the property counts, not its value. That is why SetAddressManagers
    // removes it to switch the list off instead of writing 0.
    return !object->GetProperty("Authorize")->IsEmpty();
}

bool IsListedManager(HObject* object)
{
    return HoldsID(object->GetObject("Managers"), LoginUserID());
}

void CheckWritable(uint32_t bookID, int missingCode)
{
    if (bookID == 0)
        return;
    // Existence is tested before the right, so a missing book gets the caller's code and not
    // 15122. Book 0 has already passed, without any test of the root.
    if (!FindAddressBook(bookID))
        HTHROW(HQVException, missingCode);
    if (!CanWriteAddressBook(bookID))
        HTHROW(HQVException, kNotWritable);
}

HTarget* BookOrRootIn(uint32_t bookID)
{
    // An unknown id is refused here, so rights are never read from or written to some other object
    // in its place.
    if (bookID != 0 && !FindAddressBook(bookID))
        HTHROW(HQVException, kNoBook);
    return GetAddressBookOrRoot(bookID);
}

}  // namespace

bool IsAddressBookAllowed(uint32_t bookID, int32_t level, uint32_t userID)
{
    // Throws 15120 for an unknown book, whereas CanUseAddressBook answers false for it.
    return !Denies(BookOrRootIn(bookID), level, userID);
}

bool IsAddressBookAllowedFor(uint32_t bookID, int32_t level, uint32_t userID, int mode)
{
    // Mode 1 looks up no book and no access list: book 7 is refused and book 0 accepted whatever
    // the level. Other modes go by the access list.
    return mode == 1 ? bookID == 0 : IsAddressBookAllowed(bookID, level, userID);
}

bool CanAccessAddressCard(uint32_t personID, int32_t level, uint32_t userID, int mode)
{
    HAddressPerson* card = FindAddressPersonCard(personID);
    if (!card)
        return false;
    const bool isPrivate = card->GetProperty("Private")->GetInt() == 1;
    // User 0 stands for the logged-in user, but only in the owner test; the book test below gets
    // userID unchanged.
    const uint32_t owner = userID != 0 ? userID : LoginUserID();
    // Modes 1 and 3 admit one's own private cards. For user 5 and a private card with "UID" 5
    // outside any book, modes 1 and 3 give true and mode 2 gives false. The test for owner 0 keeps
    // a guest from matching a card whose "UID" reads 0.
    if ((mode == 1 || mode == 3) && isPrivate && owner != 0 && card->GetProperty("UID")->GetDWord() == owner)
        return true;
    if (mode != 2 && mode != 3)
        return false;
    // Only modes 2 and 3 get this far, so the book's access list decides. A card whose book no
    // longer exists raises 15120 here.
    if (const uint32_t bookID = GetCardBookID(card))
        return IsAddressBookAllowedFor(bookID, level, userID, mode);
    return !isPrivate;
}

bool CanUseAddressBook(uint32_t bookID, uint32_t userID)
{
    // Unknown books answer false, which RequireAddressBookRead turns into the same 10103 as a
    // denied one.
    if (bookID != 0 && !FindAddressBook(bookID))
        return false;
    return !Denies(GetAddressBookOrRoot(bookID), kAddressRead, userID);
}

bool CanWriteAddressBook(uint32_t bookID)
{
    return !DeniesFull(GetAddressBook(bookID));
}

void CheckAddressBookWritable(uint32_t bookID)
{
    CheckWritable(bookID, kNoBook);
}

void CheckAddressBookWritableForMove(uint32_t bookID)
{
    CheckWritable(bookID, kNoBookToMove);
}

bool IsAddressBookManager(uint32_t bookID)
{
    HTarget* owner = GetAddressBookOrRoot(bookID);
    // Once "Authorize" is set, the list alone decides and "DenyFull" is not looked at. Without it,
    // the shared book counts everyone as manager, and another book everyone it does not deny in
    // full.
    if (IsAuthorized(owner))
        return IsListedManager(owner);
    return bookID == 0 || !DeniesFull(owner);
}

bool IsAddressManager()
{
    HTarget* root = GetAddressRoot();
    if (!IsAuthorized(root) || IsListedManager(root))
        return true;
    // Asked before a refusal, so "Books" is not made here.
    auto* books = InterfaceOf<HCollection>(root->GetObject("Books"));
    if (!books)
        return false;
    // One managed book is enough. Each book is judged as in IsAddressBookManager, so a change to
    // that rule belongs in both places.
    for (HIterator* it = books->GetIterator(); it->HasNext();) {
        HObject* book = it->GetNext();
        if (IsAuthorized(book) ? IsListedManager(book) : !DeniesFull(book))
            return true;
    }
    return false;
}

bool CanReadPrivateAddressCard(uint32_t personID)
{
    HAddressPerson* card = FindAddressPersonCard(personID);
    // True says only that privacy is no obstacle: a missing card and one without "Private" pass as
    // well. Whether the card's book may be read is a separate question. There is no exception for
    // the administrator.
    if (!card || card->GetProperty("Private")->IsEmpty())
        return true;
    const uint32_t user = LoginUserID();
    return user != 0 && card->GetProperty("UID")->GetDWord() == user;
}

void SetAddressBookRights(uint32_t bookID, int authorize, const HProperties& arguments)
{
    RequireAddressAdmin();
    RequireFormPost();
    HTarget* owner = BookOrRootIn(bookID);
    // For book 0 the access arguments are ignored and only the managers change.
    if (bookID != 0)
        SetAccessFromArgs(owner, "Access", arguments);
    SetAddressManagers(bookID, authorize, arguments);
}

void SetAddressManagers(uint32_t bookID, int authorize, const HProperties& arguments)
{
    // Tested here again because this function can also be called without SetAddressBookRights.
    RequireAddressAdmin();
    RequireFormPost();
    HTarget* owner = BookOrRootIn(bookID);
    auto* managers = InterfaceOf<HVector>(GetChildObject(owner, "Managers", IFACE_VECTOR, "Items"));
    // The posted managers replace the old ones and are not added to them. With authorize 0 the
    // list stays empty as well.
    managers->RemoveAll();
    if (authorize == 0) {
        owner->RemoveProperty("Authorize");
        return;
    }
    // With no "Managers" argument the list is now in force but empty, so only the administrator
    // passes RequireAddressBookManager for this book.
    owner->SetProperty("Authorize", 1);
    // All arguments are walked because "Managers" may occur several times. Posted as 4, 9, 4 it
    // leaves 4 and 9 in the list.
    for (auto position = arguments.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), "Managers") != 0)
            continue;
        HValue id;
        id.SetInt(static_cast<int32_t>(item->GetValue().GetDWord()));
        if (!managers->Contains(id))
            managers->Add(id);
    }
}

bool IsAddressAdministrator()
{
    // A guest is turned down before the system object is asked.
    return LoginUserID() != 0 && GetGeneralSystem()->IsAdmin();
}

uint32_t RequireAddressLogin()
{
    return RequireLoginUserID();
}

void RequireAddressAdmin()
{
    RequireAdministratorID();
}

void RequireAddressBookRead(uint32_t bookID)
{
    RequireAddressLogin();
    if (!CanUseAddressBook(bookID, 0))
        HTHROW(HServerException, kNoRight);
}

void RequireAddressBookWrite(uint32_t bookID)
{
    RequireAddressLogin();
    // Book errors come first: 15120 for an unknown book and 15122 for one that is not writable,
    // then 10103 when reading is denied.
    CheckAddressBookWritable(bookID);
    // The shared book passes the check above; its root may still deny.
    if (!CanUseAddressBook(bookID, 0))
        HTHROW(HServerException, kNoRight);
}

void RequireAddressBookManager(uint32_t bookID)
{
    RequireAddressLogin();
    // The administrator passes even when missing from the book's list of managers.
    if (!IsAddressAdministrator() && !IsAddressBookManager(bookID))
        HTHROW(HQVException, kNotManager);
}

void RequireAddressManager()
{
    RequireAddressLogin();
    if (!IsAddressAdministrator() && !IsAddressManager())
        HTHROW(HServerException, kNoRight);
}
