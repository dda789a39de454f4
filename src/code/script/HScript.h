// HScript: the page script of the request. It runs the page from its
// compiled file when that is current (LoadCompiledPage, OutputCompiled),
// else parses the page template into its root flow and runs it (Load,
// Output); at the end of the request CompilePending writes the compiled
// files of the templates that had to be parsed. The page-end hooks (footer)
// run before the first top-level item that holds "</body", or after the
// last item when the page never closes its body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "script/HScriptItem.h"

class HScript {
public:
    // Parses template bytes as the page. A syntax error is thrown on as
    // HScriptSyntaxException after its line was given to the host. With a
    // name and the template's time stamp (GetSourceTime), the page's
    // compiled file is written under that name at the end of the request.
    void Load(const char* bytes, size_t length, const char* name = nullptr,
              std::optional<uint32_t> sourceTime = std::nullopt);
    // Reads the named page through the host's loader and parses it; false
    // when there is no such template.
    bool LoadPage(const char* name);
    // Runs the page's top level.
    void Output();

    // Reads the named page's compiled file and registers its subroutines;
    // false (nothing registered) when it is missing, stale or invalid.
    bool LoadCompiledPage(const char* name);
    // Runs the top level of the compiled page loaded last.
    void OutputCompiled();
    // Writes the compiled files of the page (when it was parsed under that
    // name in this request) and of the includes parsed in this request.
    void CompilePending(const char* name);
    void AddPendingInclude(HScriptInclude* include) { m_pendingIncludes.push_back(include); }
    bool HasRunFromCache() const { return m_compiledRoot != nullptr; }
    // Whether a compiled file must carry its template's modification time
    // (on by default); off, the templates are not consulted.
    void SetCheckingTimeStamps(bool on) { m_checkTimeStamps = on; }
    bool IsCheckingTimeStamps() const { return m_checkTimeStamps; }

    // Set once the page-end hooks ran; set beforehand to suppress them.
    void SetFooterDone() { m_footerDone = true; }
    bool IsFooterDone() const { return m_footerDone; }
    const HScriptFlow& GetRoot() const { return m_root; }

    // The end of a request: subroutines, scopes, object variables, loaded
    // includes and compiled files go, and the page tree is freed.
    void EndRequest();

private:
    void RunPageEnd();
    // Runs one top-level item: the page-end hooks first when its text closes
    // the body. False when the page ends there.
    bool RunTopLevel(std::string_view text, const std::function<int()>& run);
    void FreeCompiledPages();

    HScriptFlow m_root;
    bool m_footerDone = false;
    bool m_checkTimeStamps = true;
    // The name the parsed page is compiled under (empty for none) and the
    // time stamp of its template.
    HBasicString<> m_sourceName;
    uint32_t m_sourceTime = 0;
    std::vector<HScriptInclude*> m_pendingIncludes;
    // The bodies of the compiled pages loaded in this request (malloc'd);
    // their subroutines are registered until the request ends.
    std::vector<uint8_t*> m_compiledBodies;
    const uint8_t* m_compiledRoot = nullptr;
};

HScript& GetScript();
