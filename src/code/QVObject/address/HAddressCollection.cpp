// The address index's page view (see HAddressCollection.h): the index tabs,
// the plain and the search page walks, and which cards a viewer is shown.
// Every walk tests the card of each entry, so the cards on a page are loaded
// and their leaves stay while the walks let the others go.
#include "QVObject/address/HAddressCollection.h"

#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/RequestArguments.h"
#include "objects/model/HTarget.h"
#include "objects/model/SharedValues.h"
#include "script/HScriptHost.h"

namespace {

// Builds a page of index entries by walking the map's cursor, then walks back to find where the
// previous page starts. Setters only store the request's options; Load does the work on demand and
// hands over to LoadSearch when there is search text or a query. Both go forward from card
// m_first, or backward from the end when it is -1, and pass entries to a test that answers stop,
// skip or take. The tests load the entry's card, and a refused card is released again if the test
// loaded it. The walks share one cursor, so they run one after another.
std::string Utf8(uint32_t codePoint)
{
    std::string text;
    // Three-byte form, right only for code points from 0x800 to 0xFFFF: 0xFF71 gives EF BD B1.
    text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    return text;
}

std::string KeyText(HAddressItem* item)
{
    return std::string(item->GetKey().GetText(), static_cast<size_t>(item->GetKey().GetLength()));
}

// A card without a book, or a book without an "Access" object, denies nothing; the "Readable" test
// is left to the callers.
bool DeniesReading(HObject* book)
{
    HObject* access = book ? book->GetObject("Access") : nullptr;
    return access && access->GetProperty("DenyRead")->GetInt() != 0;
}

HObject* BookOf(HObject* card)
{
    auto* target = InterfaceOf<HTarget>(card);
    return target ? target->GetRelation("Book") : nullptr;
}

}  // namespace

const HValue* HAddressCollection::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Prev"))
        return HBTreeCollection::GetProperty("PID");
    if (IsPropertyName(name, "Next"))
        return HBTreeCollection::GetProperty("NID");
    if (IsPropertyName(name, "Pos")) {
        // The count rises during the search walk, so the page must be built before it is read.
        Load();
        return GetSharedIntegerValue(m_pos);
    }
    if (IsPropertyName(name, "Initialized"))
        return m_initialized ? &GetTrueValue() : &HValue::GetNullValue();
    return HBTreeCollection::GetProperty(name);
}

int HAddressCollection::SetProperty(const char* name, const HValue& value)
{
    struct Flag {
        const char* name;
        bool HAddressCollection::*flag;
    };
    static constexpr Flag kFlags[] = {
        {"Company", &HAddressCollection::m_company},
        {"Mail", &HAddressCollection::m_mail},
        {"SearchAll", &HAddressCollection::m_searchAll},
    };
    for (const Flag& flag : kFlags) {
        if (IsPropertyName(name, flag.name)) {
            this->*flag.flag = value.GetInt() != 0;
            return 1;
        }
    }
    struct Number {
        const char* name;
        int32_t HAddressCollection::*number;
    };
    static constexpr Number kNumbers[] = {
        {"First", &HAddressCollection::m_first},
        {"SearchNum", &HAddressCollection::m_searchNum},
        {"Pos", &HAddressCollection::m_pos},
        {"SearchAND", &HAddressCollection::m_searchAnd},
    };
    for (const Number& number : kNumbers) {
        if (IsPropertyName(name, number.name)) {
            // "Pos" is a starting value: the search counts on from it and compares the sum with
            // "SearchNum".
            this->*number.number = value.GetInt();
            return 1;
        }
    }
    if (IsPropertyName(name, "Rows") || IsPropertyName(name, "Head") || IsPropertyName(name, "HID")) {
        // LoadSearch returns at once while this flag is set, so a new page size or start must
        // clear it to get a new walk.
        m_initialized = false;
        return HBTreeCollection::SetProperty(name, value);
    }
    if (IsPropertyName(name, "SearchText"))
        return HBTreeCollection::SetProperty(name, value);
    return 0;
}

int HAddressCollection::SetObject(const char* name, HObject* object)
{
    if (!IsPropertyName(name, "SearchExpr"))
        return 0;
    // A search by conditions alone still needs something to search in.
    GetSearchItems().Add(HValue().SetString(" "));
    TakeConditions(object);
    return HBTreeCollection::SetObject(name, object);
}

int HAddressCollection::RemoveObject(const char* name)
{
    if (!IsPropertyName(name, "SearchExpr"))
        return 0;
    // The conditions may stay in their list, since LoadSearch looks at their count only while a
    // query is set.
    m_query = nullptr;
    return HBTreeCollection::RemoveObject(name);
}

