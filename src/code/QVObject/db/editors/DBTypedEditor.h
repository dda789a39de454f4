// The value editors of each field type: how a field's input is read and
// checked, what its default is and what a record keeps besides the value
// (the hidden value of rich texts, URL aliases and numbers, the file list
// of File fields, the users of a count button). Where the input comes from
// is left to the subclasses (the record form: DBTypedEditorForm.h). Like the
// base protocol, an operation that throws leaves the record as it was: a
// check runs before anything is written, and what was written besides the
// value is put back with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "QVObject/db/editors/DBValueEditor.h"
#include "TXTools/values/HDateTime.h"

class HObject;
class HVector;

// Keeps one hidden value of a record before an editor changes it, so that
// a failed operation can put it back.
class HDBHiddenValueKeeper {
public:
    void Keep(HObject* record, uint32_t fieldID);
    // Puts the kept value back when it was kept for this record.
    void PutBack(HObject* record);
    bool IsKeptFor(HObject* record) const { return record && record == m_record; }

private:
    HObject* m_record = nullptr;
    uint32_t m_fieldID = 0;
    HValue m_value;
};

// String, Text, Radio, Select and CheckBoxList fields, and the base of the
// Image, URL and User editors: the input text, required when "Necessary";
// a Text field in rich-edit mode keeps the rich text as its hidden value.
class HDBRecordStringValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;

    // HServerException 10204 for an empty text of a required field.
    void ReadInput(HObject* record) override;
    // The field's "Default" as text (empty when none).
    void DefaultValue(HObject* record) override;

    virtual std::string GetInputText() = 0;
    virtual std::string GetRichText() { return {}; }
    virtual bool IsRichEditMode() { return false; }

protected:
    void PutBackValue(HObject* record, const HValue& before) override;
    // Before an operation changes the hidden value.
    void KeepHiddenValue(HObject* record);

private:
    HDBHiddenValueKeeper m_hidden;
};

// Image fields: a file name with an extension of the field's "Ext"
// (HQVException 13716), then as String.
class HDBRecordImageValueEditor : public HDBRecordStringValueEditor {
public:
    using HDBRecordStringValueEditor::HDBRecordStringValueEditor;
    void ReadInput(HObject* record) override;
};

// URL fields: the link must be one a page may show (HQVException 13707);
// with "Alias" set the alias text is the hidden value and counts in the
// change test (ASCII case ignored).
class HDBRecordURLValueEditor : public HDBRecordStringValueEditor {
public:
    using HDBRecordStringValueEditor::HDBRecordStringValueEditor;

    void ReadInput(HObject* record) override;
    void CopyValueFrom(HObject* record, HObject* source) override;
    void DefaultValue(HObject* record) override;
    void KeepOldValue(HObject* record) override;
    bool IsChanged(HObject* record) override;

    virtual std::string GetAliasInput() = 0;
    const std::string& GetKeptOldAlias() const { return m_oldAlias; }

private:
    bool HasAlias();

    std::string m_oldAlias;
};

// User fields: the default is the logged-in user ("Default" "login", when
// he or one of his groups is in the field's "UIDs") or the user whose id
// "Default" holds, by "Name"; only while the field's settings are current.
class HDBRecordUserValueEditor : public HDBRecordStringValueEditor {
public:
    using HDBRecordStringValueEditor::HDBRecordStringValueEditor;
    void DefaultValue(HObject* record) override;
};

// Number fields: read with the field's "Decimal" places and held to "Min"
// and "Max" (HQVException 13715); empty removes the value (10204 when
// required).
class HDBRecordNumberValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override;
    void DefaultValue(HObject* record) override;
    virtual HValue GetInput() = 0;
};

// Boolean fields: a non-zero input is stored as 1; anything else leaves no
// value (there is no stored false).
class HDBRecordBooleanValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override;
    void DefaultValue(HObject* record) override;
    virtual HValue GetInput() = 0;
};

// Date, time and date-time fields: a valid value is stored, an empty or
// unset one removes the value (10204 when required), anything else is the
// type's error (10401, 10404, 10415). With "Current" the default is now.
class HDBRecordDateTimeBaseValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override;
    void DefaultValue(HObject* record) override;
    // 0 valid, 1 unset; throws the type's error for anything else.
    virtual int CheckValue(const HValue& value) = 0;
    virtual HValue GetInputValue() = 0;

protected:
    // The request's moment in the type's form.
    virtual HValue CurrentValue(const HDateTime& now) = 0;
};

class HDBRecordDateValueEditor : public HDBRecordDateTimeBaseValueEditor {
public:
    using HDBRecordDateTimeBaseValueEditor::HDBRecordDateTimeBaseValueEditor;
    int CheckValue(const HValue& value) override;

protected:
    HValue CurrentValue(const HDateTime& now) override;
};

class HDBRecordDateTimeValueEditor : public HDBRecordDateTimeBaseValueEditor {
public:
    using HDBRecordDateTimeBaseValueEditor::HDBRecordDateTimeBaseValueEditor;
    int CheckValue(const HValue& value) override;

protected:
    HValue CurrentValue(const HDateTime& now) override;
};

class HDBRecordTimeValueEditor : public HDBRecordDateTimeBaseValueEditor {
public:
    using HDBRecordDateTimeBaseValueEditor::HDBRecordDateTimeBaseValueEditor;
    int CheckValue(const HValue& value) override;

protected:
    HValue CurrentValue(const HDateTime& now) override;
};

