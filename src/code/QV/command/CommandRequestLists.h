// The request parameters that a form sends several times under one name
// ("sUID", "File", "SetMultiDates"): every value of the name, in request
// order, as the command methods hand them to the logic.
#pragma once

#include <vector>

#include "QVObject/common/IdVectors.h"
#include "TXTools/values/HValue.h"

// The integer values of the name (others are passed over).
HIdList RequestIdList(const char* name);
// Every value of the name, copied.
std::vector<HValue> RequestValueList(const char* name);
