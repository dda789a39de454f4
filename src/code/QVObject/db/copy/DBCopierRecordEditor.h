// HDBCopierRecordEditor: makes one record of the destination database from
// a record of a copier's source database, with the record editor's add
// (numbering, stamps, duplicate checks, every index, the undo of a refused
// add). Each destination field that the copier pairs with a source field
// takes the source's value converted to its kind by a copier value editor;
// an unpaired calculated or numbering field computes as on any add, every
// other unpaired field stays empty. The copy keeps its source's creator;
// its modifier is the user who runs the copy. No form, comment,
// notification or log line is involved.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"

class HDBRecordCopier;
class HDBValueConverter;

// The value of a paired destination field, read from the source record.
// Only an add fills it; an edit, copy or removal does nothing.
class HDBCopierRecordValueEditor : public HDBRecordValueEditor {
public:
    // The fields and the copier are not owned and outlive the editor.
    // HToolsException 2 when no converter serves the pair.
    HDBCopierRecordValueEditor(HDBField* destination, HDBRecordCopier* copier, HDBField* source);

    // The input whatever the flag and the field's write right (the copier
    // checked those rights once), then the index entry. 13952 for a value a
    // unique field holds already; the record's value is put back.
    void AddValue(HObject* record, bool useInput) override;
    bool EditValue(HObject*, bool) override { return false; }
    void CopyValue(HObject*, HObject*, bool) override {}
    void RemoveValue(HObject*) override {}
    void DefaultValue(HObject*) override {}

    HDBRecordCopier* GetCopier() const { return m_copier; }
    HDBField* GetSourceField() const { return m_source; }
    HObject* GetSourceRecord() const { return m_sourceRecord; }
    void SetSourceRecord(HObject* record) { m_sourceRecord = record; }
    // The source record's value of the source field (a CurTimeCalc field
    // computed now) converted for the destination; empty without a source
    // record.
    HValue GetConvertedSourceValue();

private:
    HDBRecordCopier* m_copier;
    HDBField* m_source;
    HObject* m_sourceRecord = nullptr;
    HDBValueConverter* m_converter;
};

// String, Text, Radio, Select, User, Image and CheckBoxList: the text, or no
// value for an empty one. A rich-edit Text field takes the source's rich
// text as well; any other field has its hidden value removed.
class HDBCopierRecordStringValueEditor : public HDBCopierRecordValueEditor {
public:
    using HDBCopierRecordValueEditor::HDBCopierRecordValueEditor;
    void ReadInput(HObject* record) override;

protected:
    void StoreText(HObject* record, const HValue& value);
};

// URL: a link the link check allows (with the extra schemes), else no
// value; the source's alias is copied either way.
class HDBCopierRecordURLValueEditor : public HDBCopierRecordStringValueEditor {
public:
    using HDBCopierRecordStringValueEditor::HDBCopierRecordStringValueEditor;
    void ReadInput(HObject* record) override;
    // The source record's alias of the source field.
    HValue GetSourceAlias();
};

// File: the joined file names, and a new item per source file; an item
// whose file exists has its copy queued and counts in the copier's totals.
class HDBCopierRecordFileValueEditor : public HDBCopierRecordStringValueEditor {
public:
    using HDBCopierRecordStringValueEditor::HDBCopierRecordStringValueEditor;
    void ReadInput(HObject* record) override;
};

// Number: read with the destination's "Decimal" places (HQVException 13715
// for a value that is no number); "Min" and "Max" are not applied.
class HDBCopierRecordNumberValueEditor : public HDBCopierRecordValueEditor {
public:
    using HDBCopierRecordValueEditor::HDBCopierRecordValueEditor;
    void ReadInput(HObject* record) override;
};

// Boolean: any value is true (1).
class HDBCopierRecordBooleanValueEditor : public HDBCopierRecordValueEditor {
public:
    using HDBCopierRecordValueEditor::HDBCopierRecordValueEditor;
    void ReadInput(HObject* record) override;
};

