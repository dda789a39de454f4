// Search drafts: the search a user puts together in a record list, in the
// same three groups of condition items as a saved query, kept between
// requests in a text file under the user's draft key. The condition factory
// reads a draft through the generic object operations, as it reads a query:
// "Conditions", "Conditions2", "Conditions3", "OR", "OR2", "OR3", "Fuzzy1" ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HItems.h"
#include "objects/model/HIterator.h"

class HDate;
class HDateTime;
class HDBSearchConditionParameter;

class HDBSearchDraftCondition : public HObject {
public:
    // "FID", "Text", "Expr", "DaySpanValue", "DaySpanExpr", "DayValue" in
    // any ASCII case; any other name the null value.
    const HValue* GetProperty(const char* name) override;

    // The value the text form spells (HValue::Parse); null or empty clears.
    void SetFID(const char* text) { SetParsed(m_fid, text); }
    void SetText(const char* text) { SetParsed(m_text, text); }
    // The text itself; null or empty clears.
    void SetExpr(const char* text) { SetPlain(m_expr, text); }
    void SetDaySpanExpr(const char* text) { SetPlain(m_daySpanExpr, text); }
    // 0 clears.
    void SetDaySpanValue(int32_t days) { SetNumber(m_daySpanValue, days); }
    void SetDayValue(uint32_t day) { SetNumber(m_dayValue, static_cast<int32_t>(day)); }

    const HValue& GetFID() const { return m_fid; }
    const HValue& GetText() const { return m_text; }
    const HValue& GetExpr() const { return m_expr; }
    const HValue& GetDaySpanValue() const { return m_daySpanValue; }
    const HValue& GetDaySpanExpr() const { return m_daySpanExpr; }
    const HValue& GetDayValue() const { return m_dayValue; }

private:
    static void SetParsed(HValue& value, const char* text);
    static void SetPlain(HValue& value, const char* text);
    static void SetNumber(HValue& value, int32_t number);

    HValue m_fid;
    HValue m_text;
    HValue m_expr;
    HValue m_daySpanValue;
    HValue m_daySpanExpr;
    HValue m_dayValue;
};

// One group of a draft: its own collection view and iterator over the items
// it owns, in the order they were added.
class HDBSearchDraftConditions : public HObject, public HCollection, public HIterator {
public:
    // Kind 5 answers the collection view; every other kind null.
    void* GetInterface(int kind) override;

    int32_t GetCount() override { return m_items.GetCount(); }
    // Places the read position on the first item.
    HIterator* GetIterator() override;
    int HasNext() override { return m_position != nullptr; }
    // The item under the read position, which then moves on; past the last
    // item HInvalidArgumentException.
    HObject* GetNext() override;

    HDBSearchDraftCondition* AddNew() { return m_items.AddNew(); }
    void DeleteAll();
    const HItems<HDBSearchDraftCondition>& GetItems() const { return m_items; }

private:
    HItems<HDBSearchDraftCondition> m_items;
    HItems<HDBSearchDraftCondition>::Position m_position = nullptr;
};

class HDBSearchDraft : public HObject {
public:
    static constexpr int32_t kGroups = 3;
    // A draft file larger than this is not read.
    static constexpr size_t kFileLimit = 1 << 20;

    // "OR", "OR2", "OR3" and "Fuzzy1" to "Fuzzy3" answer the group's flag as
    // a boolean; names in any ASCII case, others the null value.
    const HValue* GetProperty(const char* name) override;
    // "Conditions", "Conditions2", "Conditions3": the group; others null.
    HObject* GetObject(const char* name) override;

    // A new empty item at the end of group 1 to 3; null for another number.
    HDBSearchDraftCondition* NewCondition(int32_t group);
    // Group numbers outside 1 to 3 are ignored.
    void SetOR(int32_t group, int32_t value);
    void SetFuzzy(int32_t group, int32_t value);
    // An item with FID and Text from the values' text forms, the operator,
    // a day span of 1 and no day.
    void AddCondition(int32_t group, const HValue& fid, const HValue& text, const char* expr);
    // "AE" from and "BE" to; nothing unless both dates are valid.
    void AddDateRange(int32_t group, const HValue& fid, const HDate& from, const HDate& to);
    // "EQ" the date and time with seconds; nothing unless both are valid.
    void AddDateTimeEqual(int32_t group, const HValue& fid, const HDateTime& dateTime);
    // The highest group holding items; 0 when none does.
    int32_t GetLastUsedGroup();
    // All flags 0, all groups empty.
    void Clear();

    // From the search form: at most three groups, each group that has
    // conditions with its flags; the login flag plays no part.
    void LoadFromParameter(HDBSearchConditionParameter& parameter);
    // From a saved query's stored groups. A group whose list is missing ends
    // the reading; an item with "Login" set searches the logged-in user's
    // name.
    void LoadFromQuery(HObject* query);
    // Group 1 with one "CO" item over the whole record per word, so that
    // the words are ANDed; a text of no words is the only word.
    void LoadFromSearchText(const char* text);
    // The acting user's draft file under the key; a key that is not theirs,
    // a missing, unreadable or too large file leaves the draft empty.
    void Load(const char* keyText);
    // Load; false when no file was read, for a caller to whom an empty
    // draft would mean every record.
    bool LoadRead(const char* keyText);
    // Replaces the key's draft file. Nothing is written for an empty or
    // invalid key; HServerException 101 for another user's key or a draft
    // folder that cannot be made, HFileException when the write fails.
    void Save(const char* keyText);

    // The draft file's text: the groups holding items, a "\t" line between
    // two of them, each its OR and fuzzy lines and then per item an empty
    // line and six value lines. Backslash, CR, LF and tab inside a value are
    // written as "\\", "\r", "\n" and "\t", so every text survives.
    std::string Write();
    // Refills the draft from a draft file's text. A cut text yields the
    // items read so far; blocks after the third are ignored.
    void Read(std::string_view text);

private:
    HDBSearchDraftConditions* Group(int32_t group);

    int32_t m_or[kGroups] = {};
    int32_t m_fuzzy[kGroups] = {};
    HDBSearchDraftConditions m_groups[kGroups];
};
