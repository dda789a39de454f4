// Feeds of a user database: the inner object's list "Feeds" and HDBFeed, the
// stored settings of one published saved query (its name, the query, how
// many items, which fields give an item's title, time, description and
// link) with the key outside readers fetch it by. The key is 33 random
// characters of [0-9a-z] from the operating system followed by the feed's
// id; it is made once and never shown in a log. Changes need the
// database's design right (DBDesignRight.h).
#pragma once

#include <cstdint>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBFeed : public HTarget {
public:
    static constexpr const char* kClassName = "DBFeed";
    static constexpr int32_t kKeyCharacters = 33;
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }

    // Makes the key when "Key" is empty; a key stays as it is.
    void EnsureKey();
    // HServerException 10204 for a name that is not UTF-8, HQVException
    // 13630 when another feed of the list has it.
    void SetName(HObject* list, const char* name);
    void SetNameText(const char* name);
    void SetQID(uint32_t id);
    // Kept within 5 to 100.
    void SetMaxViewItem(int32_t count);
    // Settings and access into the other feed, named as this one made
    // unique in the list; the other keeps its own key.
    void CopyTo(HObject* list, HDBFeed& other);
    // An "Access" that denies some of the four rights.
    bool IsAccessRestricted();
};

class HDBFeeds : public HContainerList {
public:
    static constexpr const char* kClassName = "DBFeeds";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    // A new feed with its key, appended.
    HDBFeed* NewFeed();
    HDBFeed* GetFeed(uint32_t id);
};

HDBFeeds* GetFeeds(HObject* inner);
HDBFeeds* GetFeedsByDID(uint32_t did);
HDBFeeds* FindFeeds(HObject* inner);
HDBFeeds* FindFeedsByDID(uint32_t did);
