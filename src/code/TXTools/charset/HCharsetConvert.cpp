// Conversions between UTF-8 strings and other charsets through ICU converters.
// Our callbacks substitute and record what happened instead of stopping, so a
// conversion always produces text and reports unmappable characters and
// illegal input separately. Cached converters get their previous callbacks back
// after every call so that conversions do not influence each other.
#include "TXTools/charset/HCharset.h"
#include "TXTools/strings/TextChecks.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <unicode/ucnv_cb.h>
#include <unicode/utf8.h>

namespace {

void U_CALLCONV ToUnicodeCallback(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                                  UConverterCallbackReason reason, UErrorCode* status)
{
    auto* conversion = static_cast<HConversionReport*>(const_cast<void*>(context));
    if (reason == UCNV_UNASSIGNED)
        conversion->substituted = true;
    else if (reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR)
        conversion->error = true;
    else
        return;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteSub(args, 0, status);
}

void WriteCharacterReference(UConverterFromUnicodeArgs* args, UChar32 codePoint, UErrorCode* status)
{
    char text[16];
    const int length = snprintf(text, sizeof text, "&#%d;", static_cast<int>(codePoint));
    UChar reference[16];
    for (int i = 0; i < length; ++i)
        reference[i] = static_cast<UChar>(text[i]);
    const UChar* source = reference;
    ucnv_cbFromUWriteUChars(args, &source, reference + length, 0, status);
}

void U_CALLCONV FromUnicodeCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t,
                                    UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* status)
{
    auto* conversion = static_cast<HConversionReport*>(const_cast<void*>(context));
    if (reason == UCNV_UNASSIGNED) {
        conversion->substituted = true;
        *status = U_ZERO_ERROR;
        if (conversion->characterReferences)
            WriteCharacterReference(args, codePoint, status);
        else
            ucnv_cbFromUWriteSub(args, 0, status);
    } else if (reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        conversion->error = true;
        *status = U_ZERO_ERROR;
        ucnv_cbFromUWriteSub(args, 0, status);
    }
}

// Installs one of our callbacks for the lifetime of the scope and puts the
// converter's previous callback back at its end.
template <class Action, void (*SetCallback)(UConverter*, Action, const void*, Action*, const void**, UErrorCode*)>
class HCallbackScope {
public:
    HCallbackScope(UConverter* converter, Action action, HConversionReport* context)
        : m_converter(converter)
    {
        UErrorCode status = U_ZERO_ERROR;
        SetCallback(converter, action, context, &m_previousAction, &m_previousContext, &status);
        m_installed = U_SUCCESS(status);
    }
    ~HCallbackScope()
    {
        if (!m_installed)
            return;
        UErrorCode status = U_ZERO_ERROR;
        SetCallback(m_converter, m_previousAction, m_previousContext, nullptr, nullptr, &status);
    }
    HCallbackScope(const HCallbackScope&) = delete;
    HCallbackScope& operator=(const HCallbackScope&) = delete;
    bool IsInstalled() const { return m_installed; }

private:
    UConverter* m_converter;
    Action m_previousAction = nullptr;
    const void* m_previousContext = nullptr;
    bool m_installed = false;
};

using HToUnicodeScope = HCallbackScope<UConverterToUCallback, ucnv_setToUCallBack>;
using HFromUnicodeScope = HCallbackScope<UConverterFromUCallback, ucnv_setFromUCallBack>;

UConverter* GetShiftJISConverter()
{
    static UConverter* converter = OpenConverter(GetConverterName("Shift_JIS"));
    return converter;
}

UConverter* GetUTF8Converter()
{
    static UConverter* converter = OpenConverter("UTF-8");
    return converter;
}


struct HConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The body of Decode for bytes outside the output's buffer.
int DecodeInto(HBasicString<>& out, UConverter* converter, const char* bytes, int length)
{
    HConversionReport context;
    HToUnicodeScope callback(converter, ToUnicodeCallback, &context);
    if (!callback.IsInstalled())
        return 0;
    out.Reserve(length + 1);
    ucnv_reset(converter);
    UErrorCode status = U_ZERO_ERROR;
    int32_t size = ucnv_toAlgorithmic(UCNV_UTF8, converter, out.GetBuffer(), length, bytes, length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.Reserve(size + 1);
        status = U_ZERO_ERROR;
        size = ucnv_toAlgorithmic(UCNV_UTF8, converter, out.GetBuffer(), size, bytes, length, &status);
    }
    if (U_FAILURE(status)) {
        out.Release();
        return 0;
    }
    out.SetLength(size);
    return context.error ? 0 : 1;
}

} // namespace

bool IsWellFormedUTF8(const char* text, int32_t length)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

