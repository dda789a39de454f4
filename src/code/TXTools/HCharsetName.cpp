// Charset names as the program's peers spell them, mapped to the ICU converter
// that reads them the way Japanese Windows clients write them.
#include "TXTools/HCharset.h"

#include "TXTools/ZeroTerminatedText.h"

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

UConverter* OpenConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    return U_SUCCESS(status) ? converter : nullptr;
}
