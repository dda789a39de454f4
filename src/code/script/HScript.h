// HScript: the page script of the request. It parses the page template into
// its root flow and runs it, writing the page through the page output; the
// page-end hooks (footer) run before the first top-level item that holds
// "</body", or after the last item when the page never closes its body.
#pragma once

#include <cstddef>

#include "script/HScriptItem.h"

class HScript {
public:
    // Parses template bytes as the page. A syntax error is thrown on as
    // HScriptSyntaxException after its line was given to the host.
    void Load(const char* bytes, size_t length);
    // Reads the named page through the host's loader and parses it; false
    // when there is no such template.
    bool LoadPage(const char* name);
    // Runs the page's top level.
    void Output();

    // Set once the page-end hooks ran; set beforehand to suppress them.
    void SetFooterDone() { m_footerDone = true; }
    bool IsFooterDone() const { return m_footerDone; }
    const HScriptFlow& GetRoot() const { return m_root; }

    // The end of a request: subroutines, scopes, object variables and loaded
    // includes go, and the page tree is freed.
    void EndRequest();

private:
    void RunPageEnd();

    HScriptFlow m_root;
    bool m_footerDone = false;
};

HScript& GetScript();
