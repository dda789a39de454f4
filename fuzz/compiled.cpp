// Compiled template files are read from disk: any bytes as a file body must
// be refused by the check or run without fault. The input is a template
// (up to a zero byte) and a list of damages (offset, byte to mix in): the
// template's compiled body, damaged so, is what the check sees, which
// reaches far more of it than random bytes would; an input whose template
// does not compile is taken as a body itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzScriptHost.h"
#include "FuzzSupport.h"
#include "TXTools/process/HException.h"
#include "script/HCompiledNodes.h"
#include "script/HCompiledRun.h"
#include "script/HCompiledTemplate.h"
#include "script/HCompiledWriter.h"
#include "script/HScript.h"
#include "script/HScriptSubMap.h"

namespace {

// The compiled body of a template, or false when it does not compile.
bool CompileBody(const std::string& page, std::string& body)
{
    HScript& script = GetScript();
    try {
        script.Load(page.data(), page.size());
        HCompiledWriter writer(0);
        script.GetRoot().SaveSubs(writer);
        script.GetRoot().Save(writer);
        body = writer.Finish().substr(compiled::kFileHeaderSize);
    } catch (const HToolsException&) {
        script.EndRequest();
        return false;
    }
    script.EndRequest();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzScriptHost host;
    FuzzInput input(data, size);
    std::string page = input.TakePart();
    std::string bytes;
    if (CompileBody(page, bytes) && !bytes.empty()) {
        while (input.Remaining() >= 3) {
            size_t offset = (input.TakeByte() | input.TakeByte() << 8) % bytes.size();
            bytes[offset] = static_cast<char>(bytes[offset] ^ input.TakeByte());
        }
    } else {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    // A copy of exactly the body's size, so any read past it is caught.
    size_t length = bytes.size();
    auto* body = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    std::memcpy(body, bytes.data(), length);
    const uint8_t* root = CheckCompiledBody(body, length);
    if (root) {
        FUZZ_CHECK(RegisterCompiledSubs(body, body + length) == root);
        host.Reset();
        try {
            RunChildren(HBSFlow(root));
        } catch (const HToolsException&) {
        }
    }
    GetScript().EndRequest();
    std::free(body);
    return 0;
}
