// Form views of a user database: HDBFormViews, the inner object's ordered
// list "FormViews", and HDBFormView, one saved layout of the record form.
// A form view lists the shown fields in "FIDs" (a divider stands there by
// its own object id), the fields sharing the row of the one before in
// "ApposeFIDs", one format entry per field in the "DWordMap" "Formats"
// (keyed by field id) and one per record-information item in the children
// "FormatRNumber" ... "FormatModifier", and who may use it in "Access".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBConditionFormats;
class HDBField;
class HMap;
class HVector;

// The answers of the form-view edit page for one cell pair, in the page's
// order. An absent text removes the property it sets.
struct HDBFormatParameters {
    using Text = std::optional<std::string>;
    Text nameAlign, nameVAlign;
    bool nameNoWrap = false;
    int32_t nameSize = 0;
    Text nameColor, nameBgColor;
    Text bgColor, align, vAlign;
    bool noWrap = false;
    int32_t size = 0;
    Text color;
    bool bold = false, italic = false, underline = false;
    bool hasImage = false;
    bool thumbnail = false;
    int32_t width = 0, height = 0;
    bool hasDateTimeType = false;
    Text dateTimeType;
    Text commentVAlign;
    int32_t commentSize = 0;
    Text commentColor;
};

class HDBDividers : public HContainerList {
public:
    static constexpr const char* kClassName = "DBDividers";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
};

class HDBFormView : public HTarget {
public:
    static constexpr const char* kClassName = "DBFormView";
    // The record-information items, in the order of their format children.
    enum InfoKind : uint32_t { kRNumber = 1, kCTime, kCreator, kMTime, kModifier };

    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }

    bool HasField(HDBField* field);

    HDBDividers* GetDividers();
    HTarget* NewDivider(HDBDividers* dividers);
    // Type 0 changes nothing but the type; a null html removes "MemoHtml".
    static void SetDivider(HObject* divider, int32_t type, const char* memo, const char* memoHtml);

    HMap* GetFormats();
    HTarget* FindFieldFormat(HDBField* field);
    HTarget* GetOrCreateFieldFormat(HDBField* field);
    void RemoveFieldFormat(HDBField* field);
    HTarget* FindFieldFormatByID(uint32_t fid);
    HTarget* GetOrCreateFieldFormatByID(uint32_t fid);
    void RemoveFieldFormatByID(uint32_t fid);

    // Null for a kind outside 1 to 5 or a missing entry; the creating form
    // throws HServerException 502 for another kind; removing one does
    // nothing.
    HTarget* GetInfoFormat(uint32_t kind);
    HTarget* GetOrCreateInfoFormat(uint32_t kind);
    void RemoveInfoFormat(uint32_t kind);

    static HTarget* GetFieldNameFormat(HObject* entry);
    static HTarget* GetCommentFormat(HObject* entry);

    // The entry's "Conditions", never made; the creating forms make the
    // entry and the list.
    HDBConditionFormats* GetFieldFormatConditions(HDBField* field);
    HDBConditionFormats* GetInfoFormatConditions(uint32_t kind);
    HDBConditionFormats* GetOrCreateFieldFormatConditions(HDBField* field);
    HDBConditionFormats* GetOrCreateInfoFormatConditions(uint32_t kind);

    static void SetFormat(HObject* entry, const HDBFormatParameters& parameters);
    void SetFieldFormat(HDBField* field, const HDBFormatParameters& parameters);
    void SetInfoFormat(uint32_t kind, const HDBFormatParameters& parameters);

    // From the normal layout to another one the value is stored; between
    // two row layouts the first stays. Whenever a row layout results, every
    // field's name cell is set not to wrap.
    void SetLayout(int32_t value);
    // HServerException 10204 for a name that is not UTF-8, HQVException
    // 13850 when another member of the list has it.
    void SetName(const char* name, HObject* list);
    // Everything into the target: names and flags, layout, field lists,
    // dividers (under new ids, which "FIDs" then names), access and formats.
    void CopyTo(HDBFormView& target);
    // CopyTo, then the target named as this one made unique in the list.
    void CopyWithUniqueName(HDBFormView& target, HObject* list);

    // Nonzero when the form view's "Access" denies the logged-in user any of
    // the four rights; 0 without a setting.
    virtual int IsDenied();

private:
    HObject* Inner();
    void CopyFormatsTo(HDBFormView& target);
    void CopyInfoFormatTo(HDBFormView& target, uint32_t kind);
    void CopyFieldFormatTo(HDBFormView& target, uint32_t fid);
};

class HDBFormViews : public HContainerList {
public:
    static constexpr const char* kClassName = "DBFormViews";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    // The member of that id when it is a form view, else null.
    HDBFormView* GetFormView(uint32_t id);
    HDBFormView* NewFormView();
};

HDBFormViews* GetOrCreateFormViews(HObject* inner);
HDBFormViews* GetOrCreateFormViewsByDID(uint32_t did);
HDBFormViews* FindFormViews(HObject* inner);
HDBFormViews* FindFormViewsByDID(uint32_t did);

// The item lists "FIDs" and "ApposeFIDs" of a form view or view, made as
// "Items" when missing.
HVector* GetFIDList(HObject* object);
HVector* GetApposeFIDList(HObject* object);

// Every entry field of CopyFormatEntry, read from the source and written to
// the target (absent ones removed), with their name and comment cells.
void CopyFormatEntry(HObject* target, HObject* source);

// The database has the form view and it does not deny the logged-in user;
// a missing list or form view is false, or HServerException 501 with
// mustExist.
bool IsFormViewAllowed(uint32_t did, uint32_t formViewID, bool mustExist);

// Lets the record editor read which fields a form view shows.
void BindFormViewHooks();
