// The per-user person groups of a book: each user's own named lists of the
// persons of that book, kept in reading order. A user groups only persons
// that the user may read, in a book that the user may read.
#pragma once

#include <cstdint>

class HObject;

// A new group of the logged-in user in the book; its id. 10204 for a name
// that is not well-formed UTF-8, 10103 without the read right on the book.
uint32_t AddAddressGroup(uint32_t bookID, const char* name);
// 1; 501 for a group that the user's list of the book does not hold.
int RenameAddressGroup(uint32_t bookID, uint32_t groupID, const char* name);
// Whether the group was removed; the personal view forgets it.
bool RemoveAddressGroup(uint32_t bookID, uint32_t groupID);
// The group of the user's list of the book; 501 when absent.
HObject* GetAddressGroup(uint32_t bookID, uint32_t groupID);
// 1; the person is in that one of the user's groups of its book (0: in
// none of them). 501 for an unknown person or group.
int SetAddressPersonGroup(uint32_t personID, uint32_t groupID);
// The first of the logged-in user's groups of the book that holds the
// person; 0 when none does.
uint32_t FindAddressPersonGroup(uint32_t bookID, HObject* person);
