// HDBCSSClassName: the CSS class and element-id names that the database
// pages put on value cells, field-name cells, comments, footers and rows,
// and that the style-sheet writers address. Each operation formats into a
// buffer of its own, so an answer stays valid until the next call of the
// same operation; names of unknown record-information kinds are empty.
#pragma once

#include <cstdint>

class HDBField;
class HObject;

class HDBCSSClassName {
public:
    virtual ~HDBCSSClassName() = default;

    // "record-value-<field id>".
    virtual const char* GetValueClass(HDBField* field);
    // The record-information kinds 1 to 5 (number, creation time, creator,
    // modification time, modifier).
    virtual const char* GetInfoValueClass(uint32_t kind);
    // The value class, "-" and the condition format's id.
    virtual const char* GetValueCondClass(HDBField* field, HObject* condition);
    virtual const char* GetInfoValueCondClass(uint32_t kind, HObject* condition);
    // "fieldname-<field id>", an element id.
    virtual const char* GetFieldNameID(HDBField* field);
    virtual const char* GetInfoFieldNameID(uint32_t kind);
    // "comment-<field id>".
    virtual const char* GetCommentClass(HDBField* field);
    // "footer-<field id>", an element id.
    virtual const char* GetFooterClass(HDBField* field);
    virtual const char* GetInfoFooterClass(uint32_t kind);
    // "record-cond-<row condition format id>".
    virtual const char* GetCondClass(HObject* rowCondition);
};

// The instance every writer and script method shares.
HDBCSSClassName& GetCSSClassName();
