// Who may read, write and manage an address book, and see a card. The
// shared book (id 0) is the root: its "Access" and "Managers" are those of
// the root object. The Require helpers open every changing operation, so a
// refusal comes before anything is read or written: a guest gets
// HServerException 10102, a user without the right 10103, a user who is not
// the administrator where only the administrator may act 10104.
#pragma once

#include <cstdint>

class HProperties;

// The access levels of HAccess.
constexpr int32_t kAddressRead = 10;
constexpr int32_t kAddressFull = 100;

// The book's "Access" (the root's for 0) does not deny the user (0: the
// logged-in one) the level; a book without "Access" allows everything.
// HQVException 15120 for a book id that "Books" does not hold.
bool IsAddressBookAllowed(uint32_t bookID, int32_t level, uint32_t userID);
// Mode 1 allows the shared book only; any other mode is the test above.
bool IsAddressBookAllowedFor(uint32_t bookID, int32_t level, uint32_t userID, int mode);
// The person card may be reached by the user (0: the logged-in one): mode
// 1 the owner of a private card, 2 the rights of its book, 3 either. A
// missing card is false.
bool CanAccessAddressCard(uint32_t personID, int32_t level, uint32_t userID, int mode);
// The read right of the book (the root's for 0); false for a book id that
// "Books" does not hold.
bool CanUseAddressBook(uint32_t bookID, uint32_t userID);
// The logged-in user's full right on the book; 501 when it is absent.
bool CanWriteAddressBook(uint32_t bookID);
// Pass for 0 and a writable book; HQVException 15120 (15125 for moves) for
// a book id that "Books" does not hold, 15122 for a book not writable.
void CheckAddressBookWritable(uint32_t bookID);
void CheckAddressBookWritableForMove(uint32_t bookID);
// The logged-in user manages the book (the root for 0): anybody while its
// "Authorize" is empty (for a book, anybody with full right), else the
// users in its "Managers".
bool IsAddressBookManager(uint32_t bookID);
// The logged-in user manages the shared book or any book.
bool IsAddressManager();
// A missing or public card, or the logged-in user's own private card.
bool CanReadPrivateAddressCard(uint32_t personID);

// The rights of the book (the root's for 0) from the form: its "Access"
// (not for the root), then its managers. The administrator's, in a form
// post (HQVException 14011 otherwise).
void SetAddressBookRights(uint32_t bookID, int authorize, const HProperties& arguments);
// "Managers" from every "Managers" argument, "Authorize" from authorize.
// The same rights.
void SetAddressManagers(uint32_t bookID, int authorize, const HProperties& arguments);

// A logged-in user acting as the administrator.
bool IsAddressAdministrator();
// 10102 for a guest; the logged-in user's id.
uint32_t RequireAddressLogin();
// 10102 for a guest, 10104 unless the administrator acts.
void RequireAddressAdmin();
// 10103 unless the logged-in user may read the book.
void RequireAddressBookRead(uint32_t bookID);
// CheckAddressBookWritable, after the login, and then the read right (10103).
void RequireAddressBookWrite(uint32_t bookID);
// HQVException 15103 unless the logged-in user manages the book or is the
// administrator.
void RequireAddressBookManager(uint32_t bookID);
// 10103 unless the logged-in user manages some book or is the administrator.
void RequireAddressManager();
