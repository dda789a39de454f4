// The free-text search part of the page views (see HSearch.h).
#include "objects/HSearch.h"

#include <cstring>

#include "TXTools/ZeroTerminatedText.h"
#include "objects/HRecord.h"

namespace {

// U+3000 IDEOGRAPHIC SPACE in UTF-8.
constexpr char kIdeographicSpace[] = "\xE3\x80\x80";
constexpr int kIdeographicSpaceLength = 3;

// The length of the blank at text: an ASCII space or an ideographic space; 0
// for any other byte.
int BlankLength(const char* text)
{
    // Only these two count as blanks, so a tab or line break becomes part of a word.
    if (*text == ' ')
        return 1;
    // The comparison stops at the terminator, so a text that ends inside the three bytes is
    // neither matched nor read past its end.
    return std::strncmp(text, kIdeographicSpace, kIdeographicSpaceLength) == 0 ? kIdeographicSpaceLength : 0;
}

} // namespace

int HSearchItems::Add(const HValue& value)
{
    // The value's type picks the list, not its look: the integer 12 lists a column, the string
    // "12" a property name.
    if (value.GetTag() == HValue::kInteger) {
        m_search.GetItemColumns().Add(value.GetDWord());
        return 1;
    }
    if (value.IsEmpty())
        return 0;
    m_search.GetPropertyNames().AddTail(value.GetString());
    return 1;
}

// Each turn of the loop consumes a blank, a quoted phrase or a bare word, so it always advances.
// The text red "big car"x gives red, big car and x.
void HSearch::ParseSearchText()
{
    m_words.RemoveAll();
    const char* text = m_searchText.GetText();
    while (*text) {
        if (int blank = BlankLength(text)) {
            text += blank;
            continue;
        }
        if (*text == '"') {
            const char* close = std::strchr(text + 1, '"');
            // A quote that is never closed takes the rest of the text as its phrase.
            const char* end = close ? close : text + std::strlen(text);
            // An empty phrase is dropped: OccursIn finds empty text nowhere, so as a word it would
            // make HitTest fail for every object.
            if (end > text + 1)
                m_words.AddTail(text + 1, static_cast<int32_t>(end - text - 1));
            text = close ? close + 1 : end;
            continue;
        }
        const char* start = text;
        while (*text && *text != '"' && !BlankLength(text))
            ++text;
        m_words.AddTail(start, static_cast<int32_t>(text - start));
    }
}

int HSearch::HitTest(HObject* object)
{
    if (m_searchText.IsEmpty() || !object)
        return 0;
    // No words also means a text of blanks or empty quotes only, which is then sought literally,
    // blanks and quotes included.
    if (m_words.GetCount() == 0)
        return OccursIn(object, m_searchText.GetText());
    // Each word is looked for afresh, so two words may be found in two different fields.
    for (HStringList::Node* word = m_words.GetHeadPosition(); word; word = word->pNext)
        if (!OccursIn(object, word->item.GetText()))
            return 0;
    return 1;
}

bool HSearch::OccursIn(HObject* object, const char* text)
{
    for (HStringList::Node* name = m_propertyNames.GetHeadPosition(); name; name = name->pNext)
        if (MatchProperty(object, name->item.GetText(), text))
            return true;
    if (!InterfaceOf<HRecord>(object))
        return false;
    for (int32_t i = 0; i < m_itemColumns.GetSize(); ++i)
        if (MatchItem(object, m_itemColumns.GetAt(i), text))
            return true;
    return false;
}

int HSearch::MatchItem(HObject* object, uint32_t column, const char* text)
{
    return ValueContainsText(*GetItemValue(object, column), text);
}

int HSearch::MatchProperty(HObject* object, const char* name, const char* text)
{
    return ValueContainsText(*GetPropertyValue(object, name), text);
}

const HValue* HSearch::GetItemValue(HObject* object, uint32_t column)
{
    HRecord* record = InterfaceOf<HRecord>(object);
    return record ? record->GetValue(column) : &HValue::GetNullValue();
}

const HValue* HSearch::GetPropertyValue(HObject* object, const char* name)
{
    return object->GetProperty(name);
}

// The words go along with the text, since HitTest would otherwise test the old words against a
// newly set text until ParseSearchText runs.
void HSearch::ResetSearch()
{
    m_searchText.Empty();
    m_words.RemoveAll();
    m_propertyNames.RemoveAll();
    m_itemColumns.SetSize(0);
}

bool ValueContainsText(const HValue& value, const char* text)
{
    if (IsEmptyText(text) || value.IsEmpty())
        return false;
    return StrStrNoCase(value.GetString(), text) != nullptr;
}
