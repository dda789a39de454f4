// The address book's lookups and links (see AddressStore.h). Every object is
// reached through the object model's lookup helpers, with the relation keys
// that the cards carry back; a read-only store is only read.
#include "QVObject/address/AddressStore.h"

#include "QVObject/address/AddressCards.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kBadArgument = 10201;

// The named child; made when missing unless the store is read-only, where
// a missing child is null.
HObject* Child(HObject* owner, const char* name, int kind, const char* className)
{
    // A null owner gives null, so nested lookups such as DraftObject end in null as soon as one
    // level is missing, without a check at each level.
    if (!owner)
        return nullptr;
    // The plain GetObject looks without making anything. It has to come before GetChildObject,
    // which would attach a new child to a store that cannot keep it.
    if (IsReadOnlyAddressObject(owner) && !owner->GetObject(name))
        return nullptr;
    return GetChildObject(owner, name, kind, className);
}

HTarget* TargetChild(HObject* owner, const char* name, const char* className)
{
    return InterfaceOf<HTarget>(Child(owner, name, IFACE_TARGET, className));
}

// The owned relation of that name and type; made the same way.
HObject* Relation(HObject* owner, const char* name, int32_t type, const char* key, const char* className)
{
    HTarget* target = InterfaceOf<HTarget>(owner);
    if (!target)
        return nullptr;
    // The same look before making as in Child, here for the relation of that type.
    if (IsReadOnlyAddressObject(target) && !target->GetRelation(name, type, nullptr))
        return nullptr;
    return GetRelationObject(target, name, type, key, className);
}

template <class Card>
Card* FindCard(HObject* cards, uint32_t id)
{
    auto* set = InterfaceOf<HCollection>(cards);
    // Id 0 and a missing set give null without a lookup. The cast also turns an object of another
    // class into null, so callers never get a card of the wrong kind.
    return set && id != 0 ? dynamic_cast<Card*>(set->GetByID(id)) : nullptr;
}

template <class Card>
Card* GetCard(HObject* cards, uint32_t id)
{
    Card* card = FindCard<Card>(cards, id);
    if (!card)
        HTHROW(HServerException, kNotFound);
    return card;
}

// Prefix "User" and id 7 give "User7".
std::string UserKey(const char* prefix, uint32_t userID)
{
    return prefix + std::to_string(userID);
}

int LinkToBook(uint32_t bookID, HObject* card, const char* listName)
{
    // Throws 501 for an unknown book and for 0 as well, since the root is not in "Books". A card
    // of the shared book is therefore not linked through here.
    HTarget* book = GetAddressBook(bookID);
    auto* target = InterfaceOf<HTarget>(card);
    // The book's list has to exist before AddRelation names it as the other end. In a read-only
    // store a missing list ends in 0, with nothing linked.
    if (!target || !Relation(book, listName, RELATION_LIST, "Book", "Relation"))
        return 0;
    return target->AddRelation("Book", book, listName, RELATION_LIST_LINK);
}

}  // namespace

// An object without a store counts as writable, and so does null; the lookups rely on this for
// objects that are not stored yet.
bool IsReadOnlyAddressObject(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    return stored && stored->GetStore() && stored->GetStore()->GetOpenMode() == HDatabase::kReadOnly;
}

HTarget* GetAddressRoot()
{
    return InterfaceOf<HTarget>(GetChildObject(GetGeneralSystem(), "Address", IFACE_TARGET, nullptr));
}

HObject* GetAddressBooks()
{
    return Child(GetAddressRoot(), "Books", IFACE_COLLECTION, "List");
}

// Unlike GetAddressBook this does not throw, so the caller can choose its own error for an unknown
// book.
HTarget* FindAddressBook(uint32_t bookID)
{
    auto* books = InterfaceOf<HCollection>(GetAddressBooks());
    return books && bookID != 0 ? InterfaceOf<HTarget>(books->GetByID(bookID)) : nullptr;
}

HTarget* GetAddressBook(uint32_t bookID)
{
    HTarget* book = FindAddressBook(bookID);
    if (!book)
        HTHROW(HServerException, kNotFound);
    return book;
}

// Only 0 stands for the root. An unknown id throws 501 instead of falling back, so an outdated id
// cannot end up working on the shared book.
HTarget* GetAddressBookOrRoot(uint32_t bookID)
{
    return bookID == 0 ? GetAddressRoot() : GetAddressBook(bookID);
}

HTarget* GetAddressCompanyObject()
{
    return TargetChild(GetAddressRoot(), "Company", "Object");
}

