// The address key order: byte by byte, blank lowest, then signed bytes.
#include "QVObject/address/AddressKeyOrder.h"

#include <algorithm>

int CompareAddressKeys(std::string_view a, std::string_view b)
{
  const auto [atA, atB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (atA == a.end())
    return atB == b.end() ? 0 : -1;
  if (atB == b.end())
    return 1;
  if (*atA == ' ')
    return -1;
  if (*atB == ' ')
    return 1;
  return static_cast<signed char>(*atA) < static_cast<signed char>(*atB) ? -1 : 1;
}