bool HAddressCollection::IsCardReadable(HObject* card)
{
    return !DeniesReading(BookOf(card)) && !card->GetProperty("Readable")->IsEmpty();
}

// "BID" chooses among the books. Absent, it admits cards without a book, and cards in books only
// during a search; 0 admits only cards without a book; a positive id only that book, so 7 refuses
// a card of book 3; -1 admits every book, and anything lower none. The read and mail tests apply
// in each case.
bool HAddressCollection::AcceptCard(HObject* card)
{
    HObject* book = BookOf(card);
    if (DeniesReading(book))
        return false;
    const HValue& bookArgument = ArgumentValue(GetScriptHost().GetRequestParameters(), "BID");
    if (bookArgument.IsEmpty()) {
        if (book && !IsSearchingNow())
            return false;
    } else {
        const int32_t bookID = bookArgument.GetInt();
        if (bookID == 0 && book)
            return false;
        if (bookID > 0 && (!book || book->GetID() != static_cast<uint32_t>(bookID)))
            return false;
        if (bookID < -1)
            return false;
    }
    // A book of its own does not make a private card of another user readable.
    if (card->GetProperty("Readable")->IsEmpty())
        return false;
    return !m_mail || !card->GetProperty("Mail")->IsEmpty();
}

HPersist* HAddressCollection::LoadEntryCard(HAddressItem* item, bool& loadedNow)
{
    return item->GetObject(GetMap()->GetStore(), loadedNow);
}

void HAddressCollection::ReleaseEntryCard(HAddressItem* item, HPersist* card, bool loadedNow)
{
    // Only a card this test loaded is unloaded, as others may be using one that was there before.
    // The entry drops its pointer only after Unload succeeds; otherwise it still refers to a live
    // card.
    if (loadedNow && GetMap()->CanDeactivate() && card->Unload())
        item->SetObject(nullptr);
}

bool HAddressCollection::AcceptEntry(HAddressItem* item)
{
    bool loadedNow = false;
    HPersist* card = LoadEntryCard(item, loadedNow);
    if (!card)
        return false;
    // The exact-key listing applies the read test only: the lookups by key
    // find a card in any book the viewer may read.
    const bool accepted = GetRows() < 0 ? IsCardReadable(card) : AcceptCard(card);
    // An accepted card stays loaded, because its entry is about to go on the page or be named by
    // the navigation.
    if (!accepted)
        ReleaseEntryCard(item, card, loadedNow);
    return accepted;
}

bool HAddressCollection::EntryHits(HAddressItem* item, bool countExamined)
{
    bool loadedNow = false;
    HPersist* card = LoadEntryCard(item, loadedNow);
    if (!card)
        return false;
    bool hit = AcceptCard(card);
    if (hit) {
        // The count covers accepted cards, whether or not they match the search, so it measures
        // work done and not hits. Refused cards don't count.
        if (countExamined)
            ++m_pos;
        hit = MatchesSearch(card);
    }
    if (!hit)
        ReleaseEntryCard(item, card, loadedNow);
    return hit;
}

// Gives a half-open range: the start belongs to the tab, the end is the first key past it. Tab 0
// is unbounded. Tab 13 runs from 0xFF73 up to, but not including, 0xFF74. A number without a tab,
// such as 47, comes back bounded with an empty end, which Load takes as an empty listing.
HAddressCollection::Range HAddressCollection::TabRange(const HValue& head)
{
    struct Tab {
        int32_t head;
        uint32_t start;
        uint32_t end;
    };
    // The syllabary rows in half-width katakana, then single kana.
    static constexpr Tab kRows[] = {
        {1, 0xFF71, 0xFF76}, {2, 0xFF76, 0xFF7B}, {3, 0xFF7B, 0xFF80}, {4, 0xFF80, 0xFF85}, {5, 0xFF85, 0xFF8A},
        {6, 0xFF8A, 0xFF8F}, {7, 0xFF8F, 0xFF94}, {8, 0xFF94, 0xFF97}, {9, 0xFF97, 0xFF9C}, {10, 0xFF9C, 0xFF9E},
        {48, 0xFF95, 0xFF96}, {50, 0xFF96, 0xFF97},
    };
    const int32_t tab = head.GetInt();
    Range range;
    if (tab == 0)
        return range;
    range.bounded = true;
    uint32_t start = 0;
    if (tab >= 11 && tab <= 46)
        start = 0xFF71 + static_cast<uint32_t>(tab - 11);
    else if (tab >= 51 && tab <= 55)
        start = 0xFF97 + static_cast<uint32_t>(tab - 51);
    if (start != 0) {
        range.start = Utf8(start);
        range.end = Utf8(start + 1);
        return range;
    }
    for (const Tab& row : kRows) {
        if (row.head == tab) {
            range.start = Utf8(row.start);
            range.end = Utf8(row.end);
            return range;
        }
    }
    if (tab == 56) {
        range.start = "A";
        // "{" directly follows "z" in ASCII, so it serves as the bound past the letters.
        range.end = "{";
    }
    return range;
}

