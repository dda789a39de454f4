// The style rules of the record list pages of a view, from the view's cell
// formats: HDBRecordListCSSViewer for the screen list (value cells by class,
// column headings and footers by id, condition and row-condition rules),
// HDBCategoryFieldCSSViewer for the grouping column of a category view, and
// their print forms, which write sizes in points and the stored colours
// only when asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "QVObject/db/styles/HDBCSSViewer.h"

class HDBConditionFormat;
class HDBConditionFormats;
class HDBField;
class HDBRowConditionFormat;
class HDBView;

class HDBRecordListCSSViewer : public HDBCSSViewer {
public:
    // view null: no view, every column gets the defaults.
    explicit HDBRecordListCSSViewer(HDBView* view, HDBCSSBrowser browser = {}) : HDBCSSViewer(browser), m_view(view)
    {
    }
    virtual ~HDBRecordListCSSViewer() = default;

    // The alignments of Number and Calc values, "right" until set.
    void SetAlignments(const char* number, const char* calc);

    virtual void WriteCSS(HDBField* field, int32_t noBackground, const char* prefix);
    virtual void WriteCondCSS(HDBField* field, const char* prefix);
    virtual void WriteInfoCSS(uint32_t kind, int32_t noBackground, const char* prefix);
    virtual void WriteInfoCondCSS(uint32_t kind, const char* prefix);
    // The declarations alone, for a rule of the caller's: part 0 the value
    // (with the condition format, or none), 1 the heading, 2 the footer.
    virtual void WriteFieldPart(HDBField* field, int32_t part, int32_t noBackground, HDBConditionFormat* condition);
    virtual void WriteInfoPart(uint32_t kind, int32_t part, int32_t noBackground, HDBConditionFormat* condition);
    // One rule per usable row condition format of the view, in list order.
    virtual void WriteRowCondCSS(const char* prefix);
    virtual void PutTypeValueStyle(int32_t type);
    virtual void PutValueStyle(HObject* entry);
    virtual void PutFieldNameStyle(HObject* entry, int32_t noBackground);
    virtual void PutFooterStyle(HObject* entry);
    virtual void PutValueRuleBody(int32_t type, HObject* entry, HDBConditionFormat* condition);
    virtual void PutCondValueStyle(HObject* entry, HDBConditionFormat* condition);
    virtual void PutFieldNameFormatStyle(HObject* entry, int32_t noBackground);
    virtual void WriteRowCondRule(HDBRowConditionFormat* rowCondition, const char* prefix);

protected:
    // A column of the list: its entry, conditions, type and names.
    struct Column {
        HObject* entry;
        HDBConditionFormats* conditions;
        int32_t type;
        std::string valueClass;
        std::string fieldNameID;
        std::string footerID;
        std::function<const char*(HObject*)> condClass;
    };
    Column FieldColumn(HDBField* field);
    Column InfoColumn(uint32_t kind);
    void WriteColumnCSS(const Column& column, int32_t noBackground, const char* prefix);
    // The heading and footer rules of the column.
    void WriteNameAndFooter(const Column& column, int32_t noBackground, const char* prefix);
    void WriteColumnCondCSS(const Column& column, const char* prefix);
    void WriteColumnPart(const Column& column, int32_t part, int32_t noBackground, HDBConditionFormat* condition);
    // The condition formats of the column that have a name, in list order.
    static void EveryCondition(const Column& column, const std::function<void(HDBConditionFormat*, const char*)>& visit);

    std::string m_numberAlign = "right";
    std::string m_calcAlign = "right";
    HDBView* m_view;
};

class HDBCategoryFieldCSSViewer : public HDBRecordListCSSViewer {
public:
    using HDBRecordListCSSViewer::HDBRecordListCSSViewer;
    ~HDBCategoryFieldCSSViewer() override = default;

    void WriteCSS(HDBField* field, int32_t noBackground, const char* prefix) override;
    void PutTypeValueStyle(int32_t type) override;
    void PutFieldNameStyle(HObject* entry, int32_t noBackground) override;
};

class HDBRecordListPrintCSSViewer : public HDBRecordListCSSViewer {
public:
    // color 1: the stored colours are printed; palette 1: background colours
    // go through GetPrintPaletteColor.
    HDBRecordListPrintCSSViewer(HDBView* view, int32_t points, int32_t color, int32_t palette,
                                HDBCSSBrowser browser = {})
        : HDBRecordListCSSViewer(view, browser), m_points(points), m_color(color), m_palette(palette)
    {
    }
    ~HDBRecordListPrintCSSViewer() override = default;

    // The print sheet holds no percentage sizes.
    void PutFontSize(int32_t) override {}
    void PutTypeValueStyle(int32_t type) override;
    void PutValueStyle(HObject* entry) override;
    void PutFieldNameStyle(HObject* entry, int32_t noBackground) override;
    void PutFooterStyle(HObject* entry) override;
    void PutCondValueStyle(HObject* entry, HDBConditionFormat* condition) override;
    void PutFieldNameFormatStyle(HObject* entry, int32_t noBackground) override;
    void WriteRowCondRule(HDBRowConditionFormat* rowCondition, const char* prefix) override;
    virtual void PutPrintBgColor(const char* color);

protected:
    int32_t m_points;
    int32_t m_color;
    int32_t m_palette;
};

class HDBCategoryFieldPrintCSSViewer : public HDBRecordListPrintCSSViewer {
public:
    using HDBRecordListPrintCSSViewer::HDBRecordListPrintCSSViewer;
    ~HDBCategoryFieldPrintCSSViewer() override = default;

    void PutFieldNameStyle(HObject* entry, int32_t noBackground) override;
};
