// HProperties: the named value list of the system (request parameters,
// access rights copied to a form, other name/value lists). It starts empty,
// in insertion order; an owner that keeps it sorted switches sorted mode on.
#pragma once

#include "objects/model/HNamedSortItems.h"
#include "objects/model/HProperty.h"

class HProperties : public HNamedSortItems<HProperty> {};