bool HAddressCollection::Below(HAddressItem* item, const std::string& bound)
{
    // The bounds must be compared in the index's own key order; a plain byte comparison could stop
    // a walk in the wrong place.
    return CompareAddressKeys(KeyText(item), bound) < 0;
}

bool HAddressCollection::FirstKey(HValue& key)
{
    if (m_first == 0)
        return false;
    const uint32_t id = static_cast<uint32_t>(m_first);
    HObject* card = m_company ? static_cast<HObject*>(FindAddressCompanyCard(id))
                              : static_cast<HObject*>(FindAddressPersonCard(id));
    // Without the card StartAtFirst falls back to the beginning of the range. A card with no key
    // still counts as found, with an empty key.
    if (!card)
        return false;
    const char* text = card->GetProperty("Key")->GetString();
    key.SetString(text ? text : "");
    return true;
}

void HAddressCollection::SeekEntry(const HValue& key, uint32_t id)
{
    // An empty key is a card's key here, not the start of the index.
    GetMap()->SetEmptyKeyStarts(0);
    GetMap()->Seek(key, id);
}

void HAddressCollection::Load()
{
    if (IsSearchingNow()) {
        LoadSearch();
        return;
    }
    Map* map = GetMap();
    // A page already built is kept, and "Rows" 0 asks for no page.
    if (GetPageItems().GetCount() > 0 || GetRows() == 0 || !map || !map->LoadRoot())
        return;
    HBTreeFlagsScope<HAddressItem> flags(map);
    map->SetReverse(0);
    // ReleaseEntryCard unloads refused cards only while this is set.
    map->SetCanDeactivate(1);
    ClearNavigation();
    if (GetRows() < 0) {
        LoadExactKey();
        return;
    }
    const Range range = TabRange(GetHeadKey());
    // A tab that names no kana holds nothing.
    if (range.bounded && range.end.empty())
        return;
    if (m_first == -1)
        LoadLastPage(range);
    else
        LoadForward(range);
}

void HAddressCollection::LoadExactKey()
{
    if (GetHeadKey().IsEmpty())
        return;
    Map* map = GetMap();
    // Normalizing works on a copy, so the head key the caller set stays as it was.
    HValue key(GetHeadKey());
    map->NormalizeKey(key);
    map->Seek(key, 0);
    while (map->HasNext()) {
        HAddressItem* item = Take(true);
        // Equal keys stand together in the index, so the first different key ends the listing;
        // there is no page limit here.
        if (map->CompareKey(item, key) != 0)
            break;
        if (AcceptEntry(item))
            GetPageItems().AddTail(item);
    }
}

// The bounds come first, so an entry outside the tab never loads its card. Past the end a forward
// walk stops, but a backward one skips, since its seek may land on or beyond the end bound before
// it enters the range.
HAddressCollection::Verdict HAddressCollection::InRange(HAddressItem* item, const Range& range, bool backward)
{
    if (range.bounded && backward && Below(item, range.start))
        return kStop;
    if (range.bounded && !Below(item, range.end))
        return backward ? kSkip : kStop;
    return AcceptEntry(item) ? kTake : kSkip;
}

// From the end of the index or of the end bound backward: the page, then
// as many entries again for "Prev".
void HAddressCollection::FillLastPage(const HValue& end, const Test& test)
{
    Map* map = GetMap();
    // Reverse is on for the Seek alone. With an empty end, the empty key must stand for the edge
    // of the index and not for a card's key.
    map->SetReverse(1);
    map->SetEmptyKeyStarts(end.IsEmpty());
    map->Seek(end, 0);
    map->SetReverse(0);
    int32_t further = 0;
    while (map->HasPrev() && further < GetRows()) {
        HAddressItem* item = Take(false);
        const Verdict verdict = test(item);
        if (verdict == kStop)
            break;
        if (verdict == kSkip)
            continue;
        // Walking backward, each entry goes in front, which keeps the page in index order. With 50
        // accepted entries and "Rows" 20, entries 31 to 50 fill the page and "Prev" ends on entry
        // 11.
        if (GetPageItems().GetCount() < GetRows())
            GetPageItems().AddHead(item);
        else
            ++further;
        SetPrevious(item);
    }
}