// TimeSpan: the value as whole seconds.
class HDBCopierRecordTimeSpanValueEditor : public HDBCopierRecordValueEditor {
public:
    using HDBCopierRecordValueEditor::HDBCopierRecordValueEditor;
    void ReadInput(HObject* record) override;
};

// Date, Time and DateTime: a value that passes the type's check, else none
// (an invalid value is dropped without an error).
class HDBCopierRecordDateTimeBaseValueEditor : public HDBCopierRecordValueEditor {
public:
    using HDBCopierRecordValueEditor::HDBCopierRecordValueEditor;
    void ReadInput(HObject* record) override;
    virtual bool CheckValue(const HValue& value) = 0;
};

class HDBCopierRecordDateValueEditor : public HDBCopierRecordDateTimeBaseValueEditor {
public:
    using HDBCopierRecordDateTimeBaseValueEditor::HDBCopierRecordDateTimeBaseValueEditor;
    bool CheckValue(const HValue& value) override;
};

class HDBCopierRecordTimeValueEditor : public HDBCopierRecordDateTimeBaseValueEditor {
public:
    using HDBCopierRecordDateTimeBaseValueEditor::HDBCopierRecordDateTimeBaseValueEditor;
    bool CheckValue(const HValue& value) override;
};

class HDBCopierRecordDateTimeValueEditor : public HDBCopierRecordDateTimeBaseValueEditor {
public:
    using HDBCopierRecordDateTimeBaseValueEditor::HDBCopierRecordDateTimeBaseValueEditor;
    bool CheckValue(const HValue& value) override;
};

class HDBCopierRecordEditor : public HDBRecordEditor {
public:
    // One value editor per field of the destination database did, in the
    // order of its "Fields". HToolsException 2 for a pair whose destination
    // type takes no copied value (a Calc field, say). The copier is not
    // owned and outlives the editor.
    HDBCopierRecordEditor(uint32_t did, HDBRecordCopier* copier);
    ~HDBCopierRecordEditor() override;

    void EditRecordDefault(int32_t) override {}
    void DeleteRecord(int32_t) override {}
    HDBRecordValueEditor* MakeValueEditor(HDBField* field) override;
    uint32_t GetFormView() override { return 0; }
    std::string GetEditSession() override { return {}; }
    void NotifyAdded(int32_t, bool, uint32_t) override {}
    void NotifyEdited(int32_t, const std::vector<uint32_t>&, bool, uint32_t) override {}
    void NotifyDeleted(int32_t, uint32_t, const std::string&, const HValue&, const std::vector<uint32_t>&) override {}
    void WriteAddLog(int32_t) override {}
    void WriteEditLog(int32_t) override {}
    void WriteDeleteLog(int32_t) override {}
    // "CTime" now; "UID" and "Creater" the source record's.
    void SetCreated(HObject* record) override;

    // A step before a record is prepared; nothing to do here (0).
    virtual int32_t PrepareRecord(HObject*) { return 0; }
    // The add of the record the editors are prepared for; its number.
    virtual int32_t AddPreparedRecord();
    // The new record's number. HQVException 13722 unless the acting user
    // may read the source record; the add's own errors otherwise (13724,
    // 13952, 13715, 13863, 13728), the destination then as it was.
    virtual int32_t AddRecordFromSource(HObject* source);

    HDBRecordCopier* GetCopier() const { return m_copier; }
    HObject* GetSourceRecord() const { return m_source; }

private:
    HDBRecordCopier* m_copier;
    std::vector<std::unique_ptr<HDBCopierRecordValueEditor>> m_copierEditors;
    std::vector<std::unique_ptr<HDBRecordValueEditor>> m_otherEditors;
    HObject* m_source = nullptr;
    std::optional<HDBRecordRights> m_sourceRights;
};
