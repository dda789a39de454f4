// Process-wide ICU services by comparison kind: collators and normalizers for
// the string-keyed maps, and the character and line break iterators of the
// default locale. Iterators and normalizers are made once and never freed.
#pragma once

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/utext.h>

// A new collator of the default locale for comparison kinds 3 to 8, owned by
// the caller; null for any other kind or when ICU cannot make one.
icu::Collator* CreateCollator(int kind);

// The normalizer of comparison kinds 2 to 8 (owned by ICU); null otherwise.
const icu::Normalizer2* GetNormalizer(int kind);

// The process-wide grapheme-cluster or line break iterator, first set to text
// when text is not null; null when it cannot be made or set.
icu::BreakIterator* GetCharacterBreakIterator(UText* text);
icu::BreakIterator* GetLineBreakIterator(UText* text);
