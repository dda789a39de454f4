// Record value viewers: each writes one field value (or one piece of record
// information) of a record to the page output as an HTML fragment, through
// a value getter that finds the value. There is one class per kind of
// presentation; the factory (HDBRecordValueViewerFactory.h) picks it from
// the field type and keeps every viewer it made. Whatever a viewer writes
// of a stored value is escaped for where it stands, and links are written
// only for the schemes http, https and mailto. An empty value is "<br>".
#pragma once

#include <cstdint>
#include <memory>

#include "QVObject/db/values/DBValueFormatSpans.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "QVObject/db/viewers/DBNumberValueOutput.h"
#include "TXTools/strings/HBasicString.h"

class HArgs;
class HDBDateTimeValueFormat;

class HDBRecordValueViewer {
public:
    explicit HDBRecordValueViewer(HDBValueGetter* getter) : m_getter(getter) {}
    virtual ~HDBRecordValueViewer() = default;
    HDBRecordValueViewer(const HDBRecordValueViewer&) = delete;
    HDBRecordValueViewer& operator=(const HDBRecordValueViewer&) = delete;

    // The HTML fragment of the record's value.
    virtual void Write(HObject* record) = 0;
    // The value in its text form; as Write unless a viewer says otherwise.
    virtual void WriteText(HObject* record) { Write(record); }
    // An option from a script's argument list; the shared null value.
    virtual const HValue* SetOption(HArgs& args);

    // Set by the cell writers when a script asks for plain output: no rich
    // text, and inline images aligned to the text.
    void SetPlain(int32_t plain) { m_plain = plain; }
    int32_t IsPlain() const { return m_plain; }
    HDBValueGetter* GetGetter() const { return m_getter; }

protected:
    // Not owned: getters belong to their factory.
    HDBValueGetter* m_getter;
    int32_t m_plain = 0;
};

// "<br>", the form of every empty value.
void PutEmptyValue();
// The text escaped for HTML text: "&" as chosen, "'" as chosen, always
// '"', "<" and ">".
void PutValueText(const HValue& value, bool escapeAmp, bool escapeApos);
// A stored link may be written as a link: an explicit http, https or mailto
// scheme (ASCII case ignored). Relative or other links are not.
bool IsViewableLinkURL(const char* url);

class HDBStringValueViewer : public HDBRecordValueViewer {
public:
    using HDBRecordValueViewer::HDBRecordValueViewer;
    void Write(HObject* record) override;
};

// String and Text fields (and the creator and modifier): line by line with
// addresses as links, cut to the view's "Chop", or the field's rich text
// when the view enables it and the system allows HTML.
class HDBLinesValueViewer : public HDBRecordValueViewer {
public:
    // entry: the view's format entry of the field (null: none).
    HDBLinesValueViewer(HDBValueGetter* getter, HObject* entry);
    void Write(HObject* record) override;
    // Switches the viewer to text mode for the rest of its life.
    void WriteText(HObject* record) override;

private:
    int32_t m_chop = 0;
    bool m_richText = false;
    bool m_textMode = false;
};

class HDBNumberValueViewer : public HDBRecordValueViewer {
public:
    HDBNumberValueViewer(HDBValueGetter* getter, HDBNumberValueFormat& format);
    void Write(HObject* record) override;
    virtual void WriteEmpty();

protected:
    void WriteNumber(const HValue& value);

private:
    HDBNumberOutputChain m_chain;
};

// "設定を確認してください" in a "calc-error" span when the calculation has no
// value for a record it found.
void PutCalcError();

class HDBCalculateValueViewer : public HDBNumberValueViewer {
public:
    HDBCalculateValueViewer(HDBFieldValueGetter* getter, HDBNumberValueFormat& format);
    void Write(HObject* record) override;
    virtual void WriteCalcError() { PutCalcError(); }

private:
    HDBFieldValueGetter* m_calculate;
};

class HDBURLValueViewer : public HDBRecordValueViewer {
public:
    explicit HDBURLValueViewer(HDBURLValueGetter* getter);
    void Write(HObject* record) override;

private:
    HDBURLValueGetter* m_url;
};

