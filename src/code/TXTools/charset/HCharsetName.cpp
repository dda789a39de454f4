// Charset names as the program's peers spell them, mapped to the ICU converter
// that reads them the way Japanese Windows clients write them; outgoing mail
// writes ISO-2022-JP in the plain form every mail reader reads.
#include "TXTools/charset/HCharset.h"

#include "TXTools/strings/ZeroTerminatedText.h"

const char* GetConverterName(const char* charset)
{
    static const struct {
        const char* charset;
        const char* converter;
    } kConverters[] = {
        {"ISO-2022-JP", "ISO_2022,locale=ja,version=4"},
        {"Shift_JIS", "ibm-943_P15A-2003"},
        {"EUC-JP", "ibm-33722_P12A_P12A-2009_U2"},
        {"GB2312", "gb18030"},
        {"GBK", "gb18030"},
    };
    if (!charset)
        return "UTF-8";
    for (const auto& entry : kConverters) {
        if (StrICmp(charset, entry.charset) == 0)
            return entry.converter;
    }
    return charset;
}

const char kMailIso2022JpConverter[] = "ISO_2022,locale=ja,version=0";

const char* GetMailConverterName(const char* charset)
{
    return charset && StrICmp(charset, "ISO-2022-JP") == 0 ? kMailIso2022JpConverter : GetConverterName(charset);
}

UConverter* OpenConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    return U_SUCCESS(status) ? converter : nullptr;
}
