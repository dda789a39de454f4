// Address entry splitting: byte positions of the first brackets and quotes
// decide the parts; see the header for why it stays positional.
#include "QVObject/mailformat/MailAddressSplit.h"

#include <cstring>
#include <string>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "QVObject/mailformat/MimeHeaderDecode.h"
#include "TXTools/charset/HUnicodeServices.h"

namespace {

// Tests fixed ASCII codes instead of the locale, so no byte of a multi-byte UTF-8 character counts
// as a blank. The terminating zero does not count either.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

HBasicString<> Trimmed(const char* begin, const char* end)
{
    while (begin < end && IsAsciiSpace(*begin)) {
        ++begin;
    }
    while (end > begin && IsAsciiSpace(end[-1])) {
        --end;
    }
    return HBasicString<>(begin, static_cast<int>(end - begin));
}

}  // namespace

void SplitMailAddress(const char* text, HBasicString<>& name, HBasicString<>& address)
{
    // A null text is read as an empty entry, which gives an empty address.
    if (text == nullptr) {
        text = "";
    }
    const char* end = text + strlen(text);
    const char* quoteOpen = strchr(text, '"');
    const char* quoteClose = quoteOpen != nullptr ? strchr(quoteOpen + 1, '"') : nullptr;
    // Brackets inside a quoted name belong to the name.
    const char* searchFrom = quoteClose != nullptr && strchr(quoteClose, '<') != nullptr ? quoteClose : text;
    const char* angleOpen = strchr(searchFrom, '<');
    const char* angleClose = strchr(searchFrom, '>');
    const char* parenOpen = strchr(text, '(');
    const char* parenClose = strchr(text, ')');
    // A '>' standing before the '<' is no bracket pair; such an entry falls through to the
    // parenthesis form below.
    if (angleOpen != nullptr && angleClose != nullptr && angleOpen < angleClose) {
        address = Trimmed(angleOpen + 1, angleClose);
        // The text between the quotes is taken as it stands: inner blanks stay and a backslash has
        // no special meaning here.
        if (quoteClose != nullptr) {
            name = HBasicString<>(quoteOpen + 1, static_cast<int>(quoteClose - quoteOpen - 1));
        } else {
            name = Trimmed(text, angleOpen);
            if (name.IsEmpty()) {
                name = Trimmed(angleClose + 1, end);
            }
        }
        return;
    }
    if (parenOpen != nullptr && parenClose != nullptr && parenOpen < parenClose) {
        name = Trimmed(parenOpen + 1, parenClose);
        address = Trimmed(text, parenOpen);
        if (address.IsEmpty()) {
            address = Trimmed(parenClose + 1, end);
        }
        return;
    }
    address = Trimmed(text, end);
}

namespace {

// The name as it may stand in a header again: '"', '(', ')' and '\' escaped.
HBasicString<> EscapeName(const char* name)
{
    std::string escaped;
    // For example, A (B) becomes A \(B\).
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '"' || *p == '(' || *p == ')' || *p == '\\') {
            escaped += '\\';
        }
        escaped += *p;
    }
    return HBasicString<>(escaped.data(), static_cast<int>(escaped.size()));
}

void NormalizeToNFC(HBasicString<>& text)
{
    const icu::Normalizer2* normalizer = GetNormalizer(4);
    if (normalizer == nullptr) {
        return;
    }
    icu::UnicodeString unicode = text.ToUnicode();
    UErrorCode status = U_ZERO_ERROR;
    // Only a definite yes skips the work; a "maybe" goes on to the full normalisation. When ICU
    // reports an error the text stays as it was.
    if (normalizer->quickCheck(unicode, status) == UNORM_YES || U_FAILURE(status)) {
        return;
    }
    status = U_ZERO_ERROR;
    icu::UnicodeString normalized = normalizer->normalize(unicode, status);
    if (U_SUCCESS(status)) {
        text = HBasicString<>(normalized);
    }
}

}  // namespace

void SplitAndDecodeMailAddress(const char* text, HBasicString<>& name, HBasicString<>& address)
{
    name.Empty();
    address.Empty();
    SplitMailAddress(text, name, address);
    if (name.IsEmpty()) {
        return;
    }
    HByteBuffer decoded;
    int32_t failure = 0;
    // A name that cannot be decoded is dropped, while the address found by the split is kept.
    if (!DecodeHeaderText(decoded, false, name.GetText(), static_cast<uint32_t>(name.GetLength()), &failure)) {
        name.Empty();
        return;
    }
    HBasicString<> plain(decoded.data != nullptr ? decoded.Text() : "", static_cast<int>(decoded.length));
    // Quotes can come out of an encoded word, so they are looked for again after decoding. The
    // length test keeps a single '"' from serving as both ends.
    if (plain.GetLength() > 1 && plain.GetText()[0] == '"' && plain.GetText()[plain.GetLength() - 1] == '"') {
        plain = plain.Mid(1, plain.GetLength() - 2);
    }
    name = EscapeName(plain.GetText());
    // Repair comes before normalisation, which converts the bytes to Unicode.
    name.RepairUTF8();
    NormalizeToNFC(name);
}
