// Paging through the Forum store's public what's-new list ("PublicWhatsNew",
// in map order): the starts of the previous and next page, and the threads
// before and after one thread. Only threads the login user may read count
// (their box does not deny reading), so page numbers never reveal threads of
// closed boxes.
#pragma once

#include <cstdint>

struct BulletinPageFilter {
    // Count only threads whose box the login user may read; a guest is
    // refused (HServerException 10102).
    bool login = true;
    // Count only threads left in boxes of vanished groups or unlisted
    // categories.
    bool unclassified = false;
    // Count only threads neither waiting nor finished.
    bool publishingOnly = false;
    // Pass over threads left in boxes of vanished groups or unlisted
    // categories.
    bool classifiedOnly = false;
};

// previous and next are -1 when there is no such page. 1 when the list was
// read (or the page size is 0 or less), 0 without a list.
int GetListIndex(int32_t start, int32_t pageSize, int32_t& previous, int32_t& next, const BulletinPageFilter& filter);
// The ids of the readable, publishing threads just before and just after
// the thread (-1: none).
// HServerException 10102 for a guest; 0 for a non-zero flag or without a
// list, else 1.
int GetPublicWhatsNewAroundMessageID(uint32_t threadID, int32_t& previous, int32_t& next, int flag);
