// HDBSearchConditionFactory: turns what users asked for into a tree of
// search conditions: the condition groups of a saved query or search draft,
// quick-search texts, and items that search a whole record. The factory
// owns every tree it hands out. One text is read once per kind (number,
// date, time, time span, date span) into a cache, so every field of the
// database is matched against the same reading of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVObject/db/search/DBConditionSet.h"
#include "QVObject/db/search/DBSearchCondition.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

class HDBField;
class HDBValueGetter;
class HObject;
class HStringList;
class HValue;

class HDBSearchConditionFactory {
public:
    HDBSearchConditionFactory() = default;
    HDBSearchConditionFactory(const HDBSearchConditionFactory&) = delete;
    HDBSearchConditionFactory& operator=(const HDBSearchConditionFactory&) = delete;
    // Frees every tree still held and gives back the getters it asked for.
    virtual ~HDBSearchConditionFactory();

    // With checkRights, fields the logged-in user may not read, and record
    // comments the user may not read, take no part. Each answers a tree the
    // factory keeps until Release, or null when there is nothing to test;
    // HServerException 501 for an unknown database, HToolsException 2 when
    // a tree cannot be made.

    // The groups "Conditions", "Conditions2" and "Conditions3" of source;
    // userID names the user "Login" items stand for (0: the logged-in user).
    HDBSearchCondition* CreateFromSearchDraft(uint32_t did, HObject* source, bool checkRights, uint32_t userID);
    // One item on the field, as a stored item with that operator name reads;
    // item (when given) holds the relative-date settings "DaySpanValue",
    // "DaySpanExpr" and "DayValue".
    HDBSearchCondition* CreateFromFieldItem(uint32_t did, HDBField* field, const HValue& text, const char* expr,
                                            HObject* item = nullptr);
    // Every text's quick search must match.
    HDBSearchCondition* CreateFromTexts(uint32_t did, const HStringList& texts, bool checkRights);
    // The quick search of one text: any field or record information holds it.
    HDBSearchCondition* CreateFromText(uint32_t did, const char* text, bool checkRights);
    // Frees a tree this factory handed out; any other pointer is ignored.
    void Release(HDBSearchCondition* condition);

private:
    // How the current text reads, filled as it is examined.
    struct TextCache {
        double number = -1.0;
        HDateTime dateTime = HDateTime::None();
        int hasSeconds = 0;
        int32_t timeSpan = 0;
        int32_t dateSpan = 0;
        bool numberRead = false;
        bool dateRead = false;
        bool timeRead = false;
        bool dateTimeRead = false;
        bool timeSpanRead = false;
        bool timeSpanTried = false;
        bool dateSpanRead = false;
        bool dateSpanTried = false;
    };
    // A field as a search sees it: the getters are made for field, the type
    // and the unit settings are those of typed (the looked-up field for a
    // lookup), and a calculation stands for the kind of its result.
    struct FieldKind {
        HDBField* field;
        HDBField* typed;
        int32_t type;
        bool lookup;
    };

    void Begin(uint32_t did, bool checkRights, uint32_t userID);
    HDBSearchCondition* Keep(HDBSearchCondition* tree);
    std::unique_ptr<HDBSearchConditionSet> CreateGroup(HObject* source, unsigned long group);
    HDBSearchCondition* CreateItemCondition(HObject* item, bool fuzzy);
    // item gives the day span and day number of relative dates.
    HDBSearchCondition* CreateFieldCondition(HDBField* field, HObject* item, const HValue& text, int32_t code,
                                             bool fuzzy, bool login);
    HDBSearchCondition* CreateRecordInfoCondition(int32_t info, HObject* item, const HValue& text, int32_t code,
                                                  bool fuzzy, bool login);
    HDBSearchCondition* CreateRecordCommentCondition(const HBasicString<>& text, int32_t code, bool fuzzy);
    HDBSearchCondition* CreateWholeRecordCondition(const HValue& text, int32_t code, bool fuzzy);
    HDBSearchCondition* CreateTextItemFieldCondition(HDBField* field, const HBasicString<>& text, int32_t code,
                                                     bool fuzzy);
    HDBSearchConditionSet* CreateQuickCondition(const char* text);
    HDBSearchCondition* CreateQuickFieldCondition(HDBField* field, const char* text);
    // The condition of the cached date, time or date-time reading on a value
    // of the kind (8, 9 or 10); null when the text read as none that fits.
    HDBSearchCondition* CreateCachedDateCondition(int32_t type, int32_t code, HDBField* field, int32_t info);
    // The same on the creation, modification and, when comments count,
    // latest comment times.
    void AddRecordTimeConditions(HDBSearchConditionSet& set, int32_t code);

    bool ResolveField(HDBField* field, FieldKind& kind);
    bool CommentsCount();
    // The time span and date span readings, each tried once per text.
    void ReadTimeSpan(const char* text);
    void ReadDateSpan(const char* text);
    HDBValueGetter* FieldGetter(HDBField* field);
    HDBValueGetter* InfoGetter(int32_t info);

    std::vector<std::unique_ptr<HDBSearchCondition>> m_trees;
    std::vector<HDBValueGetter*> m_getters;
    TextCache m_cache;
    HObject* m_inner = nullptr;
    bool m_checkRights = false;
    uint32_t m_userID = 0;
};
