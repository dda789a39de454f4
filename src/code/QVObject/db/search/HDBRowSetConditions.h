// What row sets and record rights need of the search conditions: a
// condition set built from a search and tested against records, and the
// factory that builds sets from condition texts, a search draft, a search
// text or a saved query. The search library binds its factory at start-up;
// without one no set is built, so a search matches nothing and a database
// whose reading is limited to its queries shows no record.
#pragma once

#include <cstdint>
#include <memory>

class HObject;
class HStringList;

class HDBConditionSet {
public:
    virtual ~HDBConditionSet() = default;
    virtual bool Matches(HObject* record) = 0;
};

class HDBConditionFactory {
public:
    virtual ~HDBConditionFactory() = default;
    // The AND of the OR-sets made from each text.
    virtual std::unique_ptr<HDBConditionSet> CreateFromTexts(const HStringList& texts, uint32_t did, int access) = 0;
    // A search draft's or a saved query's conditions.
    virtual std::unique_ptr<HDBConditionSet> CreateFromSearchDraft(HObject* draft, uint32_t did, int access) = 0;
    // The OR-set of a search text.
    virtual std::unique_ptr<HDBConditionSet> CreateFromText(const char* text, uint32_t did, int access) = 0;
    // The saved query's own denial test for the logged-in user (it also
    // denies a query naming a missing or unreadable field).
    virtual bool IsQueryDenied(HObject* query) = 0;
};

// The process's factory (null: none bound).
HDBConditionFactory* GetDBConditionFactory();
void SetDBConditionFactory(HDBConditionFactory* factory);
