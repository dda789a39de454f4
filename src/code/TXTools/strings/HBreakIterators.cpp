// The process-wide break iterators. Making a break iterator loads its rules,
// so each kind is made once, on first use, and only its text changes later.
#include "TXTools/charset/HUnicodeServices.h"

namespace {

using HBreakIteratorFactory = icu::BreakIterator* (*)(const icu::Locale&, UErrorCode&);

icu::BreakIterator* CreateIterator(HBreakIteratorFactory create)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::BreakIterator* iterator = create(icu::Locale::getDefault(), status);
    if (U_SUCCESS(status))
        return iterator;
    delete iterator;
    return nullptr;
}

icu::BreakIterator* SetIteratorText(icu::BreakIterator* iterator, UText* text)
{
    if (!iterator || !text)
        return iterator;
    UErrorCode status = U_ZERO_ERROR;
    iterator->setText(text, status);
    return U_SUCCESS(status) ? iterator : nullptr;
}

} // namespace

icu::BreakIterator* GetCharacterBreakIterator(UText* text)
{
    static icu::BreakIterator* iterator = CreateIterator(icu::BreakIterator::createCharacterInstance);
    return SetIteratorText(iterator, text);
}

icu::BreakIterator* GetLineBreakIterator(UText* text)
{
    static icu::BreakIterator* iterator = CreateIterator(icu::BreakIterator::createLineInstance);
    return SetIteratorText(iterator, text);
}
