// The named address books: adding, renaming and deleting them, and the
// batched deletion of the cards of a book, of the shared book or of every
// book. A deletion commits the address store after every batch of 101 cards
// and stops after 180 seconds, so that a page can finish it over several
// requests: a result of 1 asks the caller to call again.
#pragma once

#include <cstdint>

class HObject;

// What is done to a card before it is removed (its files, its mail
// entries, the search texts of its relatives). Bound by the company and
// person code; a step left null does nothing.
struct HAddressRemovalSteps {
    void (*preparePerson)(HObject* person) = nullptr;
    void (*prepareCompany)(HObject* company) = nullptr;
};
HAddressRemovalSteps& GetAddressRemovalSteps();

// A new book named so, stamped with its creator; its id. For a user who
// manages some book, or the administrator (10103 otherwise).
uint32_t AddAddressBook(const char* name);
// HQVException 15120 for 0; for the book's manager or the administrator
// (HQVException 15103 otherwise).
void RenameAddressBook(uint32_t bookID, const char* name);
// 0 when the book is gone, 1 when its cards are not all deleted yet (the
// book stays). 15120 for 0; the rights of DeleteAddressCards.
int DeleteAddressBook(uint32_t bookID);
// mode: a book id, 0 for the shared book's cards (private persons stay),
// -1 for every card but private persons (the sign counter restarts); any
// other negative mode does nothing. 0 done, 1 not finished. A book's cards
// are its manager's with full right on it, the shared book's the root's
// manager's, every card the administrator's; all only in a form post.
int DeleteAddressCards(int64_t mode);
