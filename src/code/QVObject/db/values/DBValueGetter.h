// Value getters: the one way searches, arrays and viewers read a comparable
// value out of a record, so a condition never needs to know where a value
// is kept. A field getter reads the record's value of a field, a lookup
// field's value in the related record, or a CurTimeCalc value computed at
// read time; a record-information getter reads "RNumber", "CTime" and the
// like. An answer stays valid while the record is loaded and until the
// getter's next call; a missing record, field, relation or value answers
// the shared null value and never fails.
#pragma once

#include <cstdint>
#include <memory>

#include "TXTools/values/HValue.h"

class HDBField;
class HObject;

class HDBValueGetter {
public:
    virtual ~HDBValueGetter() = default;
    virtual const HValue& GetValue(HObject* record) = 0;
    // The plain text kept beside a formatted value; the null value for none.
    virtual const HValue& GetPlainText(HObject* record) = 0;
};

class HDBFieldValueGetter : public HDBValueGetter {
public:
    // Where the value is read: the record itself, or the related record.
    class RecordGetter {
    public:
        virtual ~RecordGetter() = default;
        virtual HObject* GetRecord(HObject* record) { return record; }
    };
    class RelationRecordGetter : public RecordGetter {
    public:
        RelationRecordGetter(HObject* inner, HObject* relation) : m_inner(inner), m_relation(relation) {}
        HObject* GetRecord(HObject* record) override;

    private:
        HObject* m_inner;
        HObject* m_relation;
    };
    // Which field is read: the field itself, or the lookup's related field.
    class FieldGetter {
    public:
        explicit FieldGetter(HDBField* field) : m_field(field) {}
        virtual ~FieldGetter() = default;
        virtual HDBField* GetField() { return m_field; }

    protected:
        HDBField* m_field;
    };
    class RelationFieldGetter : public FieldGetter {
    public:
        RelationFieldGetter(HDBField* field, HObject* relation) : FieldGetter(field), m_relation(relation) {}
        // The field "RFID" of the lookup field in the relation's "RDID"
        // database (read-only), looked up at each call because a reload of
        // that store frees its objects; null when either is missing.
        HDBField* GetField() override;

    private:
        HObject* m_relation;
    };

    // A lookup field whose relation cannot be used now gets no helpers and
    // reads as the null value for every record.
    explicit HDBFieldValueGetter(HDBField* field);

    const HValue& GetValue(HObject* record) override;
    const HValue& GetPlainText(HObject* record) override;
    // Null without a record getter (or when it finds no record).
    virtual HObject* GetRecord(HObject* record);
    // Null without a field getter.
    virtual HDBField* GetField();

private:
    std::unique_ptr<RecordGetter> m_recordGetter;
    std::unique_ptr<FieldGetter> m_fieldGetter;
    HValue m_computed;
};

// The getter resolves a record (itself or, for a lookup, the related one)
// and the value it reads there is empty; false when it resolves none, so a
// lookup without a related record is not taken for an empty value.
bool IsValueEmpty(HDBFieldValueGetter& getter, HObject* record);

// Calc fields; a distinct class so that a preview can replace it.
class HDBCalculateValueGetter : public HDBFieldValueGetter {
public:
    using HDBFieldValueGetter::HDBFieldValueGetter;
};

// Numbering fields: their searches read the number behind the text
// (GetNumberingValue) through this getter.
class HDBNumberingValueGetter : public HDBFieldValueGetter {
public:
    using HDBFieldValueGetter::HDBFieldValueGetter;
};

// The number kept behind a Numbering field's text: the record's hidden value
// of the getter's field, read in the record the getter resolves; the null
// value when it resolves none.
const HValue& GetNumberingValue(HDBNumberingValueGetter& getter, HObject* record);

// A CurTimeCalc field's value (for a lookup field, its related field's) for
// the record of that number, computed now when it holds none, into out: 1.
// 0 when the field is missing or of another type; 501 for an unknown
// database.
int GetCurTimeCalcValue(uint32_t did, int32_t recordNumber, uint32_t fid, HValue& out);

class HDBURLValueGetter : public HDBFieldValueGetter {
public:
    using HDBFieldValueGetter::HDBFieldValueGetter;

    // The link text shown in place of the URL (the record's hidden value of
    // the field) when the field has "Alias"; null otherwise or when absent.
    virtual const char* GetAlias(HObject* record);
    // The field's "Alias" and "OtherWindow", each read once.
    virtual int HasAlias();
    virtual int IsOtherWindow();

private:
    int ReadFlagOnce(int& flag, bool& read, const char* name);

    int m_alias = 0;
    bool m_aliasRead = false;
    int m_otherWindow = 0;
    bool m_otherWindowRead = false;
};

// AppAddress and AppFile fields hold the id of a company card or a cabinet
// file; the value is its name, or the null value where the card's book or
// the file's folder denies reading.
class HDBApplicationValueGetter : public HDBFieldValueGetter {
public:
    using HDBFieldValueGetter::HDBFieldValueGetter;
    const HValue& GetValue(HObject* record) override;

private:
    HValue m_name;
};

class HDBRecordInfoGetter : public HDBValueGetter {
public:
    enum Code : int32_t {
        kNumber = 1,
        kCreateTime = 2,
        kCreator = 3,
        kModifyTime = 4,
        kModifier = 5,
        kLatestCommentTime = 6,
    };

    explicit HDBRecordInfoGetter(int32_t code) : m_code(code) {}
    // The record's property of the code; the null value for another code.
    const HValue& GetValue(HObject* record) override;
    const HValue& GetPlainText(HObject* record) override;
    int32_t GetCode() const { return m_code; }

private:
    int32_t m_code;
};

// The names of record information: "RNumber", "CTime", "Creater" (and
// "Creator"), "MTime", "Modifier", "LRCTime".
class HDBRecordInfo {
public:
    virtual ~HDBRecordInfo() = default;
    // ASCII case ignored; 0 for an unknown name.
    virtual int32_t GetCode(const char* name);
};

HDBRecordInfo& GetDBRecordInfo();
