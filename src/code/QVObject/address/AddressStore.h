// Notes on this folder (QVObject/address):
//
// What this folder holds: the address book: cards, the reading index
// (`HAddressStringRelation`, nodes "AddressNode") and its row set
// `HAddressCollection` (Head picks the tab, First the start card, Prev/Next
// are card ids), search matching and saved searches, the store's lookups
// (read-only safe), books, rights and managers, keys and ordered lists,
// companies, persons and groups, field settings and custom items, card, draft
// and user-list files (all through the queued file actions), input drafts,
// mail pickers and personal views, user list entries.
//
// The object tree of the address book below the system object's "Address"
// root, and the links between cards and books. Every address operation
// reaches its objects through these lookups. Objects said to be made are
// made and attached on first use; in a request that opened the address
// store read-only nothing is made, and a missing one is answered as null
// (none), so that reading never leaves a change the store cannot keep.
// Other missing objects are HServerException 501.
#pragma once

#include <cstdint>
#include <string>

class HAddressCompany;
class HAddressPerson;
class HCollection;
class HMap;
class HObject;
class HTarget;

// The store of the object is open read-only.
bool IsReadOnlyAddressObject(HObject* object);

// The root "Address" (never made).
HTarget* GetAddressRoot();
// "Books" (made): one object per address book.
HObject* GetAddressBooks();
// The book of that id in "Books"; 501 when absent.
HTarget* GetAddressBook(uint32_t bookID);
// The book, or the root for 0.
HTarget* GetAddressBookOrRoot(uint32_t bookID);
// The book, or null when "Books" does not hold that id (0 gives null too).
HTarget* FindAddressBook(uint32_t bookID);

// "Company" and "Person" (made): the settings of the two card kinds.
HTarget* GetAddressCompanyObject();
HTarget* GetAddressPersonObject();
// Their "Cards" sets (made), holding every card of every book.
HObject* GetAddressCompanyCards();
HObject* GetAddressPersonCards();
// A card by id from its set; 501 when absent or of another class.
HAddressCompany* GetAddressCompanyCard(uint32_t id);
HAddressPerson* GetAddressPersonCard(uint32_t id);
// The same, null when absent.
HAddressCompany* FindAddressCompanyCard(uint32_t id);
HAddressPerson* FindAddressPersonCard(uint32_t id);

// The root's indexes: "CompanyIndex" (reverse "AC"), "PersonIndex" ("AP"),
// "SignIndex" ("SignIndex"), and the name index "Company"/"Index" ("ACI").
HObject* GetAddressCompanyIndex();
HObject* GetAddressPersonIndex();
HObject* GetAddressSignIndex();
HObject* GetAddressNameIndex();
// "Mails" (made): mail address to person entries.
HObject* GetAddressMailMap();
// "Queries" of the book or of the root for 0 (made).
HObject* GetAddressQueries(uint32_t bookID);
// The per-user object of that user in the "Users" map of the book or the
// root (both made). Making one for another user than the acting one is for
// operations that act on that user's behalf by right.
HTarget* GetAddressUserObject(uint32_t bookID, uint32_t userID);
// The same for the logged-in user; HServerException 10102 for a guest.
HTarget* GetAddressCurrentUserObject(uint32_t bookID);
// "Groups" of the logged-in user's object in the book (made).
HObject* GetAddressGroups(uint32_t bookID);
// The user's "CompanyIndex" in the book (reverse "User" and the id).
HObject* GetAddressUserCompanyIndex(uint32_t bookID, uint32_t userID);
// The user's private persons, "PersonIndex" below the root (reverse "AUP").
HObject* GetAddressUserPersonIndex(uint32_t userID);
// The custom field owner by type: 0 "Company", 1 "Person", 2 the user list
// settings; HServerException 10201 for another type. The list is its
// "Items" (made).
HTarget* GetAddressItemOwner(int type);
HObject* GetAddressItemList(int type);
// The root's "Config" (made).
HTarget* GetAddressConfig();
// The system's "Config"/"UserList" (its "UserList" made).
HTarget* GetUserListObject();

// The logged-in user's "Personal"/"Address" (made) and its drafts and views.
HTarget* GetPersonalAddressObject();
HObject* GetCompanyDraft();
HObject* GetPersonDraft();
HObject* GetAddressMailDraft();
HObject* GetCompanyViewRecord();
HObject* GetUserViewRecord();
HObject* GetAddressViewRecord();

// The company card or null; when it has a "Book", its id goes to bookID.
// readable is cleared when the book denies the user reading or the company
// is private to somebody else, and left alone otherwise.
HAddressCompany* GetAddressCompanyAndBook(uint32_t companyID, uint32_t& bookID, int& readable);
// The id of the card's "Book", 0 when it has none.
uint32_t GetCardBookID(HObject* card);

// Files the card in the book's "Companies" or "Persons" (the relation made
// when missing), the card carrying "Book" back; 1 when linked.
int LinkCompanyToBook(uint32_t bookID, HObject* company);
int LinkPersonToBook(uint32_t bookID, HObject* person);
// Files the person in the company's "Persons", the person carrying
// "Company" back; whether the link was added.
bool LinkPersonToCompany(HObject* person, HObject* company);
