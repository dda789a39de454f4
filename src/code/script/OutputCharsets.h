// The character sets of the page output: the output slot converts all page
// text from UTF-8 into the response charset, the pre-output slot lets the
// escaping writers see in UTF-8 what that charset would lose (the text is
// passed through it and back). Each slot is empty (UTF-8, no conversion) or
// holds an ICU converter with its NCR switch; slots live for the process and
// each switch closes the previous converter.
#pragma once

#include <unicode/ucnv.h>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/charset/HCharset.h"

class HOutputConverterSlot {
public:
    HOutputConverterSlot() = default;
    HOutputConverterSlot(const HOutputConverterSlot&) = delete;
    HOutputConverterSlot& operator=(const HOutputConverterSlot&) = delete;
    ~HOutputConverterSlot() { Close(); }

    // Closes the converter held; a null charset or "UTF-8" leaves the slot
    // empty (1). Otherwise opens the charset's converter: 0, slot empty,
    // when ICU has none. Characters the charset lacks become "&#N;" with
    // ncr, else the substitution, which is U+3013 for the Japanese charsets.
    int Open(const char* charset, bool ncr);
    void Close();
    // Null when the slot is empty.
    UConverter* GetConverter() const { return m_converter; }
    bool IsNCR() const { return m_report.characterReferences; }
    // What the conversions since the last Open met.
    const HConversionReport& GetReport() const { return m_report; }

private:
    UConverter* m_converter = nullptr;
    HConversionReport m_report;
};

HOutputConverterSlot& GetOutputSlot();
HOutputConverterSlot& GetPreOutputSlot();

// The ICU converter name of a charset: "Shift_JIS" and "EUC-JP" (ASCII case
// ignored) name IBM tables; every other name goes to ICU as it is.
const char* GetOutputConverterName(const char* charset);
// Open on the output slot and on the pre-output slot.
int SetOutputEncoding(const char* charset, bool ncr);
int SetPreOutputConverter(const char* charset, bool ncr);
// The text passed through the pre-output charset and back into out; false
// when there is no pre-output charset or nothing needed substituting, and
// the caller then writes its text as it is.
bool ApplyPreOutputCharset(const HBasicString<>& text, HBasicString<>& out);
