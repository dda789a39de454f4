// The typed value editors of the record form: each reads its field's input
// from the submitted parameters, named by the field id ("<id>",
// "EditMode<id>", "<id>_Alias", "<id>-<n>", "<id>_Day", "Text<id>",
// "<id>.Year", "File<id>", "<id>_Delete_<item id>"). The parameters outlive
// the editor.
#pragma once

#include <string>

#include "QVObject/db/editors/DBTypedEditor.h"

class HProperties;

// The parameters of one field.
class HDBFormFieldInput {
public:
    HDBFormFieldInput(HDBField* field, const HProperties& parameters);

    // The parameter "<id><suffix>" ("<prefix><id>" with a prefix).
    const HValue& Value(const char* suffix = "", const char* prefix = "") const;
    std::string Text(const char* suffix = "", const char* prefix = "") const;
    bool Has(const char* suffix, const char* prefix) const;
    const HProperties& Parameters() const { return m_parameters; }
    HDBField* Field() const { return m_field; }

private:
    HDBField* m_field;
    const HProperties& m_parameters;
};

// A typed editor that reads its field's parameters.
template <class Editor>
class HDBFormInputEditor : public Editor {
public:
    HDBFormInputEditor(HDBField* field, const HProperties& parameters) : Editor(field), m_input(field, parameters) {}

protected:
    HDBFormFieldInput m_input;
};

// Also Text, Radio, Select: "<id>"; with "EditMode<id>" on, the input is
// HTML, kept sanitised as the rich text and as its plain text the value.
class HDBVantoRecordStringValueEditor : public HDBRecordStringValueEditor {
public:
    HDBVantoRecordStringValueEditor(HDBField* field, const HProperties& parameters);
    std::string GetInputText() override { return m_text; }
    std::string GetRichText() override { return m_rich; }
    bool IsRichEditMode() override { return m_richEdit; }

private:
    std::string m_text;
    std::string m_rich;
    bool m_richEdit = false;
};

class HDBVantoRecordCheckBoxListValueEditor : public HDBRecordStringValueEditor {
public:
    HDBVantoRecordCheckBoxListValueEditor(HDBField* field, const HProperties& parameters);
    std::string GetInputText() override { return m_joined; }

private:
    std::string m_joined;
};

class HDBVantoRecordImageValueEditor : public HDBFormInputEditor<HDBRecordImageValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    std::string GetInputText() override { return m_input.Text(); }
};

class HDBVantoRecordURLValueEditor : public HDBFormInputEditor<HDBRecordURLValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    std::string GetInputText() override { return m_input.Text(); }
    std::string GetAliasInput() override { return m_input.Text("_Alias"); }
};

class HDBVantoRecordUserValueEditor : public HDBFormInputEditor<HDBRecordUserValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    std::string GetInputText() override { return m_input.Text(); }
};

class HDBVantoRecordNumberValueEditor : public HDBFormInputEditor<HDBRecordNumberValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    HValue GetInput() override { return m_input.Value(); }
};

class HDBVantoRecordBooleanValueEditor : public HDBFormInputEditor<HDBRecordBooleanValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    HValue GetInput() override;
};

// "Text<id>" parsed as the type; else the page values "<id>.Year" ...
// must be all empty (no value) or all given that the type needs, and the
// value is the page value "<id>".
HValue ReadDateTimeFormInput(const HDBFormFieldInput& input, int type);

class HDBVantoRecordDateValueEditor : public HDBFormInputEditor<HDBRecordDateValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    HValue GetInputValue() override;
};

class HDBVantoRecordDateTimeValueEditor : public HDBFormInputEditor<HDBRecordDateTimeValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    HValue GetInputValue() override;
};

// "Text<id>" is parsed as a time, like the date forms.
class HDBVantoRecordTimeValueEditor : public HDBFormInputEditor<HDBRecordTimeValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    HValue GetInputValue() override;
};

// An unchanged input keeps the stored span whole, also what the shown
// units cannot hold.
class HDBVantoRecordTimeSpanValueEditor : public HDBFormInputEditor<HDBRecordTimeSpanValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    void ReadInputForEdit(HObject* record) override;
    void ReadInputForCopy(HObject* record, HObject* source) override;
    std::string GetDays() override { return m_input.Text("_Day"); }
    std::string GetHours() override { return m_input.Text("_Hour"); }
    std::string GetMinutes() override { return m_input.Text("_Minute"); }
    std::string GetSeconds() override { return m_input.Text("_Second"); }

private:
    // The input read, then the span the form showed kept when the input
    // is what it showed of it.
    void ReadKeeping(HObject* record, const HValue& shown);
};

class HDBVantoRecordFileValueEditor : public HDBFormInputEditor<HDBRecordFileValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    std::vector<uint32_t> GetDraftFileIDs() override;
    bool IsMarkedForDeletion(uint32_t itemID) override;
    bool IsBatchEntry() override;
};

class HDBVantoRecordApplicationValueEditor : public HDBFormInputEditor<HDBRecordApplicationValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    HValue GetInput() override { return m_input.Value(); }
};

class HDBVantoRecordCountButtonValueEditor : public HDBFormInputEditor<HDBRecordCountButtonValueEditor> {
public:
    using HDBFormInputEditor::HDBFormInputEditor;
    std::string GetInput() override { return m_input.Text(); }
};
