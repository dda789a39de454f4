// The typed value editors of the record form: each reads its field's input
// from the submitted parameters, named by the field id ("<id>",
// "EditMode<id>", "<id>_Alias", "<id>-<n>", "<id>_Day", "Text<id>",
// "<id>.Year", "File<id>", "<id>_Delete_<item id>"). The parameters outlive
// the editor.
#pragma once

#include <string>

#include "QVObject/db/DBTypedEditor.h"

// Connects the typed record editors to a submitted form. Each editor class overrides input methods
// of its base, and most do so through an HDBFormFieldInput, which forms a parameter name from the
// field id and looks it up when the method is called. The string and checkbox list editors instead
// take what they need in the constructor and keep only the result.
class HProperties;

// The parameters of one field.
class HDBFormFieldInput {
public:
    // Holds the field's pointer and a reference to the parameters, copying neither; the reference
    // member also rules out assigning one input to another.
    HDBFormFieldInput(HDBField* field, const HProperties& parameters);

    // The parameter "<id><suffix>" ("<prefix><id>" with a prefix).
    const HValue& Value(const char* suffix = "", const char* prefix = "") const;
    // Takes the same name parts as Value: for field 12, Text("_Alias") reads "12_Alias" and
    // Text("", "Text") reads "Text12".
    std::string Text(const char* suffix = "", const char* prefix = "") const;
    // Neither name part has a default here, so both must be passed.
    bool Has(const char* suffix, const char* prefix) const;
    const HProperties& Parameters() const { return m_parameters; }
    HDBField* Field() const { return m_field; }

private:
    HDBField* m_field;
    const HProperties& m_parameters;
};

// Also Text, Radio, Select: "<id>"; with "EditMode<id>" on, the input is
// HTML, kept sanitised as the rich text and as its plain text the value.
class HDBVantoRecordStringValueEditor : public HDBRecordStringValueEditor {
public:
    // The parameters are not kept, so the text, the rich text and the mode all have to be settled
    // here, before the getters return them.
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
    // The joined text has to be built here, since the class keeps no reference to the parameters
    // and GetInputText only returns what is stored.
    HDBVantoRecordCheckBoxListValueEditor(HDBField* field, const HProperties& parameters);
    std::string GetInputText() override { return m_joined; }

private:
    std::string m_joined;
};

class HDBVantoRecordImageValueEditor : public HDBRecordImageValueEditor {
public:
    HDBVantoRecordImageValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordImageValueEditor(field), m_input(field, parameters) {}
    // Read from the parameters at each call; the empty default suffix and prefix give the plain
    // "<id>".
    std::string GetInputText() override { return m_input.Text(); }

private:
    HDBFormFieldInput m_input;
};

class HDBVantoRecordURLValueEditor : public HDBRecordURLValueEditor {
public:
    HDBVantoRecordURLValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordURLValueEditor(field), m_input(field, parameters) {}
    std::string GetInputText() override { return m_input.Text(); }
    // The alias travels in a parameter of its own beside the main input: "12_Alias" and "12" for
    // field 12.
    std::string GetAliasInput() override { return m_input.Text("_Alias"); }

private:
    HDBFormFieldInput m_input;
};

class HDBVantoRecordUserValueEditor : public HDBRecordUserValueEditor {
public:
    HDBVantoRecordUserValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordUserValueEditor(field), m_input(field, parameters) {}
    std::string GetInputText() override { return m_input.Text(); }

private:
    HDBFormFieldInput m_input;
};

class HDBVantoRecordNumberValueEditor : public HDBRecordNumberValueEditor {
public:
    HDBVantoRecordNumberValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordNumberValueEditor(field), m_input(field, parameters) {}
    // Returns a copy of the parameter, as Value gives a const reference and this method returns an
    // HValue by value.
    HValue GetInput() override { return m_input.Value(); }

private:
    HDBFormFieldInput m_input;
};

class HDBVantoRecordBooleanValueEditor : public HDBRecordBooleanValueEditor {
public:
    HDBVantoRecordBooleanValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordBooleanValueEditor(field), m_input(field, parameters) {}
    HValue GetInput() override;

private:
    HDBFormFieldInput m_input;
};

// "Text<id>" parsed as the type; else the page values "<id>.Year" ...
// must be all empty (no value) or all given that the type needs, and the
// value is the page value "<id>".
HValue ReadDateTimeFormInput(const HDBFormFieldInput& input, int type);

class HDBVantoRecordDateValueEditor : public HDBRecordDateValueEditor {
public:
    HDBVantoRecordDateValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordDateValueEditor(field), m_input(field, parameters) {}
    HValue GetInputValue() override;

private:
    // The whole input object is kept, not one value, because a date may come from "Text<id>" or
    // from several page values.
    HDBFormFieldInput m_input;
};

class HDBVantoRecordDateTimeValueEditor : public HDBRecordDateTimeValueEditor {
public:
    HDBVantoRecordDateTimeValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordDateTimeValueEditor(field), m_input(field, parameters) {}
    HValue GetInputValue() override;

private:
    HDBFormFieldInput m_input;
};

// "Text<id>" is parsed as a time, like the date forms.
class HDBVantoRecordTimeValueEditor : public HDBRecordTimeValueEditor {
public:
    HDBVantoRecordTimeValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordTimeValueEditor(field), m_input(field, parameters) {}
    HValue GetInputValue() override;

private:
    HDBFormFieldInput m_input;
};

class HDBVantoRecordTimeSpanValueEditor : public HDBRecordTimeSpanValueEditor {
public:
    HDBVantoRecordTimeSpanValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordTimeSpanValueEditor(field), m_input(field, parameters) {}
    // The four parts are separate parameters, "12_Day" to "12_Second" for field 12, and each is
    // handed on as text; nothing is converted to a number or combined here.
    std::string GetDays() override { return m_input.Text("_Day"); }
    std::string GetHours() override { return m_input.Text("_Hour"); }
    std::string GetMinutes() override { return m_input.Text("_Minute"); }
    std::string GetSeconds() override { return m_input.Text("_Second"); }

private:
    HDBFormFieldInput m_input;
};

class HDBVantoRecordFileValueEditor : public HDBRecordFileValueEditor {
public:
    HDBVantoRecordFileValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordFileValueEditor(field), m_input(field, parameters) {}
    std::vector<uint32_t> GetDraftFileIDs() override;
    // The mark is made per item: for field 12 and item 7 the parameter is "12_Delete_7".
    bool IsMarkedForDeletion(uint32_t itemID) override;
    bool IsBatchEntry() override;

private:
    HDBFormFieldInput m_input;
};

class HDBVantoRecordApplicationValueEditor : public HDBRecordApplicationValueEditor {
public:
    HDBVantoRecordApplicationValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordApplicationValueEditor(field), m_input(field, parameters) {}
    // Hands on the HValue itself, where the count button editor below hands on text.
    HValue GetInput() override { return m_input.Value(); }

private:
    HDBFormFieldInput m_input;
};

class HDBVantoRecordCountButtonValueEditor : public HDBRecordCountButtonValueEditor {
public:
    HDBVantoRecordCountButtonValueEditor(HDBField* field, const HProperties& parameters)
        : HDBRecordCountButtonValueEditor(field), m_input(field, parameters) {}
    // The count is passed as text; this class makes no conversion to a number.
    std::string GetInput() override { return m_input.Text(); }

private:
    HDBFormFieldInput m_input;
};
