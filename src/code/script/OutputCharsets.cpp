// The two converter slots of the page output (see OutputCharsets.h).
#include "script/OutputCharsets.h"

#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

// Opens ICU converters for two process-wide slots and sends text through the second to find out
// what its charset cannot hold. Open closes the old converter, creates the new one, attaches the
// slot's report to it and, for Japanese charsets, sets the substitution character.
// ApplyPreOutputCharset encodes and decodes with that one converter and delivers a result only if
// something was substituted.
bool IsJapaneseCharset(const char* charset)
{
    return StrICmp(charset, "Shift_JIS") == 0 || StrICmp(charset, "EUC-JP") == 0 ||
           StrICmp(charset, "ISO-2022-JP") == 0;
}

void SetGetaSubstitution(UConverter* converter)
{
    static const UChar kGeta[] = {0x3013};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstString(converter, kGeta, 1, &status);
}

} // namespace

int HOutputConverterSlot::Open(const char* charset, bool ncr)
{
    Close();
    if (!charset || StrICmp(charset, "UTF-8") == 0)
        return 1;
    m_converter = OpenConverter(GetOutputConverterName(charset));
    if (!m_converter)
        return 0;
    m_report.characterReferences = ncr;
    // The callback gets the address of the slot's own report, so the NCR switch is stored there
    // first.
    if (!SetReportingFromUnicodeCallback(m_converter, &m_report)) {
        Close();
        return 0;
    }
    if (IsJapaneseCharset(charset))
        SetGetaSubstitution(m_converter);
    return 1;
}

void HOutputConverterSlot::Close()
{
    if (m_converter)
        ucnv_close(m_converter);
    // The null pointer lets Close run twice, as when Open fails and the destructor follows; the
    // new report drops the old findings and NCR switch.
    m_converter = nullptr;
    m_report = HConversionReport();
}

HOutputConverterSlot& GetOutputSlot()
{
    static HOutputConverterSlot slot;
    return slot;
}

HOutputConverterSlot& GetPreOutputSlot()
{
    static HOutputConverterSlot slot;
    return slot;
}

const char* GetOutputConverterName(const char* charset)
{
    if (StrICmp(charset, "Shift_JIS") == 0)
        return "ibm-943_P15A-2003";
    if (StrICmp(charset, "EUC-JP") == 0)
        return "ibm-33722_P12A_P12A-2009_U2";
    return charset;
}

int SetOutputEncoding(const char* charset, bool ncr)
{
    return GetOutputSlot().Open(charset, ncr);
}

int SetPreOutputConverter(const char* charset, bool ncr)
{
    return GetPreOutputSlot().Open(charset, ncr);
}

bool ApplyPreOutputCharset(const HBasicString<>& text, HBasicString<>& out)
{
    HOutputConverterSlot& slot = GetPreOutputSlot();
    if (!slot.GetConverter())
        return false;
    HBasicString<0, char> bytes;
    int substituted = 0;
    text.Encode(slot.GetConverter(), bytes, slot.IsNCR(), &substituted);
    // Nothing was lost, so the decoding is skipped and out stays untouched.
    if (!substituted)
        return false;
    out.Decode(slot.GetConverter(), bytes);
    return true;
}
