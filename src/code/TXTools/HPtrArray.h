// HPtrArray: a growable array of untyped pointers; it never owns what they
// point to.
#pragma once

#include "TXTools/HArray.h"

class HPtrArray : public HArray<void*> {};
