// The keys under which companies and persons are indexed: the reading key
// (a phonetic reading folded to half-width katakana) and the company name
// key, which folds width and letter case and strips the legal-form words
// that the request names ("PrefixSuffix" before or after a name, "Prefix"
// before it), so that the same name written either way finds itself.
#pragma once

#include <string>

class HProperties;

// key = the sort key of the reading; whether it is non-empty.
bool MakeReadingKey(const char* reading, std::string& key);

// key = the name key of text under the words of arguments; with fold,
// full-width digits and letters, the ideographic space and ASCII capitals
// are folded first. Whether the key is non-empty. A name that is nothing
// but a legal-form word keeps the word.
bool MakeCompanyNameKey(const char* text, std::string& key, const HProperties& arguments, bool fold);
