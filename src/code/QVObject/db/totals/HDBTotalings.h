// Saved totals and graphs of a user database: the inner object's lists
// "Totalings" (HDBTotalings of HDBTotaling) and "Graphs" (HDBGraphs of
// HDBGraph), and the rules that decide which fields may group or be
// totaled. A totaling totals one value field by a kind ("Total", "Ave",
// "Max", "Min", "Count") grouped by up to three fields ("SubFIDs") and
// crossed by at most one ("HSubFIDs"); a graph charts up to ten totaled
// values over up to three group fields ("GroupFIDs"), or a pivot over a
// cross field ("CFID"). A group entry is a field id or one of the record
// properties "Creator", "Modifier", "CTime", "MTime". Level properties are
// the base name followed by the level ("DateFormat2", "DateFormatH1").
// Every change needs the database's design right (DBDesignRight.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

// What the totaling edit page sends.
struct HDBTotalingParameters {
    std::string name;
    std::string type;
    uint32_t fid = 0;
    // Levels 1 to 3; an empty group ends nothing, it is only skipped.
    HValue subFIDs[3];
    int32_t graphs[3] = {0, 0, 0};
    std::string dateFormats[3];
    int32_t crossTable = 0;
    HValue hSubFID;
    std::string hDateFormat;
    std::string sid;
    int32_t order = 0;
};

class HDBTotaling : public HTarget {
public:
    static constexpr const char* kClassName = "DBTotaling";
    static constexpr int32_t kMaxLevels = 3;
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }

    std::string GetName();
    std::string GetType();
    uint32_t GetFID();
    // "r" when empty.
    std::string GetSID();
    int32_t GetCrossTable();
    int32_t GetOrder();
    // Levels 1 to 3; outside them the empty value (0 for the graph flag).
    const HValue& GetSubFID(int32_t level);
    int32_t GetGraph(int32_t level);
    const HValue& GetDateFormat(int32_t level);
    const HValue& GetIsSeparateItems(int32_t level);
    // Level 1 only.
    const HValue& GetHSubFID(int32_t level);
    const HValue& GetDateFormatH(int32_t level);
    const HValue& GetIsSeparateItemsH(int32_t level);

    // With check, HServerException 10204 for a name that is not UTF-8.
    void SetName(const char* name, bool check);
    void SetType(const char* kind);
    // "Count" keeps no "FID"; any other kind's field must pass
    // CheckTotalingValueField.
    void SetFID(HObject* inner, uint32_t fid, const char* kind);
    // The group must pass CheckTotalingGroupField and, unless the kind is
    // "Count", differ from "FID" (HQVException 13843). A fourth group, or a
    // second cross field, is ignored.
    void AddSubFID(HObject* inner, const HValue& field, int32_t graph, const char* dateFormat);
    void SetHSubFID(HObject* inner, const HValue& field, const char* dateFormat);
    void ClearSubFIDs();
    void ClearHSubFIDs();
    void SetCrossTable(int32_t flag);
    void SetSIDAndOrder(const char* sid, int32_t order);
    // The settings of the page, in the page's order; a refused field leaves
    // what was set before it.
    void SetFromParameters(HObject* inner, const HDBTotalingParameters& parameters, bool check);
    // Every setting into the target through the setters above, so the copy
    // is checked against the current fields; the name only with copyName.
    void CopyTo(HObject* inner, HDBTotaling& target, bool copyName);

private:
    bool IsCount();
    void CheckGroup(HObject* inner, const HValue& field);
};

class HDBTotalings : public HContainerList {
public:
    static constexpr const char* kClassName = "DBTotalings";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    HDBTotaling* NewTotaling();
    HDBTotaling* GetTotaling(uint32_t id);
};

// What the graph edit page sends.
struct HDBGraphGroup {
    HValue fid;
    std::string dateFormat;
    HValue separate;
};
struct HDBGraphItem {
    std::string type;
    uint32_t fid = 0;
};
struct HDBGraphParameters {
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::string stackType;
    std::vector<HDBGraphGroup> groups;
    std::vector<HDBGraphItem> items;
    HValue cfid;
    std::string dateFormatCFID;
    std::string isSeparateItemsCFID;
    std::string sid;
    int32_t order = 0;
};

