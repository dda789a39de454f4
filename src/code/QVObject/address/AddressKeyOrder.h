// The order of the address book's index keys. Keys hold readings as
// half-width katakana in UTF-8, so comparing bytes as signed numbers puts
// every multi-byte character before ASCII while the kana keep their
// syllabary order; a blank sorts before every other byte.
#pragma once

#include <string_view>

// -1, 0 or 1. A key that is a prefix of the other sorts first.
int CompareAddressKeys(std::string_view a, std::string_view b);