// "Prev": the start of the Rows entries before the entry (key, First).
void HAddressCollection::FindPrevious(const HValue& key, const Test& test)
{
    Map* map = GetMap();
    SeekEntry(key, static_cast<uint32_t>(m_first));
    bool atFirst = true;
    int32_t counted = 0;
    while (map->HasPrev() && counted < GetRows()) {
        HAddressItem* item = Take(false);
        // The cursor gives the entry of First itself before the ones ahead of it, and that one
        // belongs to the current page.
        if (atFirst) {
            atFirst = false;
            continue;
        }
        const Verdict verdict = test(item);
        if (verdict == kStop)
            break;
        if (verdict == kSkip)
            continue;
        // Each step overwrites the last, so "Prev" ends on the farthest entry reached: with "Rows"
        // 10 and First the 25th accepted entry, the 15th; with First the 4th, the 1st.
        SetPrevious(item);
        ++counted;
    }
}

void HAddressCollection::LoadLastPage(const Range& range)
{
    const HValue end = range.bounded ? HValue().SetString(range.end.c_str()) : HValue();
    FillLastPage(end, [&](HAddressItem* item) { return InRange(item, range, true); });
}

bool HAddressCollection::StartAtFirst(HValue& key, const HValue& start)
{
    const bool hasKey = FirstKey(key);
    if (hasKey) {
        SeekEntry(key, static_cast<uint32_t>(m_first));
    } else {
        GetMap()->SetEmptyKeyStarts(start.IsEmpty());
        GetMap()->Seek(start, 0);
    }
    return hasKey;
}

void HAddressCollection::LoadForward(const Range& range)
{
    Map* map = GetMap();
    HValue key;
    const bool hasKey = StartAtFirst(key, range.bounded ? HValue().SetString(range.start.c_str()) : HValue());
    while (map->HasNext()) {
        HAddressItem* item = Take(true);
        const Verdict verdict = InRange(item, range, false);
        if (verdict == kStop)
            break;
        if (verdict == kSkip)
            continue;
        if (GetPageItems().GetCount() < GetRows()) {
            GetPageItems().AddTail(item);
            continue;
        }
        // One accepted entry beyond the full page is enough to know "Next"; the walk needs no
        // more.
        SetNext(item);
        break;
    }
    // This moves the shared cursor, so it must wait until the forward walk is done. A page that
    // began at the start of the range needs no "Prev".
    if (hasKey)
        FindPrevious(key, [&](HAddressItem* item) { return InRange(item, range, true); });
}

void HAddressCollection::LoadSearch()
{
    if (m_initialized)
        return;
    // Set before any walk, so that a search without hits isn't run again on each property read and
    // m_pos isn't counted twice.
    m_initialized = true;
    if (GetPageItems().GetCount() > 0 || GetRows() < 0 || !HasSearchFields())
        return;
    ParseSearchText();
    // A query is judged by its conditions alone here: without any it finds nothing, even if there
    // is search text.
    if (m_query ? m_conditions.GetCount() == 0 : GetSearchText().IsEmpty())
        return;
    Map* map = GetMap();
    if (!map || !map->LoadRoot())
        return;
    HBTreeFlagsScope<HAddressItem> flags(map);
    map->SetReverse(0);
    map->SetCanDeactivate(1);
    ClearNavigation();
    const Test hits = [this](HAddressItem* item) { return EntryHits(item, false) ? kTake : kSkip; };
    if (m_first == -1) {
        FillLastPage(HValue(), hits);
        return;
    }
    HValue key;
    const bool hasKey = StartAtFirst(key, HValue());
    while (map->HasNext()) {
        // Checked before an entry is taken, so the walk ends once the count reaches "SearchNum",
        // with the hits found so far and no "Next"; 0 sets no limit.
        if (m_searchNum != 0 && m_pos >= m_searchNum)
            break;
        HAddressItem* item = Take(true);
        if (!EntryHits(item, true))
            continue;
        // "Rows" 0 puts every hit on one page here, unlike the listing without a search.
        if (GetRows() > 0 && GetPageItems().GetCount() >= GetRows()) {
            SetNext(item);
            break;
        }
        GetPageItems().AddTail(item);
    }
    if (hasKey)
        FindPrevious(key, hits);
}
