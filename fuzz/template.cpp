// Templates are written by administrators and uploaded with customisations:
// any bytes must parse or be refused with a syntax error (301), never
// crash. A template that parses and runs (no host objects, no files) must
// write the same page when run again from its compiled form, and that
// compiled form must pass the reader's own check.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HPageOutput.h"
#include "script/HCompiledNodes.h"
#include "script/HCompiledRun.h"
#include "script/HCompiledTemplate.h"
#include "script/HCompiledWriter.h"
#include "script/HScript.h"
#include "script/HScriptSubMap.h"
#include "script/ScriptErrors.h"
#include "script/ScriptVariables.h"
#include "FuzzScriptHost.h"

namespace {

// The page from the tree, or false when running threw.
bool RunTree(FuzzScriptHost& host, std::string& page)
{
    host.Reset();
    try {
        GetScript().Output();
    } catch (const HToolsException&) {
        return false;
    }
    page = host.m_output.m_text;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScriptHost host;
    HScript& script = GetScript();
    script.EndRequest();
    try {
        script.Load(reinterpret_cast<const char*>(data), size);
    } catch (const HToolsException& error) {
        FUZZ_CHECK(error.GetCode() == ScriptError::kSyntax || error.GetCode() == 2);
        return 0;
    }
    std::string bytes;
    try {
        HCompiledWriter writer(0);
        script.GetRoot().SaveSubs(writer);
        script.GetRoot().Save(writer);
        bytes = writer.Finish();
    } catch (const HToolsException&) {
        // An arithmetic value that does not parse: the page is never compiled.
        return 0;
    }
    std::string treePage;
    bool treeRan = RunTree(host, treePage);
    // The compiled run starts from the same state: a fresh request.
    script.EndRequest();
    const auto* body = reinterpret_cast<const uint8_t*>(bytes.data()) + compiled::kFileHeaderSize;
    size_t length = bytes.size() - compiled::kFileHeaderSize;
    FUZZ_CHECK(CheckCompiledBody(body, length) != nullptr);
    const uint8_t* root = RegisterCompiledSubs(body, body + length);
    FUZZ_CHECK(root != nullptr);
    host.Reset();
    bool compiledRan = true;
    try {
        RunChildren(HBSFlow(root));
    } catch (const HToolsException&) {
        compiledRan = false;
    }
    FUZZ_CHECK(treeRan == compiledRan);
    if (treeRan)
        FUZZ_CHECK(host.m_output.m_text == treePage);
    script.EndRequest();
    return 0;
}
