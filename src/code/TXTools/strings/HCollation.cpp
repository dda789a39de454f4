// Collators and normalizers by comparison kind. Kinds 3 and 4 order hiragana
// before katakana at the quaternary level: the Japanese tailoring of the
// default locale does that by itself at quaternary strength.
#include "TXTools/charset/HUnicodeServices.h"

#include <memory>

// The caller owns the returned collator. Null means a kind outside 3..8 or an ICU failure.
icu::Collator* CreateCollator(int kind)
{
    static const struct {
        UColAttributeValue strength;
        bool numeric;
    } kKinds[] = {
        {UCOL_QUATERNARY, false}, // 3
        {UCOL_QUATERNARY, true},  // 4
        {UCOL_PRIMARY, false},    // 5
        {UCOL_PRIMARY, true},     // 6
        {UCOL_SECONDARY, false},  // 7
        {UCOL_SECONDARY, true},   // 8
    };
    if (kind < 3 || kind > 8)
        return nullptr;
    // Kind 6 reads entry 3: primary strength, which ignores accents and case, with digit runs
    // compared as numbers, so "a9" sorts before "a10".
    const auto& setting = kKinds[kind - 3];
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status))
        return nullptr;
    // ICU calls do nothing once status holds a failure, so the single check after the three
    // settings covers them all, and the unique_ptr frees the collator if one failed.
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    collator->setAttribute(UCOL_STRENGTH, setting.strength, status);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, setting.numeric ? UCOL_ON : UCOL_OFF, status);
    return U_SUCCESS(status) ? collator.release() : nullptr;
}

// The normalizer belongs to ICU, which shares one instance per data name and mode, so callers must
// not delete it.
const icu::Normalizer2* GetNormalizer(int kind)
{
    static const struct {
        const char* data;
        UNormalization2Mode mode;
    } kKinds[] = {
        {"nfc", UNORM2_DECOMPOSE},     // 2: NFD
        {"nfkc", UNORM2_DECOMPOSE},    // 3: NFKD
        {"nfc", UNORM2_COMPOSE},       // 4: NFC
        {"nfkc", UNORM2_COMPOSE},      // 5: NFKC
        {"nfc", UNORM2_FCD},           // 6: FCD
        {"nfkc_cf", UNORM2_DECOMPOSE}, // 7
        {"nfkc_cf", UNORM2_COMPOSE},   // 8
    };
    if (kind < 2 || kind > 8)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // The null package name selects ICU's own data. Kind 5 reads entry 3, "nfkc" composing.
    const icu::Normalizer2* normalizer =
        icu::Normalizer2::getInstance(nullptr, kKinds[kind - 2].data, kKinds[kind - 2].mode, status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}