bool SetReportingFromUnicodeCallback(UConverter* converter, HConversionReport* report)
{
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, FromUnicodeCallback, report, nullptr, nullptr, &status);
    return U_SUCCESS(status);
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Decode(UConverter* converter, const char* bytes, int length)
    requires(Kind == 1)
{
    if (!converter)
        return 0;
    if (!bytes)
        bytes = "";
    if (length < 0)
        length = static_cast<int>(strlen(bytes));
    if (!this->IsInBuffer(bytes))
        return DecodeInto(*this, converter, bytes, length);
    // A sharer keeps our own text alive: the result then goes to a new buffer.
    HBasicString<> source;
    source.Copy(*this);
    return DecodeInto(*this, converter, bytes, length);
}
template int HBasicString<1, int>::Decode(UConverter*, const char*, int);

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Decode(UConverter* converter, const HBasicString<0, char>& bytes)
    requires(Kind == 1)
{
    return Decode(converter, bytes.GetText(), bytes.GetLength());
}
template int HBasicString<1, int>::Decode(UConverter*, const HBasicString<0, char>&);

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::DecodeShiftJIS(const HBasicString<0, char>& bytes)
    requires(Kind == 1)
{
    return Decode(GetShiftJISConverter(), bytes);
}
template int HBasicString<1, int>::DecodeShiftJIS(const HBasicString<0, char>&);

// The UTF-8 side is read by our own UTF-8 converter rather than ICU's internal
// one, so that malformed UTF-8 reaches our callback and fails the conversion
// instead of passing silently. It becomes U+FFFD on the way, which the target
// charset writes as it writes any other character it may lack.
template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::Encode(UConverter* converter, HBasicString<0, char>& out,
                                         bool characterReferences, int* substituted) const
    requires(Kind == 1)
{
    UConverter* reader = GetUTF8Converter();
    if (!converter || !reader)
        return 0;
    HConversionReport context;
    context.characterReferences = characterReferences;
    HFromUnicodeScope fromCallback(converter, FromUnicodeCallback, &context);
    HToUnicodeScope toCallback(reader, ToUnicodeCallback, &context);
    if (!fromCallback.IsInstalled() || !toCallback.IsInstalled())
        return 0;

    out.Reserve(this->GetLength() + 1);
    char* base = out.GetBuffer();
    char* target = base;
    const char* source = this->GetText();
    const char* sourceLimit = source + this->GetLength();
    UChar pivot[256];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    UErrorCode status = U_ZERO_ERROR;
    for (bool reset = true;; reset = false) {
        status = U_ZERO_ERROR;
        // One byte of the buffer stays free for the terminator.
        ucnv_convertEx(converter, reader, &target, base + out.GetCapacity() - 1, &source, sourceLimit, pivot,
                       &pivotSource, &pivotTarget, pivot + 256, reset, true, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        const int written = static_cast<int>(target - base);
        out.SetLength(written);
        out.Reserve(out.GetCapacity() + 1);
        base = out.GetBuffer();
        target = base + written;
    }
    if (U_FAILURE(status)) {
        out.Empty();
        return 0;
    }
    out.SetLength(static_cast<int>(target - base));
    if (substituted)
        *substituted = context.substituted ? 1 : 0;
    return context.error ? 0 : 1;
}
template int HBasicString<1, int>::Encode(UConverter*, HBasicString<0, char>&, bool, int*) const;

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::EncodeShiftJIS(HBasicString<0, char>& out, bool characterReferences,
                                                 int* substituted) const
    requires(Kind == 1)
{
    return Encode(GetShiftJISConverter(), out, characterReferences, substituted);
}
template int HBasicString<1, int>::EncodeShiftJIS(HBasicString<0, char>&, bool, int*) const;

template <int Kind, typename CharType>
void HBasicString<Kind, CharType>::RepairUTF8()
    requires(Kind == 1)
{
    if (!IsWellFormedUTF8(this->GetText(), this->GetLength()))
        Decode(GetUTF8Converter(), this->GetText(), this->GetLength());
}
template void HBasicString<1, int>::RepairUTF8();

void DecodeAutoDetect(HBasicString<>& out, const char* bytes, int length)
{
    HBasicString<> name;
    DetectCharset(name, bytes, length);
    if (name.IsEmpty() || strcmp(name.GetText(), "UTF-8") == 0 || strcmp(name.GetText(), "ASCII") == 0) {
        out.Assign(bytes, length);
        out.RepairUTF8();
        return;
    }
    if (strcmp(name.GetText(), "Shift_JIS") == 0) {
        out.Decode(GetShiftJISConverter(), bytes, length);
        return;
    }
    std::unique_ptr<UConverter, HConverterCloser> converter(OpenConverter(GetConverterName(name.GetText())));
    if (converter)
        out.Decode(converter.get(), bytes, length);
}
