// HSearch: the free-text search part that every searchable collection
// carries. It holds the search text, the words parsed from it and the
// property names and record item columns to search in, and tests an object
// against them: every word must occur (ASCII case ignored) in one of the
// listed properties or columns. HSearchItems is the script's handle on the
// two lists: a vector of the property names to which an integer adds a
// column instead.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HSearch;

class HSearchItems : public HObject, public HVector, public HVectorIterator {
public:
    explicit HSearchItems(HSearch& search) : m_search(search) {}

    // Kind 3: the vector of property names; nothing else.
    void* GetInterface(int kind) override;

    // An integer value appends an item column id, any other value its text
    // form as a property name; duplicates are kept. Always 1.
    int Add(const HValue& value) override;
    // Removes the first equal entry: the column for an integer, else the
    // property name equal byte for byte.
    void RemoveEqual(const HValue& value) override;
    // The property names only; columns are not counted.
    int32_t GetCount() override;
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_next != nullptr; }
    const HValue* GetNext() override;

private:
    HSearch& m_search;
    HStringList::Node* m_next = nullptr;
    HValue m_current;
};

class HSearch {
public:
    HSearch() : m_searchItems(*this) {}
    HSearch(const HSearch&) = delete;
    HSearch& operator=(const HSearch&) = delete;

    // Refills the word list from the search text. Terms are cut at ASCII
    // spaces and ideographic spaces (U+3000); a double quote that opens a
    // term starts a phrase, which a quote at the end or before a blank
    // closes; an unclosed phrase is dropped. When one term results, it
    // becomes the search text and the word list stays empty, so the list
    // holds either none or at least two words. Parsing the result again
    // changes nothing.
    virtual void ParseSearchText();
    // With words: every word occurs in a listed property or, for a record,
    // a listed item column. Without words: the whole search text occurs in
    // one of them. An empty search text, or no listed fields, never hits.
    virtual int HitTest(HObject* object);
    // The item column's value contains the text, ASCII case ignored; column
    // 0 and an empty value never do.
    virtual int MatchItem(HObject* object, uint32_t column, const char* text);
    // The property's value contains the text; when the value is empty, an
    // element of the child vector of that name does. An empty name never
    // matches.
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
    // The search text as the last parse left it: the collections parse
    // again before each page, which must not split a lone phrase that the
    // first parse made the search text.
    HBasicString<> m_parsedText;
    bool m_parsed = false;
};

// The text form of the value contains text, ASCII case ignored; an empty
// text is contained in nothing.
bool ValueContainsText(const HValue& value, const char* text);
