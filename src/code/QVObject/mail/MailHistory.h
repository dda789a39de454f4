// The mail history of the acting user: per bare address ("Histories" of the
// personal mail object, a text-keyed map), the received mails read from it
// and the sent mails to it, at most the 100 newest. Histories whose mails
// are all gone are pruned when they are met, never left to be shown.
#pragma once

#include <cstdint>

class HMailHistoryList;
class HObject;
class HTarget;

inline constexpr int32_t kMailHistoryLimit = 100;

// A read received mail records its "From", a sent mail its "To", "CC" and
// "BCC" (each address once); false for any other element or no address.
bool RecordMailHistory(HTarget* element);
// false when the acting user has no such element.
bool RecordMailHistoryByID(uint32_t elementID);
// Adds the element to the address's history (made when missing), dropping
// the oldest beyond the limit; false for an empty address.
bool AddMailToHistory(const char* address, HTarget* element);
// The history of the address, made when create is set; null for an empty
// address or, without create, for none or an empty one (then removed).
// HServerException 501 for a damaged history (no "Elements" collection).
HTarget* FindMailHistory(const char* address, bool create);
// The acting user's history of that id ("GetHistory"); null when the user
// has none of that id, or when it is empty (then removed); 501 as above.
HTarget* GetMailHistory(uint32_t historyID);
// The process-wide list, its "Mail" set to the address ("GetHistoryList").
HMailHistoryList* GetMailHistoryList(const char* address);
// Removes every history without mails.
void PruneMailHistories();

// The map, or null when the user has none and create is not set; 10102 for
// a guest.
HObject* GetMailHistoryMap(bool create);
