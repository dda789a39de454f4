// The maintenance file is read on every page request: any bytes are read
// or refused, and a window that reads has its times in range, so the test
// of a time of day and the published parameters are always sound.
#include <cstdint>

#include "FuzzSupport.h"
#include "QV/server/HMaintenanceWindow.h"

namespace {

class CheckedParameters : public HMaintenanceWindow::Parameters {
public:
    void SetInteger(const char*, int32_t value) override { FUZZ_CHECK(value >= 0 && value <= 59); }
    void SetText(const char*, const char* text) override { FUZZ_CHECK(text != nullptr); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HMaintenanceWindow window;
    if (!window.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    FUZZ_CHECK(window.GetStartHour() >= 0 && window.GetStartHour() <= 23);
    FUZZ_CHECK(window.GetEndHour() >= 0 && window.GetEndHour() <= 23);
    FUZZ_CHECK(window.GetStartMinute() >= 0 && window.GetStartMinute() <= 59);
    FUZZ_CHECK(window.GetEndMinute() >= 0 && window.GetEndMinute() <= 59);
    // Both ends of the window lie in it.
    FUZZ_CHECK(window.Contains(window.GetStartHour(), window.GetStartMinute()));
    FUZZ_CHECK(window.Contains(window.GetEndHour(), window.GetEndMinute()));
    CheckedParameters parameters;
    window.Publish(parameters);
    return 0;
}