class HDBGraph : public HTarget {
public:
    static constexpr const char* kClassName = "DBGraph";
    static constexpr int32_t kMaxLevels = 3;
    static constexpr int32_t kMaxItems = 10;
    static constexpr int32_t kMaxNameLength = 100;
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }

    std::string GetName();
    std::string GetSID();
    int32_t GetOrder();
    // The canonical name; null when the stored text is none of them.
    const char* GetType();
    const char* GetStackType();
    const HValue& GetCFID();
    const HValue& GetDateFormatCFID();
    const HValue& GetIsSeparateItemsCFID();
    int32_t GetGroupFIDCount();
    // Levels counted from 0 (0 to 2); the empty value beyond.
    const HValue& GetGroupFID(int32_t index);
    const HValue& GetDateFormat(int32_t index);
    const HValue& GetIsSeparateItems(int32_t index);
    int32_t GetTotalingTypeCount();
    // Items 0 to 9: 0 or null beyond.
    uint32_t GetTotalingFID(int32_t index);
    const char* GetTotalingType(int32_t index);
    bool IsPivot();
    bool IsTable();

    // HServerException 10204 for none (or, with check, text that is not
    // UTF-8), 10201 past 100 UTF-16 units.
    void SetName(const char* name, bool check);
    // HServerException 10204 for none or a name that is no graph type.
    void SetType(const char* name);
    // Kept only for "bar", "column" and "area" with "", "normal" or "percent".
    void SetStackType(const char* type, const char* stackType);
    // The group must pass CheckGraphGroupField; a fourth is ignored. The
    // separate flag is kept only for a check-box list (or a lookup of one).
    void AddGroupFID(HObject* inner, const HValue& field, const char* dateFormat, const HValue& separate);
    // Unless "Count", the field must pass CheckGraphValueField; an eleventh
    // item is ignored.
    void AddTotaling(HObject* inner, uint32_t fid, const char* kind);
    // CheckGraphGroupField, its refusal given as HQVException 13993.
    void SetCFID(HObject* inner, const HValue& field);
    void ClearGroupFIDs();
    void ClearTotalings();
    void SetDateFormatCFID(const HValue& value);
    void SetIsSeparateItemsCFID(const HValue& value);
    void SetSIDAndOrder(const char* sid, int32_t order);
    // HServerException 10204 when the page sends no item or a pivot no
    // cross field; "pie" and "pivot" keep only the first item.
    void SetFromParameters(HObject* inner, const HDBGraphParameters& parameters, bool check);
    void CopyTo(HObject* inner, HDBGraph& target, bool copyName);
};

class HDBGraphs : public HContainerList {
public:
    static constexpr const char* kClassName = "DBGraphs";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    HDBGraph* NewGraph();
    HDBGraph* GetGraph(uint32_t id);
};

// The lists, made when missing (which needs the design right);
// HServerException 501 when the child there is of another kind.
HDBTotalings* GetOrCreateTotalings(HObject* inner);
HDBTotalings* GetOrCreateTotalingsByDID(uint32_t did);
HDBGraphs* GetOrCreateGraphs(HObject* inner);
HDBGraphs* GetGraphsByDID(uint32_t did);
// Only a list of its class; null otherwise.
HDBTotalings* FindTotalings(HObject* inner);
HDBTotalings* FindTotalingsByDID(uint32_t did);
HDBGraphs* FindGraphs(HObject* inner);
HDBGraphs* FindGraphsByDID(uint32_t did);

// A record property name ("Creator", "Modifier", "CTime", "MTime", ASCII
// case ignored) rather than a field.
bool IsTotalingPropertyItem(const HValue& item);
// A group entry as it is stored: a decimal text becomes the field id.
HValue TotalingItemOf(const HValue& given);
// Group fields: a property name or a field that does not exist passes.
// Totalings refuse Text, File, Numbering and CheckBoxList (HQVException
// 13847), graphs Text, File and Numbering (13992). A lookup field is judged
// by its related field (HServerException 501 when it has none).
void CheckTotalingGroupField(HObject* inner, const HValue& field);
void CheckGraphGroupField(HObject* inner, const HValue& field);
// Value fields must exist (HQVException 13846) and total to a number or a
// span: Number, Calc, TimeSpan, CountButton, a TimeCalc giving a time span,
// a CurTimeCalc giving a time or date span, or a lookup of one; any other
// is 13847 for totalings, 13991 for graphs.
void CheckTotalingValueField(HObject* inner, uint32_t fid);
void CheckGraphValueField(HObject* inner, uint32_t fid);
