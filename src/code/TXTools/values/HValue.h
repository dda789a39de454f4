// HValue: the one value type of the system (script arguments and results,
// stored properties, index keys): a 32-bit tag and an 8-byte payload, copied
// by value. Only text values own anything: one reference to an HBasicString
// buffer, so copies share the text. Non-text values format their text form
// into one process-wide string that the next such call overwrites.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

class HDatabaseBuffer;
class HObject;

class HValue {
public:
    enum Tag : int32_t {
        kEmpty = 0,
        kInteger = 1,
        kReal = 2,
        kString = 3,
        kTimeStamp = 4,
        kDate = 5,
        kTime = 6,
        kDateTime = 7,
        kObject = 0x1001,  // not owned: no reference is held
    };

    HValue() = default;
    HValue(const HValue& other);
    HValue& operator=(const HValue& other);
    ~HValue() { ReleaseText(); }

    // The shared empty value that operations answer when they have nothing.
    static const HValue& GetNullValue();

    int32_t GetTag() const { return m_tag; }

    // Each setter releases a previous text first.
    HValue& Clear();
    HValue& SetInt(int32_t number);
    HValue& SetReal(double number);
    // length < 0: up to the zero byte; a null text gives an empty text value.
    HValue& SetString(const char* text, int length = -1);
    // Shares the string's buffer when this value held no text buffer.
    HValue& SetString(const HBasicString<>& text);
    HValue& SetTimeStamp(int32_t seconds);
    HValue& SetDate(const HDate& date);
    HValue& SetTime(const HTime& time);
    HValue& SetDateTime(const HDateTime& dateTime);
    HValue& SetObject(HObject* object);

    // Texts read as a decimal integer (leading blanks, sign, digits; 0 when
    // none; clamped to 32 bits); reals truncated toward 0 (INT32_MIN when out
    // of range); time stamps their seconds; every other tag 0.
    int32_t GetInt() const;
    uint32_t GetDWord() const { return static_cast<uint32_t>(GetInt()); }
    double GetDouble() const;
    // The text form: a text value's own text, valid while the value keeps
    // it; for every other tag the process-wide string, valid only until the
    // next GetString of a non-text value anywhere in the process.
    const char* GetString() const;
    // A text value's text (the empty text without buffer); null otherwise.
    const char* GetText() const;
    // The seconds of a time-stamp value; a shared 0 for every other tag.
    const int32_t& GetTimeStamp() const;
    // Into this value, into a shared date-time that the next time-stamp
    // conversion overwrites (tag 4), or to the shared none date or time.
    const HDate* GetDate() const;
    const HDateTime* GetDateTime() const;
    const HTime* GetTime() const;
    // The object of an object value, else null.
    HObject* GetObject() const;

    // Different tags order by tag; integers, reals and time stamps by sign;
    // texts by unsigned bytes with the empty text first; dates and times by
    // their own Compare; objects 0 when the same, else 1. Only the sign of
    // the result means anything.
    int Compare(const HValue& other) const;
    bool operator==(const HValue& other) const { return m_tag == other.m_tag && Compare(other) == 0; }
    bool operator!=(const HValue& other) const { return !(*this == other); }

    // Tag 0, or a text value with an empty text; an integer 0 is not empty.
    bool IsEmpty() const;

    // Sets the value from a text form: "ts.", "da.", "tm.", "dt." forms, a
    // decimal integer text, else a text value. No validity is required of
    // dates and times. The text ends at a zero byte or after length bytes;
    // a null or empty text gives an empty text value.
    void Parse(const char* text, int length);
    // A text value that is a decimal number text becomes a real: true.
    // Any other value is unchanged: false.
    bool ConvertToDouble();
    // The value becomes the real number its folded text form spells, or empty.
    void NormalizeNumber();

    // The stored form: the tag as a signed 32-bit number, then the payload
    // the tag calls for (an object value is its tag alone). Defined with the
    // store stream in the object model.
    void Read(HDatabaseBuffer& stream);
    void Write(HDatabaseBuffer& stream) const;

private:
    void ReleaseText();
    void SetPayload(Tag tag, const HDateTime& bytes);
    HValue& SetNumber(Tag tag, int32_t number);

    int32_t m_tag = kEmpty;
    union Payload {
        int32_t integer;     // integers and time stamps
        double real;
        char* text;          // data pointer of an HBasicString buffer, one reference held
        HDateTime dateTime;  // a date is its first 4 bytes, a time its last 4
        HObject* object;
    } m_payload{.dateTime = {}};
};

static_assert(sizeof(HValue) == 16, "HValue is a tag and an 8-byte payload");

// Decimal integer texts: "0", or an optional '-', a digit 1-9 and further
// digits, at most 9 digits in all, nothing else within length.
bool IsIntegerText(const char* text, int length);
// Decimal number texts without exponent, '+', blanks or superfluous zeros:
// "0", "0.5", ".5", "-0.5", "12.25"; at most 14 characters (15 with a
// leading '-' or '.').
bool IsDecimalNumberText(const char* text, int length);
