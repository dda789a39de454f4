// The free-text search part of the searchable collections (see HSearch.h).
// The search text is read as UTF-8 one character at a time, so that a
// separator is never found inside a multi-byte character.
#include "objects/model/HSearch.h"

#include <cstring>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HRecord.h"

namespace {

// U+3000 IDEOGRAPHIC SPACE in UTF-8.
constexpr char kIdeographicSpace[] = "\xE3\x80\x80";
constexpr size_t kIdeographicSpaceLength = 3;

// The length of the UTF-8 character at text by its lead byte, never past
// the end.
size_t CharacterLength(const char* text, size_t left)
{
    const auto lead = static_cast<unsigned char>(*text);
    // Continuation bytes (0x80 to 0xBF) and leads from 0xF8 up count as one byte, so the scan
    // moves on even in malformed text. A lead of 0xE3 gives 3.
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    // A character cut off by the end is shortened: lead 0xE3 with 2 bytes left gives 2.
    return length < left ? length : left;
}

bool IsSeparator(const char* text, size_t length)
{
    // The length is tested first, so memcmp reads no further than the character, which was already
    // limited to the text.
    return (length == 1 && *text == ' ') ||
           (length == kIdeographicSpaceLength && std::memcmp(text, kIdeographicSpace, length) == 0);
}

bool IsSeparatorAt(const char* text, size_t at, size_t size)
{
    return at < size && IsSeparator(text + at, CharacterLength(text + at, size - at));
}

// Cuts text into its terms (see HSearch::ParseSearchText).
void SplitTerms(const char* text, size_t size, HStringList& terms)
{
    // The text red "dark blue" x gives three terms: red ends at the space, dark blue at its
    // closing quote, and x is added at once as the last character.
    enum class State { kBetween, kWord, kPhrase } state = State::kBetween;
    size_t start = 0;
    for (size_t at = 0; at < size;) {
        const size_t length = CharacterLength(text + at, size - at);
        const bool last = at + length >= size;
        const bool separator = IsSeparator(text + at, length);
        switch (state) {
        case State::kBetween:
            if (separator)
                break;
            start = at;
            if (*(text + at) == '"') {
                start = at + length;
                state = State::kPhrase;
            } else if (last) {
                // A word that begins on the last character gets no further round, so it is added
                // here.
                terms.AddTail(text + start, static_cast<int32_t>(size - start));
            } else {
                state = State::kWord;
            }
            break;
        case State::kWord:
            if (separator) {
                terms.AddTail(text + start, static_cast<int32_t>(at - start));
                // A word from position 0 to the end is the whole text and is not added; with no
                // words, HitTest looks for m_searchText itself.
                state = State::kBetween;
            } else if (last && start > 0) {
                terms.AddTail(text + start, static_cast<int32_t>(size - start));
            }
            break;
        case State::kPhrase:
            // A quote closes the phrase only before a separator or at the end, so "a"b" gives the
            // term a"b.
            if (*(text + at) == '"' && (last || IsSeparatorAt(text, at + length, size))) {
                // An empty pair of quotes adds no term.
                if (at > start)
                    terms.AddTail(text + start, static_cast<int32_t>(at - start));
                state = State::kBetween;
            }
            break;
        }
        at += length;
    }
}

} // namespace

void* HSearchItems::GetInterface(int kind)
{
    return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr;
}

int HSearchItems::Add(const HValue& value)
{
    // An integer is taken as a column number; a value of another kind is added as a property name.
    if (value.GetTag() == HValue::kInteger)
        m_search.GetItemColumns().Add(value.GetDWord());
    else
        m_search.GetPropertyNames().AddTail(value.GetString());
    return 1;
}

