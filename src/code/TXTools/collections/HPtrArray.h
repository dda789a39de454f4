// HPtrArray: a growable array of untyped pointers; it never owns what they
// point to.
#pragma once

#include "TXTools/collections/HArray.h"

class HPtrArray : public HArray<void*> {};
