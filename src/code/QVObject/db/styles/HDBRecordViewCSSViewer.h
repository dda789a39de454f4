// HDBRecordViewCSSViewer: the style rules of the record view page for one
// field or record-information item: its value cell, its field-name cell and
// one value rule per condition format of its entry, from a form view's
// settings. HDBRecordViewPrintCSSViewer is the print form: sizes in points,
// stored colours only when asked for, light backgrounds optionally darkened.
#pragma once

#include <cstdint>
#include <functional>

#include "QVObject/db/styles/HDBCSSViewer.h"

class HDBConditionFormat;
class HDBConditionFormats;
class HDBField;
class HDBFormView;

class HDBRecordViewCSSViewer : public HDBCSSViewer {
public:
    // formView null: no form view, every field gets the defaults.
    explicit HDBRecordViewCSSViewer(HDBFormView* formView, HDBCSSBrowser browser = {})
        : HDBCSSViewer(browser), m_formView(formView)
    {
    }
    virtual ~HDBRecordViewCSSViewer() = default;

    virtual void WriteCSS(HDBField* field, const char* prefix);
    // Kinds 1 to 5; another kind writes nothing, its names being empty.
    virtual void WriteInfoCSS(uint32_t kind, const char* prefix);
    virtual void PutTypeValueStyle(int32_t type);
    virtual void PutValueStyle(HObject* entry);
    virtual void PutCondValueStyle(HObject* entry, HDBConditionFormat* condition);
    virtual void PutFieldNameStyle(HObject* entry, int32_t layout);
    virtual void PutDefaultFieldNameStyle();
    virtual void PutFieldNameFormatStyle(HObject* fieldName, int32_t forceNoWrap);

protected:
    HDBFormView* m_formView;

private:
    // An empty value class skips the value and condition rules.
    void WriteRules(const char* prefix, int32_t type, HObject* entry, HDBConditionFormats* conditions,
                    const char* valueClass, const char* fieldNameID, int32_t layout,
                    const std::function<const char*(HObject*)>& condClass);
};

class HDBRecordViewPrintCSSViewer : public HDBRecordViewCSSViewer {
public:
    // color 1: the stored colours are printed; palette 1: background colours
    // go through GetPrintPaletteColor.
    HDBRecordViewPrintCSSViewer(HDBFormView* formView, int32_t points, int32_t color, int32_t palette,
                                HDBCSSBrowser browser = {})
        : HDBRecordViewCSSViewer(formView, browser), m_points(points), m_color(color), m_palette(palette)
    {
    }
    ~HDBRecordViewPrintCSSViewer() override = default;

    // The print sheet holds no percentage sizes.
    void PutFontSize(int32_t) override {}
    void PutTypeValueStyle(int32_t type) override;
    void PutValueStyle(HObject* entry) override;
    void PutCondValueStyle(HObject* entry, HDBConditionFormat* condition) override;
    void PutFieldNameStyle(HObject* entry, int32_t layout) override;
    void PutFieldNameFormatStyle(HObject* fieldName, int32_t forceNoWrap) override;
    virtual void PutPrintBgColor(const char* color);

private:
    int32_t m_points;
    int32_t m_color;
    int32_t m_palette;
};