void HSearchItems::RemoveEqual(const HValue& value)
{
    if (value.GetTag() == HValue::kInteger) {
        HDWordArray& columns = m_search.GetItemColumns();
        for (int32_t i = 0; i < columns.GetSize(); ++i) {
            if (columns.GetAt(i) == value.GetDWord()) {
                columns.RemoveAt(i);
                return;
            }
        }
        return;
    }
    HStringList& names = m_search.GetPropertyNames();
    if (HStringList::Node* found = names.Find(value.GetString())) {
        // A running walk steps past the node before it is removed, so GetNext does not read a
        // removed node.
        if (m_next == found)
            m_next = found->pNext;
        names.RemoveAt(found);
    }
}

// Counts property names only, in line with the iterator, which does not visit the columns.
int32_t HSearchItems::GetCount()
{
    return m_search.GetPropertyNames().GetCount();
}

HVectorIterator* HSearchItems::GetIterator()
{
    m_next = m_search.GetPropertyNames().GetHeadPosition();
    return this;
}

const HValue* HSearchItems::GetNext()
{
    if (!m_next)
        return &HValue::GetNullValue();
    // The answer is one shared value that the next step overwrites.
    m_current.SetString(m_next->item.GetText());
    m_next = m_next->pNext;
    return &m_current;
}

void HSearch::ParseSearchText()
{
    if (m_parsed && m_searchText.Compare(m_parsedText) == 0)
        return;
    m_words.RemoveAll();
    SplitTerms(m_searchText.GetText(), static_cast<size_t>(m_searchText.GetLength()), m_words);
    // A single term replaces the search text, so HitTest takes its path without words.
    if (m_words.GetCount() == 1) {
        // Copied first: the word's node goes with the list.
        const HBasicString<> term(m_words.GetHead());
        m_searchText = term;
        m_words.RemoveAll();
    }
    // Remembers the text after that replacement. The quoted text "dark blue" becomes dark blue,
    // and a second call must return early, or it would split the phrase into two words.
    m_parsedText = m_searchText;
    m_parsed = true;
}

// All terms must occur, but each may be found in a different property or column. The words are
// used as ParseSearchText left them; nothing is parsed here.
int HSearch::HitTest(HObject* object)
{
    if (m_searchText.IsEmpty() || !object)
        return 0;
    if (m_words.GetCount() == 0)
        return OccursIn(object, m_searchText.GetText());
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
    // Columns exist only on records, so other objects are decided by their properties alone.
    if (!InterfaceOf<HRecord>(object))
        return false;
    for (int32_t i = 0; i < m_itemColumns.GetSize(); ++i)
        if (MatchItem(object, m_itemColumns.GetAt(i), text))
            return true;
    return false;
}

int HSearch::MatchItem(HObject* object, uint32_t column, const char* text)
{
    // Column 0 never matches.
    return column != 0 && ValueContainsText(*GetItemValue(object, column), text);
}

int HSearch::MatchProperty(HObject* object, const char* name, const char* text)
{
    if (IsEmptyText(name))
        return 0;
    const HValue* value = GetPropertyValue(object, name);
    // A property that is not empty decides alone; the child vector of the same name is tried only
    // when the property is empty.
    if (!value->IsEmpty())
        return ValueContainsText(*value, text);
    // A list of names kept as a child vector is searched element by element.
    HVector* elements = InterfaceOf<HVector>(object->GetObject(name));
    if (!elements)
        return 0;
    for (HVectorIterator* it = elements->GetIterator(); it->HasNext();)
        if (ValueContainsText(*it->GetNext(), text))
            return 1;
    return 0;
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

// Clears the names and columns along with the text, so a walk through HSearchItems has to start
// again with GetIterator. Clearing m_parsed makes the next ParseSearchText do its work even for an
// empty text.
void HSearch::ResetSearch()
{
    m_searchText.Empty();
    m_words.RemoveAll();
    m_propertyNames.RemoveAll();
    m_itemColumns.SetSize(0);
    m_parsedText.Empty();
    m_parsed = false;
}

bool ValueContainsText(const HValue& value, const char* text)
{
    // An empty text matches nothing, rather than being found in every value.
    if (IsEmptyText(text) || value.IsEmpty())
        return false;
    return StrStrNoCase(value.GetString(), text) != nullptr;
}
