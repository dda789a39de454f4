// The address book's bindings (see AddressHooks.h). A file entry does not
// know its card, so a file read finds the card holding the entry by walking
// the cards; file reads of the address book are rare beside page reads.
#include "QV/program/AddressHooks.h"

#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressPersons.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/schedule/ScheduleNotifyMail.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The administrator's deletion of a user's data takes the user's private
// persons with it.
void RemoveUserAddressCards(uint32_t userID)
{
    // An installation that never used the address book has no cards.
    if (!GetGeneralSystem()->GetObject("Address"))
        return;
    DeleteUserPersonAddresses(userID);
}

bool IsAdministrator()
{
    return GetGeneralSystem()->IsAdmin();
}

bool IsCard(HObject* object)
{
    return dynamic_cast<HAddressCompany*>(object) || dynamic_cast<HAddressPerson*>(object);
}

// Both conditions must hold: the card has a non-empty "Readable", and the user may use the book
// the card lies in. An empty "Readable" settles it without asking for the book.
bool MayReadCard(HObject* card)
{
    return !card->GetProperty("Readable")->IsEmpty() && CanUseAddressBook(GetCardBookID(card), 0);
}

// An owner without a "Files" collection holds nothing, so callers need not test for one first.
bool HoldsFile(HObject* owner, uint32_t entryID)
{
    auto* files = InterfaceOf<HCollection>(owner->GetObject("Files"));
    return files && files->ContainsID(entryID);
}

// The card of either kind whose "Files" holds the entry, or null.
HObject* FindCardOfFile(uint32_t entryID)
{
    // Companies are searched before persons, and the first card that holds the entry ends the
    // walk. A kind whose cards are missing is skipped, so the other kind is still searched.
    for (HObject* cards : {GetAddressCompanyCards(), GetAddressPersonCards()}) {
        auto* set = InterfaceOf<HCollection>(cards);
        if (!set)
            continue;
        for (HIterator* it = set->GetIterator(); it->HasNext();) {
            HObject* card = it->GetNext();
            if (card && HoldsFile(card, entryID))
                return card;
        }
    }
    return nullptr;
}

// Walks the whole user list until an entry's "Files" holds the id, so the cost grows with the
// number of users.
bool IsUserListFile(uint32_t entryID)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    if (!users)
        return false;
    for (HIterator* it = users->GetIterator(); it->HasNext();) {
        HObject* user = it->GetNext();
        if (user && HoldsFile(user, entryID))
            return true;
    }
    return false;
}

// None in an installation without an address store.
HObject* FindCompanyCard(uint32_t companyID)
{
    // The store is tested first, so FindAddressCompanyCard is not called where there is no
    // "Address" object.
    return GetGeneralSystem()->GetObject("Address") ? FindAddressCompanyCard(companyID) : nullptr;
}

// The reports reach the companies through these.
HObject* FindCompanyBySignText(const char* sign, bool retry)
{
    return FindCompanyBySign(sign, retry);
}

HObject* GetCompanyAndBook(uint32_t companyID, uint32_t& bookID, int& readable)
{
    // When the card is not found, null is returned and bookID and readable keep the values the
    // caller gave them.
    return FindCompanyCard(companyID) ? GetAddressCompanyAndBook(companyID, bookID, readable) : nullptr;
}

// Appends to ids without clearing it: with 2 already in ids and the users 4 and 7, the caller ends
// up with 2, 4, 7. False means that there is no card or no "Users" list; a card whose list is
// empty gives true and adds nothing.
bool GetCompanyUsers(uint32_t companyID, std::vector<uint32_t>& ids)
{
    HObject* company = FindCompanyCard(companyID);
    auto* users = company ? InterfaceOf<HVector>(company->GetObject("Users")) : nullptr;
    if (!users)
        return false;
    for (int32_t i = 0; i < users->GetCount(); ++i)
        ids.push_back(users->GetAt(i)->GetDWord());
    return true;
}

void InstallAddressCompanyHooks()
{
    // Starts from a fresh set and hands it over as a whole, so a new hook has to be filled in here
    // as well.
    HAddressCompanyHooks hooks;
    hooks.addCompanyReport = &AddCompanyReport;
    hooks.findCompanyReport = &FindCompanyReport;
    hooks.removeCompanyReport = &RemoveCompanyReport;
    hooks.findCompanyBySign = &FindCompanyBySignText;
    hooks.getCompanyAndBook = &GetCompanyAndBook;
    hooks.companyDisplayName = &GetCompanyDisplayName;
    hooks.canUseAddressBook = &CanUseAddressBook;
    hooks.companyUsers = &GetCompanyUsers;
    SetAddressCompanyHooks(hooks);
}

}  // namespace

bool MayReadAddressObject(HObject* object, uint32_t)
{
    // The order matters: a card or a book is judged by its own rule, and the walk over all cards
    // runs only for what is neither. A null object passes all three tests without being touched
    // and ends at the administrator's rule.
    if (IsCard(object))
        return MayReadCard(object);
    // The comparison of the pointers is needed because the number alone proves nothing: an object
    // of another kind may carry the same id as a book, and it must not be read by that book's
    // right.
    if (object && FindAddressBook(object->GetID()) == object)
        return CanUseAddressBook(object->GetID(), 0);
    if (HObject* card = object ? FindCardOfFile(object->GetID()) : nullptr)
        return MayReadCard(card);
    return IsAdministrator();
}

bool MayReadAddressFile(const std::vector<std::string>& path)
{
    const uint32_t entryID = StoredFileEntryID(path);
    // A card that holds the entry has the last word, and its refusal is not passed on to the
    // administrator's rule below. That rule applies when the path gives entry id 0 or when no card
    // holds the entry.
    if (HObject* card = entryID != 0 ? FindCardOfFile(entryID) : nullptr)
        return MayReadCard(card);
    return IsAdministrator();
}

bool MayReadUserListFile(const std::vector<std::string>& path)
{
    const uint32_t entryID = StoredFileEntryID(path);
    // The user list is searched before the administrator is asked about, and id 0 is not searched
    // for at all.
    return (entryID != 0 && IsUserListFile(entryID)) || IsAdministrator();
}

void InstallAddressHooks()
{
    InstallAddressCompanyHooks();
    SetStoredFileReadRule("Address", &MayReadAddressFile);
    SetStoredFileReadRule("Quaden", &MayReadUserListFile);
    SetStoredObjectReadRule("Address", &MayReadAddressObject);
    // The set of mail hooks is copied, two entries are changed and the whole is stored again, so
    // that entries bound elsewhere keep their values. Storing a fresh set here would drop them.
    HScheduleMailHooks mail = GetScheduleMailHooks();
    mail.findCompanyCard = &FindCompanyCard;
    mail.canUseAddressBook = &CanUseAddressBook;
    SetScheduleMailHooks(mail);
    GetUserDataHooks().removeAddressCards = &RemoveUserAddressCards;
}
