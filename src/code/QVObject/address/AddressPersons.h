// Person cards: making, changing, moving and deleting them while the root's
// person index, the owners' indexes of private cards, the groups and the
// mail address map follow them. A private card is changed only by its
// owner or the administrator; a card of a book only by the book's writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;
class HProperties;

// The addresses of a text of entries cut at commas and blanks, each once,
// in order.
void SplitMailAddressList(const char* text, std::vector<std::string>& list);

// The fields from the request's arguments; the name and reading errors
// (10204, 14003, 10201) come before any field is written.
void SetPersonFromArgs(HObject* person, const HProperties& arguments);
// Those errors alone, in the same order; nothing is written.
void CheckPersonFromArgs(const HProperties& arguments);

// A new person of the book (0: none), shared or private to the logged-in
// user, of the company (0: none); its id. 15123 for a private person of a
// book; the book must be writable.
uint32_t AddAddressPerson(uint32_t bookID, const HProperties& arguments, uint32_t companyID, bool makePrivate);
// 1; 501 for an unknown id, 10103 for another user's private person,
// 15122 when its book is not writable.
int ModifyAddressPerson(uint32_t personID, const HProperties& arguments);
// The same rights; a missing card does nothing.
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
// another user the administrator's. 1.
int DeleteUserPersonAddresses(uint32_t userID);
// The first person filed under the address of the text that the logged-in
// user may read; 0 when none.
uint32_t FindAddressPersonByMail(const char* text);
