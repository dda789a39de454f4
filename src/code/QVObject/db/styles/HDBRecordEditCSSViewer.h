// HDBRecordEditCSSViewer: the style rules of the record edit page, field by
// field, from a form view's format entries (or the defaults without one):
// the field-name cell by id, the value cell and the comment by class.
#pragma once

#include "QVObject/db/styles/HDBCSSViewer.h"

class HDBField;
class HDBFormView;

class HDBRecordEditCSSViewer : public HDBCSSViewer {
public:
    // formView null: no form view, every field gets the defaults.
    explicit HDBRecordEditCSSViewer(HDBFormView* formView, HDBCSSBrowser browser = {})
        : HDBCSSViewer(browser), m_formView(formView)
    {
    }
    virtual ~HDBRecordEditCSSViewer() = default;

    virtual void WriteCSS(HDBField* field);
    virtual void PutFieldNameStyle(HObject* entry);
    // The field's write right for the logged-in user decides the rule.
    virtual void PutValueStyle(HDBField* field, HObject* entry);
    virtual void PutCommentStyle(HObject* entry);

private:
    HDBFormView* m_formView;
};
