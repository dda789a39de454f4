// HTemplateLoader: how the template language reads a template by name (the
// page itself and its includes). Names come from templates and requests, so
// a loader must never let one reach outside its folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HTemplateLoader {
public:
    virtual ~HTemplateLoader() = default;
    // The bytes of the named template; false when there is no such template
    // or it cannot be read.
    virtual bool Load(const char* name, HBasicString<0, char>& bytes) = 0;
    // The names (each one Load accepts) of the templates a folder pattern
    // ("portlets/*") names, in the order of their file names; none by default.
    virtual void List(const char* /*pattern*/, std::vector<std::string>& names) { names.clear(); }
    // Where the compiled form of the named template is kept; with create,
    // its folders are made. False when this loader keeps none or the name
    // cannot have one.
    virtual bool GetCompiledPath(const char* /*name*/, std::string& /*path*/, bool /*create*/) { return false; }
    // The modification time of the named template (seconds since 1970, cut
    // to 32 bits); false when there is no such template.
    virtual bool GetModificationTime(const char* /*name*/, uint32_t& /*seconds*/) { return false; }
};
