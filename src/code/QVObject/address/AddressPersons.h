// Person cards: moving them between books, keeping their indexes, their
// groups and the mail address map in step with them.
#pragma once

#include <cstdint>

class HObject;

// Moves the person from the source book to the target (0: none): it leaves
// all its groups and is stamped. 15137 for a private person.
void MoveAddressPersonToBook(uint32_t targetBookID, uint32_t sourceBookID, HObject* person);
