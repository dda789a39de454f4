// Views of a user database: HDBViews, the inner object's ordered list
// "Views", and HDBView, one stored way of listing the records. A view names
// its columns in "FIDs" (field ids) and "RIs" (record-information names),
// keeps one cell format per field in the "DWordMap" "Formats" and one per
// record-information column in a child "Format" + name, colours rows by
// "RowConditionFormats", and says who may use it in "Access". A calendar
// view (type 2) places records by "DateFID", a category view (type 3)
// groups them by "CategoryFID"; the setters of those keep the placing field
// out of the column lists. This header is the one way to a view for the
// rest of the application.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBConditionFormats;
class HDBField;
class HDBRowConditionFormats;
class HMap;
class HValue;
class HVector;

class HDBView : public HTarget {
public:
    static constexpr const char* kClassName = "DBView";
    enum Type : int32_t { kFormViewType = 1, kCalendar = 2, kCategory = 3 };
    // The record-information columns with a format child of their own.
    enum InfoKind : uint32_t { kRNumber = 1, kCTime, kCreator, kMTime, kModifier };

    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
    // "EnableAccess": 1 when the view is not denied (never an error, a
    // missing piece counts as denied), else 0. "UseFVID": GetFVID when
    // nonzero, else the null value; its errors pass on. Other names are the
    // stored properties.
    const HValue* GetProperty(const char* name) override;

    virtual const HValue* GetDateFID();
    virtual int32_t GetDateUnit();
    virtual uint32_t GetTitleFID();
    virtual uint32_t GetTitleFID2();
    // The form view that lays out the records; 0 for all fields. HQVException
    // 13852 when that layout is denied to the user, HServerException 501
    // when the form view or the list is missing.
    virtual uint32_t GetFVID();
    virtual const char* GetDefaultCalendar();
    virtual const char* GetStartMonth();
    // HDate::None() when none is stored.
    virtual HDate GetStartPos();
    virtual const HValue* GetCategoryFID();

    // A record-information date: the name leaves "RIs".
    virtual void SetDateInfo(const char* name);
    // The field leaves "FIDs"; a title field equal to it becomes 0.
    virtual void SetDateFID(uint32_t fid);
    virtual void SetDateUnit(int32_t unit);
    virtual void SetTitleFID(uint32_t fid);
    virtual void SetTitleFID2(uint32_t fid);
    virtual void SetDefaultCalendar(const char* text);
    // Removes "StartPos".
    virtual void SetStartMonth(const char* text);
    // Stores day 1 of the month.
    virtual void SetStartPos(int year, int month);
    // The field leaves "FIDs".
    virtual void SetCategoryFID(uint32_t fid);

    // 1 when the logged-in user may not use the view. With strict a missing
    // form view, date field or category field raises its error (501, 13755,
    // 13756) instead of answering 1.
    virtual int IsDenied(bool strict);
    // CopyProperties, then the target named as this view made unique in the
    // container (" - 1", " - 2" ...).
    virtual void CopyTo(HDBView& target, HObject* container);
    // Every setting, column, cell format, row format and access setting into
    // the target, through the setters where the view type has rules.
    virtual void CopyProperties(HDBView& target);

    HTarget* FindFieldFormat(HDBField* field);
    HTarget* FindFieldFormatByID(uint32_t fid);
    // The field's entry, made (with "Formats") when missing.
    HTarget* GetFieldFormat(HDBField* field);
    HTarget* GetFieldFormatByID(uint32_t fid);
    // Null for a kind outside 1 to 5 or a missing child; the creating form
    // throws HServerException 502 for another kind.
    HTarget* GetInfoFormat(uint32_t kind);
    HTarget* GetOrCreateInfoFormat(uint32_t kind);
    // The "Conditions" of the entry, never made.
    HDBConditionFormats* GetFieldFormatConditions(HDBField* field);
    HDBConditionFormats* GetInfoFormatConditions(uint32_t kind);
    // The child "RowConditionFormats" when it is that list, else null.
    HDBRowConditionFormats* GetRowConditionFormats();

private:
    HObject* Inner();
    int DeniedByFormView(bool strict);
    int DeniedByDateField(bool strict);
    int DeniedByCategoryField(bool strict);
    void CopyCalendarTo(HDBView& target);
};

class HDBViews : public HContainerList {
public:
    static constexpr const char* kClassName = "DBViews";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    // The member of that id when it is a view, else null.
    HDBView* GetView(uint32_t id);
    // A new view appended to the list.
    HDBView* NewView();
};

// The inner's "Views" when it is the view list, else null; the ByDID form
// opens the database (HServerException 501 for an unknown one).
HDBViews* FindViews(HObject* inner);
HDBViews* FindViewsByDID(uint32_t did);
// The list, made when missing (HServerException 502 for another class).
HDBViews* GetOrCreateViews(HObject* inner);
// The view of that id in the database, or null.
HDBView* FindViewByDID(uint32_t did, uint32_t viewID);

// The view exists and is not denied to the logged-in user. A missing list
// or view is false, or HServerException 501 with strict; strict also
// passes on the errors of the denial test.
bool IsViewAllowed(uint32_t did, uint32_t viewID, bool strict);

// Whether the field's type can group a category view.
bool IsCategoryFieldType(HDBField* field);
bool IsCategoryFieldTypeID(int32_t type);

// The view's item list "RIs", made as "Items" when missing ("FIDs" is
// GetFIDList of the form views).
HVector* GetRIList(HObject* view);