HTarget* GetAddressPersonObject()
{
    return TargetChild(GetAddressRoot(), "Person", "Object");
}

HObject* GetAddressCompanyCards()
{
    return Child(GetAddressCompanyObject(), "Cards", IFACE_COLLECTION, "TreeSet");
}

HObject* GetAddressPersonCards()
{
    return Child(GetAddressPersonObject(), "Cards", IFACE_COLLECTION, "TreeSet");
}

HAddressCompany* FindAddressCompanyCard(uint32_t id)
{
    return FindCard<HAddressCompany>(GetAddressCompanyCards(), id);
}

HAddressPerson* FindAddressPersonCard(uint32_t id)
{
    return FindCard<HAddressPerson>(GetAddressPersonCards(), id);
}

HAddressCompany* GetAddressCompanyCard(uint32_t id)
{
    return GetCard<HAddressCompany>(GetAddressCompanyCards(), id);
}

HAddressPerson* GetAddressPersonCard(uint32_t id)
{
    return GetCard<HAddressPerson>(GetAddressPersonCards(), id);
}

HObject* GetAddressCompanyIndex()
{
    return Relation(GetAddressRoot(), "CompanyIndex", RELATION_MAP, "AC", "AddressStringRelation");
}

HObject* GetAddressPersonIndex()
{
    return Relation(GetAddressRoot(), "PersonIndex", RELATION_MAP, "AP", "AddressStringRelation");
}

HObject* GetAddressSignIndex()
{
    return Relation(GetAddressRoot(), "SignIndex", RELATION_MAP, "SignIndex", "AddressSignRelation");
}

HObject* GetAddressNameIndex()
{
    return Relation(GetAddressCompanyObject(), "Index", RELATION_MAP, "ACI", "AddressCompanyRelation");
}

HObject* GetAddressMailMap()
{
    return Child(GetAddressRoot(), "Mails", IFACE_MAP, "StringMap");
}

HObject* GetAddressQueries(uint32_t bookID)
{
    return Child(GetAddressBookOrRoot(bookID), "Queries", IFACE_COLLECTION, "List");
}

HTarget* GetAddressUserObject(uint32_t bookID, uint32_t userID)
{
    HObject* users = Child(GetAddressBookOrRoot(bookID), "Users", IFACE_MAP, "DWordMap");
    auto* map = InterfaceOf<HMap>(users);
    if (!map)
        return nullptr;
    HValue key;
    // The id is stored as a signed number, so one above 2147483647 becomes negative: 4294967295 is
    // kept as -1. Lookup and Add share this one key, so such users are still found; other code
    // that reads the map has to cast in the same way.
    key.SetInt(static_cast<int32_t>(userID));
    if (HObject* found = map->Lookup(key))
        return InterfaceOf<HTarget>(found);
    // Tested only after the lookup, so a user object that already exists is returned from a
    // read-only store too.
    if (IsReadOnlyAddressObject(users))
        return nullptr;
    HPersist* made = CreateObjectByClassName("Object", users);
    // The new object is found again only through this map entry. If adding it fails, 502 is
    // thrown, so no caller fills an object that the next request would not find.
    if (!map->Add(key, made))
        HTHROW(HServerException, 502);
    return InterfaceOf<HTarget>(made);
}

HTarget* GetAddressCurrentUserObject(uint32_t bookID)
{
    // The login is checked while the arguments are evaluated, so a guest is refused before a
    // "Users" map could be made.
    return GetAddressUserObject(bookID, RequireLoginUserID());
}

HObject* GetAddressGroups(uint32_t bookID)
{
    return Child(GetAddressCurrentUserObject(bookID), "Groups", IFACE_COLLECTION, "List");
}

HObject* GetAddressUserCompanyIndex(uint32_t bookID, uint32_t userID)
{
    // The reverse key contains the user id, so one company card can stand in the indexes of
    // several users, under "User7" and "User9" for example, without one link replacing the other.
    return Relation(GetAddressUserObject(bookID, userID), "CompanyIndex", RELATION_MAP,
                    UserKey("User", userID).c_str(), "AddressStringRelation");
}

HObject* GetAddressUserPersonIndex(uint32_t userID)
{
    // Book 0 is fixed here, so a user has one index of private persons for all books, whereas the
    // company index above is kept per book.
    return Relation(GetAddressUserObject(0, userID), "PersonIndex", RELATION_MAP, "AUP", "AddressStringRelation");
}

