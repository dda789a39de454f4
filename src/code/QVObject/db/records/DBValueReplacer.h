// The value replacers of a bulk edit: one per affected field, each changing
// that field of one record at a time. Replace type 0 replaces matching
// values (the old value by the new one), any other type overwrites the
// field with the new value. Each change goes through a temporary value
// editor of the field's type whose input is the replacement, so that the
// type's checks, the field index and the record change set work as in the
// record form. Where the old and new values come from is left to the
// subclasses (the replace form: DBValueReplacerForm.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/db/editors/DBTypedEditor.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HTime.h"

class HDBField;
class HObject;

class HDBRecordValueReplacer {
public:
    // The field is not owned and outlives the replacer.
    explicit HDBRecordValueReplacer(HDBField* field) : m_field(field) {}
    virtual ~HDBRecordValueReplacer() = default;
    HDBRecordValueReplacer(const HDBRecordValueReplacer&) = delete;
    HDBRecordValueReplacer& operator=(const HDBRecordValueReplacer&) = delete;

    // True when the record's field was written. A refused replacement
    // throws and leaves the record's value and the index as they were.
    virtual bool Replace(HObject* record, int32_t replaceType) = 0;

    HDBField* GetField() const { return m_field; }

protected:
    // The edit of the record through the editor: EditValue with the input.
    void Edit(HDBRecordValueEditor& editor, HObject* record);
    const HValue& CurrentValue(HObject* record) const;

private:
    HDBField* m_field;
};

// The text families: the old and the new value are texts.
class HDBTextValueReplacer : public HDBRecordValueReplacer {
public:
    using HDBRecordValueReplacer::HDBRecordValueReplacer;
    virtual std::string GetOldValue() = 0;
    virtual std::string GetNewValue() = 0;

protected:
    // A nested editor of the string family whose input text is given.
    template <class Editor>
    class HDBReplaceTextEditor : public Editor {
    public:
        HDBReplaceTextEditor(HDBField* field, std::string text) : Editor(field), m_text(std::move(text)) {}
        std::string GetInputText() override { return m_text; }

    private:
        std::string m_text;
    };
    // The text with every exact-case occurrence of the old text replaced by
    // the new text, left to right and not overlapping, once a search without
    // regard to ASCII case finds it; false when nothing was replaced.
    bool ReplaceOccurrences(const std::string& current, std::string& result);
};

// String and Text fields.
class HDBStringValueReplacer : public HDBTextValueReplacer {
public:
    using HDBTextValueReplacer::HDBTextValueReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;

    using HDBReplaceStringValueEditor = HDBReplaceTextEditor<HDBRecordStringValueEditor>;
};

class HDBImageValueReplacer : public HDBTextValueReplacer {
public:
    using HDBTextValueReplacer::HDBTextValueReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;

    using HDBReplaceImageValueEditor = HDBReplaceTextEditor<HDBRecordImageValueEditor>;
};

// URL fields: the link and, with "Alias" set, the stored link text.
class HDBURLValueReplacer : public HDBTextValueReplacer {
public:
    using HDBTextValueReplacer::HDBTextValueReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;

    class HDBReplaceURLValueEditor : public HDBRecordURLValueEditor {
    public:
        HDBReplaceURLValueEditor(HDBField* field, std::string url, std::string alias)
            : HDBRecordURLValueEditor(field), m_url(std::move(url)), m_alias(std::move(alias)) {}
        std::string GetInputText() override { return m_url; }
        std::string GetAliasInput() override { return m_alias; }

    private:
        std::string m_url;
        std::string m_alias;
    };
};

// Radio and Select fields: the whole value must equal the old text.
class HDBSelectValueReplacer : public HDBTextValueReplacer {
public:
    using HDBTextValueReplacer::HDBTextValueReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;

    using HDBReplaceSelectValueEditor = HDBReplaceTextEditor<HDBRecordStringValueEditor>;
};

class HDBUserValueReplacer : public HDBTextValueReplacer {
public:
    using HDBTextValueReplacer::HDBTextValueReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;

    using HDBReplaceUserValueEditor = HDBReplaceTextEditor<HDBRecordUserValueEditor>;
};

// CheckBoxList fields: one item of the value is exchanged; the new item
// takes its place in the order of the field's options.
class HDBCheckBoxListValueReplacer : public HDBTextValueReplacer {
public:
    // Keeps a copy of the field's "Options" texts.
    explicit HDBCheckBoxListValueReplacer(HDBField* field);
    bool Replace(HObject* record, int32_t replaceType) override;

    // The items with the new text inserted: appended when it is no option
    // or no item is left, else before the first item that is no option or
    // comes later among the options.
    static void InsertItem(std::vector<std::string>& items, const std::string& text,
                           const std::vector<std::string>& options);

    using HDBReplaceCheckBoxListValueEditor = HDBReplaceTextEditor<HDBRecordStringValueEditor>;

private:
    std::vector<std::string> m_options;
};

