// HTemplateLoader: how the template language reads a template by name (the
// page itself and its includes). Names come from templates and requests, so
// a loader must never let one reach outside its folder.
#pragma once

#include "TXTools/HBasicString.h"

class HTemplateLoader {
public:
    virtual ~HTemplateLoader() = default;
    // The bytes of the named template; false when there is no such template
    // or it cannot be read.
    virtual bool Load(const char* name, HBasicString<0, char>& bytes) = 0;
};