HTarget* GetAddressItemOwner(int type)
{
    switch (type) {
    case 0:
        return GetAddressCompanyObject();
    case 1:
        return GetAddressPersonObject();
    case 2:
        return GetUserListObject();
    default:
        HTHROW(HServerException, kBadArgument);
    }
}

HObject* GetAddressItemList(int type)
{
    // For an unknown type GetAddressItemOwner throws 10201 before any list is looked up or made.
    return Child(GetAddressItemOwner(type), "Items", IFACE_COLLECTION, "List");
}

HTarget* GetAddressConfig()
{
    return TargetChild(GetAddressRoot(), "Config", "Object");
}

HTarget* GetUserListObject()
{
    // No class name is given for "Config", as for the root "Address"; only "UserList" below it
    // names a class to make.
    HObject* config = GetChildObject(GetGeneralSystem(), "Config", IFACE_TARGET, nullptr);
    return TargetChild(config, "UserList", "Object");
}

HTarget* GetPersonalAddressObject()
{
    // Comes first, so that a guest is refused before any personal object is looked up or made. All
    // drafts and views below depend on this check.
    RequireLoginUser();
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    return TargetChild(personal, "Address", "Object");
}

namespace {

HObject* DraftObject(const char* name, const char* className)
{
    // The path is "Personal", "Address", "Draft", then the name, each level made when needed. A
    // draft has the class of a real card but is not in a "Cards" set, so the lookups by card id do
    // not find it.
    return Child(TargetChild(GetPersonalAddressObject(), "Draft", "Object"), name, IFACE_TARGET, className);
}

}  // namespace

HObject* GetCompanyDraft()
{
    return DraftObject("Company", HAddressCompany::kClassName);
}

HObject* GetPersonDraft()
{
    return DraftObject("Person", HAddressPerson::kClassName);
}

HObject* GetAddressMailDraft()
{
    return Child(GetPersonalAddressObject(), "MailDraft", IFACE_TARGET, "Object");
}

HObject* GetCompanyViewRecord()
{
    // The class is "Record" because the views also keep a value per custom field id, which
    // CopyItemValues writes through HRecord.
    return Child(GetPersonalAddressObject(), "CompanyView", IFACE_TARGET, "Record");
}

HObject* GetUserViewRecord()
{
    return Child(GetPersonalAddressObject(), "UserView", IFACE_TARGET, "Record");
}

HObject* GetAddressViewRecord()
{
    return Child(GetPersonalAddressObject(), "View", IFACE_TARGET, "Record");
}

uint32_t GetCardBookID(HObject* card)
{
    auto* target = InterfaceOf<HTarget>(card);
    HObject* book = target ? target->GetRelation("Book") : nullptr;
    // 0 is also what GetAddressBookOrRoot takes for the root, so a card without a book, and a null
    // card too, counts as one of the shared book.
    return book ? book->GetID() : 0;
}

// Both outputs are only changed, never initialised: a missing company leaves the two as they were,
// and a company without a book leaves bookID. The caller has to set them first, readable to
// nonzero.
HAddressCompany* GetAddressCompanyAndBook(uint32_t companyID, uint32_t& bookID, int& readable)
{
    HAddressCompany* company = FindAddressCompanyCard(companyID);
    if (!company)
        return nullptr;
    // An empty "Readable" on the company clears the flag on its own, whatever the book's rights
    // say.
    if (company->GetProperty("Readable")->IsEmpty())
        readable = 0;
    auto* target = static_cast<HTarget*>(company);
    if (HObject* book = target->GetRelation("Book")) {
        bookID = book->GetID();
        HObject* access = book->GetObject("Access");
        // A book without an "Access" object denies nothing, so readable keeps the caller's value.
        if (access && access->GetProperty("DenyRead")->GetInt() != 0)
            readable = 0;
    }
    return company;
}

int LinkCompanyToBook(uint32_t bookID, HObject* company)
{
    return LinkToBook(bookID, company, "Companies");
}

int LinkPersonToBook(uint32_t bookID, HObject* person)
{
    return LinkToBook(bookID, person, "Persons");
}

bool LinkPersonToCompany(HObject* person, HObject* company)
{
    auto* target = InterfaceOf<HTarget>(person);
    // The company's "Persons" is fetched, or made, first so that AddRelation has a list to link
    // into. In a read-only store a missing list gives false, and the person stays unchanged.
    if (!target || !Relation(company, "Persons", RELATION_LIST, "Company", "AddressPersonList"))
        return false;
    return target->AddRelation("Company", company, "Persons", RELATION_LIST_LINK) != 0;
}