class HDBBooleanValueReplacer : public HDBRecordValueReplacer {
public:
    using HDBRecordValueReplacer::HDBRecordValueReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;
    virtual int32_t GetOldValue() = 0;
    virtual int32_t GetNewValue() = 0;

    class HDBReplaceBooleanValueEditor : public HDBRecordBooleanValueEditor {
    public:
        HDBReplaceBooleanValueEditor(HDBField* field, int32_t input) : HDBRecordBooleanValueEditor(field), m_input(input) {}
        HValue GetInput() override { return HValue().SetInt(m_input); }

    private:
        int32_t m_input;
    };
};

// Recomputes the calculated fields that depend on the field, in "Fields"
// order, through their calculators of that kind (timeCalculators: "TimeCalc"
// children, else "Calc" children); each changed value moves in its index
// and goes into the record change set.
void RecalculateDependentFields(HDBField* field, HObject* record, bool timeCalculators);

class HDBNumberValueReplacer : public HDBRecordValueReplacer {
public:
    using HDBRecordValueReplacer::HDBRecordValueReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;
    virtual double GetOldValue() = 0;
    virtual double GetNewValue() = 0;

    class HDBReplaceNumberValueEditor : public HDBRecordNumberValueEditor {
    public:
        HDBReplaceNumberValueEditor(HDBField* field, double input) : HDBRecordNumberValueEditor(field), m_input(input) {}
        HValue GetInput() override { return HValue().SetReal(m_input); }

    private:
        double m_input;
    };
};

class HDBDateTimeBaseReplacer : public HDBRecordValueReplacer {
public:
    using HDBRecordValueReplacer::HDBRecordValueReplacer;
    bool Replace(HObject* record, int32_t replaceType) override = 0;
    // The dependent TimeCalc fields of the record computed again.
    virtual void RecalculateDependents(HObject* record);

protected:
    // A nested editor of the date family whose input value is given.
    template <class Editor>
    class HDBReplaceMomentEditor : public Editor {
    public:
        HDBReplaceMomentEditor(HDBField* field, HValue input) : Editor(field), m_input(std::move(input)) {}
        HValue GetInputValue() override { return m_input; }

    private:
        HValue m_input;
    };
    // The edit with the input when the type overwrites or matches says so,
    // then the dependents; true when edited.
    bool EditWith(HDBRecordValueEditor& editor, HObject* record, bool edit);
};

class HDBDateValueReplacer : public HDBDateTimeBaseReplacer {
public:
    using HDBDateTimeBaseReplacer::HDBDateTimeBaseReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;
    virtual HDate GetOldValue() = 0;
    virtual HDate GetNewValue() = 0;

    using HDBReplaceDateValueEditor = HDBReplaceMomentEditor<HDBRecordDateValueEditor>;
};

class HDBTimeValueReplacer : public HDBDateTimeBaseReplacer {
public:
    using HDBDateTimeBaseReplacer::HDBDateTimeBaseReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;
    virtual HTime GetOldValue() = 0;
    virtual HTime GetNewValue() = 0;

    using HDBReplaceTimeValueEditor = HDBReplaceMomentEditor<HDBRecordTimeValueEditor>;
};

class HDBDateTimeValueReplacer : public HDBDateTimeBaseReplacer {
public:
    using HDBDateTimeBaseReplacer::HDBDateTimeBaseReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;
    virtual HDateTime GetOldValue() = 0;
    virtual HDateTime GetNewValue() = 0;

    using HDBReplaceDateTimeValueEditor = HDBReplaceMomentEditor<HDBRecordDateTimeValueEditor>;
};

// The parts of the seconds in the units the field counts ("UnitDay",
// "UnitHour", "UnitMinute", "UnitSecond" set), largest first: days, hours,
// minutes, seconds; the parts of other units empty, a rest below the
// smallest counted unit dropped.
struct HDBTimeSpanParts {
    std::string parts[4];
};
HDBTimeSpanParts SplitTimeSpan(int32_t seconds, HObject& field);

class HDBTimeSpanValueReplacer : public HDBDateTimeBaseReplacer {
public:
    using HDBDateTimeBaseReplacer::HDBDateTimeBaseReplacer;
    bool Replace(HObject* record, int32_t replaceType) override;
    virtual int32_t GetOldValue() = 0;
    virtual int32_t GetNewValue() = 0;

    class HDBReplaceTimeSpanValueEditor : public HDBRecordTimeSpanValueEditor {
    public:
        HDBReplaceTimeSpanValueEditor(HDBField* field, HDBTimeSpanParts parts)
            : HDBRecordTimeSpanValueEditor(field), m_parts(std::move(parts)) {}
        std::string GetDays() override { return m_parts.parts[0]; }
        std::string GetHours() override { return m_parts.parts[1]; }
        std::string GetMinutes() override { return m_parts.parts[2]; }
        std::string GetSeconds() override { return m_parts.parts[3]; }

    private:
        HDBTimeSpanParts m_parts;
    };
};
