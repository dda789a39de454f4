// The stored classes of the time card: one "TimeCard" object per user and
// card day ("Date", "PIn", "POut", "Out", "In", "Memo" as properties), kept
// in the user's "TimeCardMap", a date map keyed by the card date.
#pragma once

#include "objects/btree/HDateMap.h"
#include "objects/model/HTarget.h"

class HTimeCard : public HTarget {
public:
    static constexpr const char* kClassName = "TimeCard";

    explicit HTimeCard(HDatabase* store) : HTarget(store) {}
    const char* ClassName() const override { return kClassName; }
};

class HTimeCardMap : public HDateMap {
public:
    static constexpr const char* kClassName = "TimeCardMap";

    explicit HTimeCardMap(HDatabase* store) : HDateMap(store) {}
    const char* ClassName() const override { return kClassName; }
    // One card per date: 0 for a date that has one already or is no valid
    // date value.
    int Add(const HValue& key, HObject* object) override;
    // Removes the date's card.
    int RemoveKey(const HValue& key) override { return RemoveFoundKey(key); }
    // The card of the date, or null.
    HObject* Lookup(const HValue& key) override { return LookupFoundKey(key); }
};

// Registers "TimeCard" and "TimeCardMap"; calling it again changes nothing.
void RegisterTimeCardClasses();
