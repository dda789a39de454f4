// HAddressCollection: the page view an address index owns, reached as its
// "RowSet". It lists one index tab (a syllabary row, one kana, the Latin
// letters or everything) or the hits of a search by words or by a saved
// query, a page at a time, and shows only cards its viewer may read. The
// search rules themselves live in AddressSearch.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "QVObject/address/HAddressItem.h"
#include "QVObject/common/HSearchCondition.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/model/HItems.h"

class HAddressCollection : public HBTreeCollection<HAddressItem> {
public:
    explicit HAddressCollection(HBTreeMap<HAddressItem>* index) : HBTreeCollection(index) {}

    // "Prev" and "Next" are card ids (the page built first); "Pos" the
    // cards the search walks examined; "Initialized" set once a search page
    // was built; "Last" and "LID" count back over the cards the listing
    // would show (AcceptCard, and with a search its hits), so that they
    // never name a card the viewer may not read; other names as every page
    // view.
    const HValue* GetProperty(const char* name) override;
    using HBTreeCollection::SetProperty;
    // "First", "Company", "Mail", "SearchAll", "SearchText", "SearchNum",
    // "Pos" and "SearchAND" only set; "Rows", "Head" and "HID" also empty
    // the page. Other names are ignored (0).
    int SetProperty(const char* name, const HValue& value) override;
    // "SearchExpr": the query whose conditions the search judges (not
    // owned), 1; other names 0.
    int SetObject(const char* name, HObject* object) override;
    int RemoveObject(const char* name) override;

    void Load() override;
    void LoadSearch() override;

    // An accepted card (AcceptCard) that the search by words or by the
    // query's conditions finds (AddressSearch.cpp).
    int HitTest(HObject* object) override;
    // Whether the listing without a search shows the entry's card.
    bool IsListed(HAddressItem* item) override { return AcceptEntry(item); }
    int MatchProperty(HObject* object, const char* name, const char* text) override;

    // The card may be listed: its book does not deny the viewer reading,
    // the request's "BID" admits its book, it is "Readable", and with the
    // Mail flag it has a mail address.
    bool AcceptCard(HObject* card);
    // A card only the read test passes: the book's "DenyRead" and "Readable".
    static bool IsCardReadable(HObject* card);

    // The query's conditions replace the list; SearchAND becomes 1 for a
    // query whose "OR" is 0, else 0 (AddressSearch.cpp).
    void TakeConditions(HObject* query);
    const HItems<HSearchCondition>& GetConditions() const { return m_conditions; }
    bool IsCompanyIndex() const { return m_company; }

private:
    struct Range {
        bool bounded = false;
        std::string start;
        std::string end;
    };
    static Range TabRange(const HValue& head);
    static bool Below(HAddressItem* item, const std::string& bound);

    bool IsSearchingNow() { return !GetSearchText().IsEmpty() || m_query; }
    // The search's own test, the card accepted already.
    bool MatchesSearch(HObject* card);
    // The entry's card, loaded, accepted, or the entry refused (and a card
    // loaded only for the test unloaded again).
    bool AcceptEntry(HAddressItem* item);
    HPersist* LoadEntryCard(HAddressItem* item, bool& loadedNow);
    void ReleaseEntryCard(HAddressItem* item, HPersist* card, bool loadedNow);
    // The key of card First in its cards set; false without one.
    bool FirstKey(HValue& key);
    // Places the cursor on (key, id) for a forward walk.
    void SeekEntry(const HValue& key, uint32_t id);

    // Where a walk stands with an entry: the walk ends, passes over it, or
    // takes it.
    enum Verdict { kStop, kSkip, kTake };
    using Test = std::function<Verdict(HAddressItem*)>;
    Verdict InRange(HAddressItem* item, const Range& range, bool backward);
    void FillLastPage(const HValue& end, const Test& test);
    void FindPrevious(const HValue& key, const Test& test);
    // The cursor on card First, or on the start (empty: the first entry);
    // whether First gave the key.
    bool StartAtFirst(HValue& key, const HValue& start);
    void LoadExactKey();
    void LoadLastPage(const Range& range);
    void LoadForward(const Range& range);
    // The card of the entry passes the acceptance and hits (loaded for the
    // test, unloaded again when not); the examined count rises for tests.
    bool EntryHits(HAddressItem* item, bool countExamined);

    // A card of the other side matches the condition (copy of it for the
    // other side's field), or the condition matches the card itself.
    bool MatchCondition(HObject* card, const HSearchCondition& condition);
    bool MatchOwnCondition(HObject* card, const HSearchCondition& condition, bool company);
    bool PersonMatches(HObject* person, const char* word);
    bool CompanyMatches(HObject* company, const char* word);
    bool AnyPersonMatches(HObject* company, const char* word, const HSearchCondition* condition);

    int32_t m_first = 0;
    bool m_company = false;
    bool m_mail = false;
    bool m_searchAll = false;
    int32_t m_searchAnd = 0;
    int32_t m_searchNum = 0;
    int32_t m_pos = 0;
    bool m_initialized = false;
    HObject* m_query = nullptr;
    HItems<HSearchCondition> m_conditions;
};