// A value that is empty or a number 0 (also the text "0") is unchecked and
// shows "<br>"; any other value the check image.
class HDBBooleanValueViewer : public HDBRecordValueViewer {
public:
    using HDBRecordValueViewer::HDBRecordValueViewer;
    void Write(HObject* record) override;
    // "1<br>" or "0<br>".
    void WriteText(HObject* record) override;
    static bool IsChecked(const HValue& value);
};

class HDBDateValueViewer : public HDBRecordValueViewer {
public:
    HDBDateValueViewer(HDBValueGetter* getter, HDBDateTimeValueFormat* format)
        : HDBRecordValueViewer(getter), m_format(format)
    {
    }
    void Write(HObject* record) override;

private:
    HDBDateTimeValueFormat* m_format;
};

class HDBTimeValueViewer : public HDBRecordValueViewer {
public:
    HDBTimeValueViewer(HDBValueGetter* getter, HDBDateTimeValueFormat* format, bool seconds)
        : HDBRecordValueViewer(getter), m_format(format), m_seconds(seconds)
    {
    }
    void Write(HObject* record) override;

private:
    HDBDateTimeValueFormat* m_format;
    bool m_seconds;
};

class HDBDateTimeValueViewer : public HDBRecordValueViewer {
public:
    HDBDateTimeValueViewer(HDBValueGetter* getter, HDBDateTimeValueFormat* format, bool seconds)
        : HDBRecordValueViewer(getter), m_format(format), m_seconds(seconds)
    {
    }
    void Write(HObject* record) override;

private:
    HDBDateTimeValueFormat* m_format;
    bool m_seconds;
};

// Seconds as "jp" (1日2時間), "en" (26h5m) or the colon form.
class HDBTimeSpanValueViewer : public HDBRecordValueViewer {
public:
    // From the settings field's units and "ViewFormat".
    HDBTimeSpanValueViewer(HDBValueGetter* getter, HObject& settings);
    void Write(HObject* record) override;

private:
    HTimeSpanUnits m_units;
    HBasicString<> m_format;
};

// Years * 10000 + months * 100 + days as "jp" (2年3ヶ月), "en" (2y3m) or
// "2,3".
class HDBDateSpanValueViewer : public HDBRecordValueViewer {
public:
    // From the settings field's "UnitYear", "UnitMonth", "ViewFormat" and
    // "RoundUp".
    HDBDateSpanValueViewer(HDBValueGetter* getter, HObject& settings);
    void Write(HObject* record) override;

private:
    bool m_years;
    bool m_months;
    bool m_roundUp;
    HBasicString<> m_format;
};

// TimeCalc and CurTimeCalc: the inner viewer of the result type writes, the
// calculation error aside.
class HDBTimeCalcValueViewer : public HDBRecordValueViewer {
public:
    // inner: may be null; not owned.
    HDBTimeCalcValueViewer(HDBFieldValueGetter* getter, HDBRecordValueViewer* inner);
    void Write(HObject* record) override;
    virtual void WriteCalcError() { PutCalcError(); }

private:
    HDBRecordValueViewer* m_inner;
    HDBFieldValueGetter* m_calculate;
};

// "2月5日 (月)": month, day and weekday of a calendar view's key column.
class HDBCalendarKeyValueViewer : public HDBRecordValueViewer {
public:
    using HDBRecordValueViewer::HDBRecordValueViewer;
    void Write(HObject* record) override;
};

// A comma-separated selection, one item a line when "VerticalDirection".
class HDBCheckBoxListValueViewer : public HDBRecordValueViewer {
public:
    HDBCheckBoxListValueViewer(HDBValueGetter* getter, HObject* settings)
        : HDBRecordValueViewer(getter), m_settings(settings)
    {
    }
    void Write(HObject* record) override;

private:
    HObject* m_settings;
};

// The getter of fields that may not be shown: every value is the null value.
class HDBEmptyValueGetter : public HDBValueGetter {
public:
    const HValue& GetValue(HObject* record) override;
    const HValue& GetPlainText(HObject* record) override { return GetValue(record); }
};

// Fields that may not be shown: always "<br>".
class HDBEmptyValueViewer : public HDBRecordValueViewer {
public:
    using HDBRecordValueViewer::HDBRecordValueViewer;
    void Write(HObject*) override { PutEmptyValue(); }
};
