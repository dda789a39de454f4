// HSearch: the free-text search part that the B-tree page views carry. It
// holds the search text, the words parsed from it and the property names and
// record item columns to search in, and tests an object against them: every
// word must occur (ASCII case ignored) in one of the listed properties or
// columns. HSearchItems is the script's handle on the two lists.
#pragma once

#include <cstdint>

#include "TXTools/HBasicString.h"
#include "TXTools/HDWordArray.h"
#include "TXTools/HStringList.h"
#include "TXTools/HValue.h"
#include "objects/HObject.h"

class HSearch;

class HSearchItems : public HObject {
public:
    explicit HSearchItems(HSearch& search) : m_search(search) {}

    // An integer value lists an item column id, any other non-empty value
    // its text form as a property name; 1 when listed.
    int Add(const HValue& value);

private:
    HSearch& m_search;
};

class HSearch {
public:
    HSearch() : m_searchItems(*this) {}
    HSearch(const HSearch&) = delete;
    HSearch& operator=(const HSearch&) = delete;

    // Refills the word list from the search text: words are split at ASCII
    // spaces and ideographic spaces (U+3000); a double-quoted phrase stays
    // one word, without its quotes.
    virtual void ParseSearchText();
    // With words: every word occurs in a listed property or, for a record,
    // a listed item column. Without words: the whole search text occurs in
    // one of them. An empty search text never hits.
    virtual int HitTest(HObject* object);
    // The item column's value (record objects only) or the property's value
    // contains the text, ASCII case ignored.
    virtual int MatchItem(HObject* object, uint32_t column, const char* text);
    virtual int MatchProperty(HObject* object, const char* name, const char* text);
    // The record's value of the column; the caller makes sure it is a record.
    virtual const HValue* GetItemValue(HObject* object, uint32_t column);
    // Never null: a missing property is the shared null value.
    virtual const HValue* GetPropertyValue(HObject* object, const char* name);

    HBasicString<>& GetSearchText() { return m_searchText; }
    const HStringList& GetWords() const { return m_words; }
    HSearchItems& GetSearchItems() { return m_searchItems; }
    HStringList& GetPropertyNames() { return m_propertyNames; }
    HDWordArray& GetItemColumns() { return m_itemColumns; }
    bool HasSearchFields() const { return m_propertyNames.GetCount() > 0 || m_itemColumns.GetSize() > 0; }
    // Empties the text, the words and both lists.
    void ResetSearch();

protected:
    ~HSearch() = default;

private:
    // The text occurs in one listed property or item column of the object.
    bool OccursIn(HObject* object, const char* text);

    HBasicString<> m_searchText;
    HStringList m_words;
    HSearchItems m_searchItems;
    HStringList m_propertyNames;
    HDWordArray m_itemColumns;
};

// The text form of the value contains text, ASCII case ignored; an empty
// text is contained in nothing.
bool ValueContainsText(const HValue& value, const char* text);
