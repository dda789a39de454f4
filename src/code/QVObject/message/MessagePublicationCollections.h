// The two lists a page draws from a relation of messages ordered by time:
// the login user's own messages that wait for their publishing start, and
// the messages that are published now. Both are page views over the
// relation whose every page is a walk that tests each entry (the search
// walk of the generic view with a search that always runs), so paging
// counts only messages that belong in the list. They do not own the
// relation; the map tells them before it goes.
#pragma once

#include <cstdint>

#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HTimeStampItem.h"

class HMessageTermCollection : public HBTreeCollection<HTimeStampItem> {
public:
    // The page walks the relation (not owned), testing every entry.
    explicit HMessageTermCollection(HBTreeMap<HTimeStampItem>* relation);

    void Load() override { LoadSearch(); }
    bool CanSearch() override { return true; }
    // The blank search text stays as it is: it only opens the walk.
    void ParseSearchText() override {}
};

class HMyWaitingMessageCollection : public HMessageTermCollection {
public:
    // The relation's walk runs oldest first ("Reverse" cleared).
    explicit HMyWaitingMessageCollection(HBTreeMap<HTimeStampItem>* relation);
    // The login user's message with a term whose start lies ahead.
    int HitTest(HObject* message) override;
};

class HPublishingMessageCollection : public HMessageTermCollection {
public:
    HPublishingMessageCollection(HBTreeMap<HTimeStampItem>* relation, int32_t skipReadDenied);
    // Published now: neither waiting for its start nor past its finish;
    // with the skip flag, not in a box that denies the login user reading.
    int HitTest(HObject* message) override;

private:
    int32_t m_skipReadDenied = 0;
};
