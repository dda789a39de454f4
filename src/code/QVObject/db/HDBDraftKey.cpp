// Draft keys (see HDBDraftKey.h).
#include "QVObject/db/HDBDraftKey.h"

#include "TXTools/PathChecks.h"

namespace {

// Derives a draft's slot from the first character of its key, or from the hour.
constexpr int32_t kDaySeconds = 86400;
constexpr int32_t kHourSeconds = 3600;
constexpr int32_t kSlotCount = 3;

} // namespace

HDBDraftKey::HDBDraftKey(const char* text)
{
    if (!text || text[0] < '1' || text[0] > '0' + kSlotCount || !IsSafePath(text))
        return;
    m_slot = text[0] - '0';
    m_text = text;
}

int32_t HDBDraftKey::GetCurrentSlot(int32_t now)
{
    // The second remainder lifts negative times into the day: -1 becomes 86399, hour 23, slot 3.
    const int32_t secondOfDay = ((now % kDaySeconds) + kDaySeconds) % kDaySeconds;
    return secondOfDay / kHourSeconds % kSlotCount + 1;
}
