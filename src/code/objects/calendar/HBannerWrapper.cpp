// The script view of a banner entry (see HBannerWrapper.h).
#include "objects/calendar/HBannerWrapper.h"

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/calendar/DayWindow.h"
#include "objects/calendar/HBannerMap.h"

// Shows one banner entry at a time, registered as a view of its map so that the map can clear the
// entry pointer when it frees the item. Properties are answered only while the banner object is in
// memory; nothing here loads it, so the map does that before Show. Dates and spans share one
// answer value, which the next such read overwrites.
HBannerWrapper::HBannerWrapper(HBannerMap& owner) : m_owner(owner)
{
    owner.AddView(this);
}

HBannerWrapper::~HBannerWrapper()
{
    m_owner.RemoveView(this);
}

void HBannerWrapper::Show(HBannerItem* item, const HDate& date)
{
    m_item = item;
    m_date = date;
}

HObject* HBannerWrapper::LoadedBanner()
{
    return m_item ? m_item->GetLoadedObject() : nullptr;
}

uint32_t HBannerWrapper::GetID() const
{
    HObject* banner = const_cast<HBannerWrapper*>(this)->LoadedBanner();
    return banner ? banner->GetID() : 0;
}

const HValue* HBannerWrapper::GetProperty(const char* name)
{
    HObject* banner = LoadedBanner();
    if (!banner)
        return &HValue::GetNullValue();
    if (StrICmp(name, "SetDate") == 0) {
        m_answer.SetDate(m_item->GetStart());
        return &m_answer;
    }
    if (StrICmp(name, "EndDate") == 0) {
        m_answer.SetDate(m_item->GetEnd());
        return &m_answer;
    }
    if (StrICmp(name, "Span") != 0)
        return banner->GetProperty(name);
    const HDate& windowStart = m_owner.GetWindowStart();
    // The span is given only on the window's first day or the banner's start. With a 7-day window
    // from the 1st and a banner from the 3rd to the 9th, the 3rd answers 5 and the 4th the null
    // value.
    if (!m_date.IsValid() || !(m_date == windowStart || m_date == m_item->GetStart()))
        return &HValue::GetNullValue();
    m_answer.SetInt(CountDaysInWindow(windowStart, m_owner.GetWindowLength(), m_item->GetStart(), m_item->GetEnd()));
    return &m_answer;
}

int HBannerWrapper::SetProperty(const char* name, const HValue& value)
{
    HObject* banner = LoadedBanner();
    return banner ? banner->SetProperty(name, value) : 0;
}
