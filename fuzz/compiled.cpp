// Compiled template files are read from disk: any bytes as a file body must
// be refused by the check or run without fault. Refused bodies register no
// subroutine.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzScriptHost.h"
#include "FuzzSupport.h"
#include "TXTools/HException.h"
#include "script/HCompiledNodes.h"
#include "script/HCompiledRun.h"
#include "script/HCompiledTemplate.h"
#include "script/HScript.h"
#include "script/HScriptSubMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScriptHost host;
    // A copy of exactly the input's size, aligned as the reader's buffer,
    // so any read past the body is caught.
    auto* body = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(body, data, size);
    const uint8_t* root = CheckCompiledBody(body, size);
    if (root) {
        FUZZ_CHECK(RegisterCompiledSubs(body, body + size) == root);
        host.Reset();
        try {
            RunChildren(HBSFlow(root));
        } catch (const HToolsException&) {
        }
    } else {
        FUZZ_CHECK(GetScriptSubMap().Find("") == nullptr);
    }
    GetScript().EndRequest();
    std::free(body);
    return 0;
}
