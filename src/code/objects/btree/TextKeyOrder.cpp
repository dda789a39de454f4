// Collations and normal forms of the text key maps (see TextKeyOrder.h).
#include "objects/btree/TextKeyOrder.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <climits>
#include <cstring>

#include "TXTools/charset/HUnicodeServices.h"

namespace {

// Orders and normalises UTF-8 keys by numeric kinds. CompareText uses a cached ICU collator for
// kinds 3 to 8, and byte order for other kinds or when no collator could be made.
// NormalizeTextValue passes text values to NormalizeText, which works through UTF-16 and replaces
// the text only on success.
constexpr int kFirstCollation = 3;
constexpr int kLastCollation = 8;

// The kind's collator, made on first use and kept for the process; null
// when ICU cannot make one.
icu::Collator* CollatorOf(int kind)
{
    // The kind is the index, so callers must keep it within 0 to 8.
    static icu::Collator* collators[kLastCollation + 1] = {};
    static bool tried[kLastCollation + 1] = {};
    // A separate flag remembers a failed creation too; testing the pointer alone would retry it at
    // every comparison.
    if (!tried[kind]) {
        tried[kind] = true;
        collators[kind] = CreateCollator(kind);
    }
    return collators[kind];
}

int32_t CompareBytes(const char* a, const char* b)
{
    // strcmp promises only a sign, so a result such as 5 is reduced to 1.
    const int order = std::strcmp(a, b);
    return (order > 0) - (order < 0);
}

} // namespace

int32_t CompareText(int kind, const char* a, const char* b)
{
    icu::Collator* collator = kind >= kFirstCollation && kind <= kLastCollation ? CollatorOf(kind) : nullptr;
    if (!collator)
        return CompareBytes(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order = collator->compareUTF8(icu::StringPiece(a), icu::StringPiece(b), status);
    if (U_FAILURE(status))
        return INT32_MIN;
    return order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
}

bool HasNormalForm(int kind)
{
    return GetNormalizer(kind) != nullptr;
}

void NormalizeText(int kind, HBasicString<>& text)
{
    const icu::Normalizer2* normalizer = GetNormalizer(kind);
    if (!normalizer)
        return;
    const icu::UnicodeString unicode = text.ToUnicode();
    UErrorCode status = U_ZERO_ERROR;
    // Only a definite yes skips the work; a "maybe" goes on to full normalisation.
    if (normalizer->quickCheck(unicode, status) == UNORM_YES && U_SUCCESS(status))
        return;
    // ICU calls do nothing when handed a failed status, so an error from the quick check must be
    // cleared first.
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = normalizer->normalize(unicode, status);
    if (U_SUCCESS(status))
        text.AssignUnicode(normalized);
}

void NormalizeTextValue(int kind, HValue& key)
{
    if (key.GetTag() != HValue::kString || !HasNormalForm(kind))
        return;
    HBasicString<> text(key.GetText());
    NormalizeText(kind, text);
    key.SetString(text);
}
