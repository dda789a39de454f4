// The upgrade routines' shared lookups (see UpgradeSupport.h).
#include "QV/system/upgrade/UpgradeSupport.h"

#include "QV/system/root/HQVSystem.h"
#include "TXTools/process/HException.h"

namespace {

constexpr int kWrongClass = 101;
constexpr int kMissing = 501;

} // namespace

HObject* RequireConfig()
{
    // Looked up afresh on each call; no pointer is kept between upgrade steps.
    HObject* config = HSystem::GetInstance().GetObject("Config");
    if (!config)
        HTHROW(HServerException, kMissing);
    return config;
}

HQVSystem& RequireQVSystem()
{
    // Cast as a pointer, so a root object of another class gives null and error 101 instead of
    // std::bad_cast.
    auto* system = dynamic_cast<HQVSystem*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, kWrongClass);
    return *system;
}

void RunStep(void (*step)())
{
    if (step)
        step();
}
