// The application-init document comes from a server outside the system:
// any bytes are read as its module switches or refused without a crash,
// and the switches read, written back as a document of their own, read the
// same again.
#include <cstdint>
#include <string>

#include <picojson.h>

#include "FuzzSupport.h"
#include "QVObject/admin/AppInitDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    AppInitSwitches switches;
    if (!ReadAppInitSwitches(reinterpret_cast<const char*>(data), static_cast<int>(size), switches)) {
        FUZZ_CHECK(switches.empty());
        return 0;
    }
    picojson::object available;
    for (const auto& [name, on] : switches)
        available[name] = picojson::value(on);
    picojson::object document;
    document["AppAvail"] = picojson::value(available);
    const std::string written = picojson::value(document).serialize();
    AppInitSwitches again;
    FUZZ_CHECK(ReadAppInitSwitches(written.data(), static_cast<int>(written.size()), again));
    FUZZ_CHECK(again == switches);
    return 0;
}
