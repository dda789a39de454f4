// The one-line description of the operating system for the administration
// pages: the distribution's name from os-release, then the kernel's name,
// release and machine from uname. The composition is a pure function so the
// pages' text can be checked for any system.
#pragma once

#include <cstddef>

#include "TXTools/strings/HBasicString.h"

class HServerOS {
public:
    // The kernel's part of the description (the fields of uname).
    struct Kernel {
        const char* sysname;
        const char* release;
        const char* machine;
    };

    // The description of this machine; false (text empty) when the kernel
    // cannot be asked. A missing os-release file leaves out the name.
    static bool GetServerOS(HBasicString<>& text);
    // The description from a kernel and the bytes of an os-release file:
    // "PRETTY_NAME sysname release machine", the name falling back to NAME
    // and VERSION, or left out when the file names none.
    static void Describe(const Kernel& kernel, const char* osRelease, size_t size, HBasicString<>& text);
    // The value of one variable of an os-release file: quotes removed and
    // backslash escapes resolved as the shell would; false when absent.
    static bool ReadOSReleaseValue(const char* osRelease, size_t size, const char* name, HBasicString<>& value);
};
