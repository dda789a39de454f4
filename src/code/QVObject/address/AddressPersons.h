// Person cards: making, changing, moving and deleting them while the root's
// person index, the owners' indexes of private cards, the groups and the
// mail address map follow them. A private card is changed only by its
// owner or the administrator; a card of a book only by the book's writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/address/AddressFiles.h"

class HObject;
class HProperties;

// The addresses of a text of entries cut at commas and blanks, each once,
// in order.
void SplitMailAddressList(const char* text, std::vector<std::string>& list);

// The fields from the request's arguments, the custom values (by field
// id), the "Remove" arguments' file removals, the picture upload ("Image")
// and the uploads of the "File" fields; the name, reading, required value
// and picture errors (10204, 14003, 10201, 14002) come before anything is
// written.
void SetPersonFromArgs(HObject* person, const HProperties& arguments, HAddressUploads uploads);
// The same fields and non-file custom values copied from the user's draft,
// whose files and picture then move onto the person.
void SetPersonFromDraft(HObject* person, HObject* source);
// Those errors alone (the custom values' included), in the same order;
// nothing is written.
void CheckPersonFromArgs(const HProperties& arguments);

// A new person of the book (0: none), shared or private to the logged-in
// user, of the company (0: none); its id. 15123 for a private person of a
// book; the book must be writable and readable, the company readable. A
// copy-from id of a person the user may read gives the new card copies of
// that person's files and picture (10103 for one the user may not read).
uint32_t AddAddressPerson(uint32_t bookID, const HProperties& arguments, uint32_t companyID, bool makePrivate,
                          HAddressUploads uploads = {}, uint32_t copyFromID = 0);
// A new person of the book from the user's person draft, whose files move
// onto it; the draft is cleared; its id. The same rights, and 15123 for a
// private draft meant for a book. Unless noCompany, it is linked to the
// draft's "CompanyID" (a copy in the book when that company lies in
// another one) or, when that is empty, to a new company from the company
// draft. Nothing changes on a refusal.
uint32_t AddAddressPersonFromDraft(uint32_t bookID, const HProperties& arguments, bool noCompany);
// 1; 501 for an unknown id, 10103 for another user's private person,
// 15122 when its book is not writable.
int ModifyAddressPerson(uint32_t personID, const HProperties& arguments, HAddressUploads uploads = {});
// The same rights; a missing card does nothing. Only one's own private
// card goes without a posted form of the session (HQVException 14011).
void DeleteAddressPerson(uint32_t personID);
// The person's groups and the private owner's index follow its new key.
void ReindexAddressPerson(HObject* person, const char* oldKey, const char* newKey);
// A shared person becomes the logged-in user's private one.
void MakeAddressPersonPrivate(uint32_t personID);
// 1 when the private person became shared, taken out of its owner's index.
int MakeAddressPersonPublic(uint32_t personID);
// 1; links the person to the company (0: takes it from its company).
int SetAddressPersonCompany(uint32_t personID, uint32_t companyID);
// Moves the persons without a company; 15105 for an unknown id, 15138 for
// one with a company.
void MoveAddressPersons(uint32_t bookID, const uint32_t* ids, int count);
// Moves the person from the source book to the target (0: none): it leaves
// all its groups and is stamped. 15137 for a private person.
void MoveAddressPersonToBook(uint32_t targetBookID, uint32_t sourceBookID, HObject* person);
// Deletes every private person of the user (0: the logged-in one); for
// another user the administrator's, from a posted form (HQVException
// 14011). 1.
int DeleteUserPersonAddresses(uint32_t userID);
// The same for a user who is gone, from the clean-up job that the machine's
// operator runs without a login: no rights are checked. Nothing for id 0.
void DeleteGoneUserPersonAddresses(uint32_t userID);
// The first person filed under the address of the text that the logged-in
// user may read; 0 when none.
uint32_t FindAddressPersonByMail(const char* text);