// TimeSpan fields: the parts of the units the field shows, in seconds.
class HDBRecordTimeSpanValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override;
    void DefaultValue(HObject* record) override;
    virtual std::string GetDays() = 0;
    virtual std::string GetHours() = 0;
    virtual std::string GetMinutes() = 0;
    virtual std::string GetSeconds() = 0;
};

// File fields: the value is the file names joined by CR LF; the files are
// the record's "FileItems_<field id>" and come from the user's draft files.
// Every draft is checked before any item is made, and the files move only
// after the stores are committed.
class HDBRecordFileValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;

    void RemoveValue(HObject* record) override;
    void ReadInputForAdd(HObject* record) override;
    void ReadInputForEdit(HObject* record) override;
    void ReadInputForCopy(HObject* record, HObject* source) override;
    void ReadInput(HObject*) override {}
    void CopyValueFrom(HObject* record, HObject* source) override;
    void DefaultValue(HObject*) override {}
    bool IsChanged(HObject* record) override;

    virtual std::vector<uint32_t> GetDraftFileIDs() = 0;
    // Whether the form marks the item of the record's file list for deletion.
    virtual bool IsMarkedForDeletion(uint32_t) { return false; }
    // A batch entry copies the drafts, which serve its further records;
    // otherwise they are moved.
    virtual bool IsBatchEntry() { return false; }

private:
    // HServerException 501 for a draft that is not the user's, 13716 for a
    // name the field does not allow; nothing is changed by a refusal.
    std::vector<HObject*> RequireDrafts(const std::vector<uint32_t>& ids);
    void AttachDrafts(HObject* record, const std::vector<HObject*>& drafts);
    void StoreNames(HObject* record);
};

// What an AppAddress or AppFile id must name; bound by the program, since
// the address book and the cabinet sit beside this library. Unbound, no id
// names anything.
struct HDBApplicationLinks {
    std::function<bool(uint32_t)> isCompanyCard;
    std::function<bool(uint32_t)> isCabinetFile;
};
void SetDBApplicationLinks(HDBApplicationLinks links);

// AppAddress and AppFile fields: the id of a company card or of a shared
// file outside the trash (HQVException 13729 for a non-integer input); an
// id that names nothing counts as no input.
class HDBRecordApplicationValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override;
    void CopyValueFrom(HObject* record, HObject* source) override;
    void DefaultValue(HObject*) override {}
    virtual HValue GetInput() = 0;

private:
    bool NamesSomething(uint32_t id);
};

// The users who pressed a record's count button: the record's child
// "CountButtonUsers_<field id>" (class "Items"), made when missing.
HVector* GetCountButtonUsers(HObject* record, uint32_t fieldID);
// Takes that list away, so that nobody counts as having pressed.
void RemoveCountButtonUsers(HObject* record, uint32_t fieldID);

// CountButton fields: "on" counts the logged-in user in, "off" out; the
// value is the number of users. A copy starts uncounted.
class HDBRecordCountButtonValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override;
    void ReadInputForCopy(HObject* record, HObject*) override;
    void CopyValueFrom(HObject* record, HObject*) override;
    void DefaultValue(HObject*) override {}
    virtual std::string GetInput() = 0;

protected:
    void PutBackValue(HObject* record, const HValue& before) override;

private:
    // The users before the last toggle, for the put-back.
    HObject* m_toggled = nullptr;
    bool m_hadUsers = false;
    std::vector<HValue> m_usersBefore;
};

// Calc, TimeCalc and CurTimeCalc fields: the value is calculated on every
// add, copy and edit, whatever the form holds (HQVException 13863 without
// a calculator). The edit is judged on the unrounded numbers.
class HDBRecordCalcValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    bool EditValue(HObject* record, bool useInput) override;
    void ReadInput(HObject* record) override { Calculate(record); }
    void CopyValueFrom(HObject* record, HObject*) override { Calculate(record); }
    void DefaultValue(HObject* record) override { Calculate(record); }
    virtual void Calculate(HObject* record) = 0;
};

class HDBRecordNumberCalcValueEditor : public HDBRecordCalcValueEditor {
public:
    using HDBRecordCalcValueEditor::HDBRecordCalcValueEditor;
    void Calculate(HObject* record) override;
};

// A CurTimeCalc value is computed when it is read, so nothing is stored.
class HDBRecordTimeCalcValueEditor : public HDBRecordCalcValueEditor {
public:
    using HDBRecordCalcValueEditor::HDBRecordCalcValueEditor;
    void Calculate(HObject* record) override;
};

// Numbering fields: a new or copied record takes the field's next number;
// an edit never changes it.
class HDBRecordNumberingValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    bool EditValue(HObject* record, bool useInput) override;
    void ReadInput(HObject* record) override { Assign(record); }
    void CopyValueFrom(HObject* record, HObject*) override { Assign(record); }
    void DefaultValue(HObject* record) override { Assign(record); }

protected:
    void PutBackValue(HObject* record, const HValue& before) override;

private:
    void Assign(HObject* record);

    HDBHiddenValueKeeper m_hidden;
    HValue m_nextBefore;
};

// Relation fields, unknown types and fields a record editor does not fill:
// the value becomes empty.
class HDBRecordNullValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override { StoreValue(record, HValue()); }
    void DefaultValue(HObject* record) override { StoreValue(record, HValue()); }
};
