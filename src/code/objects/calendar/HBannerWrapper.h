// HBannerWrapper: the script view of one entry of a banner calendar: its
// start and end dates, the number of days it covers in the displayed window,
// and everything else passed to the banner object. One wrapper belongs to
// each banner map and is retargeted by every lookup; the map tells it when
// it frees the entry shown.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/calendar/HBannerItem.h"
#include "objects/model/HObject.h"

class HBannerMap;

class HBannerWrapper : public HObject, private HBTreeView<HBannerItem> {
public:
    // Registers with its map, which must be built already.
    explicit HBannerWrapper(HBannerMap& owner);
    ~HBannerWrapper() override;

    uint32_t GetID() const override;
    // "SetDate", "EndDate", "Span"; other names the banner object's. The
    // null value without an entry or a loaded banner object.
    const HValue* GetProperty(const char* name) override;
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;

    // The entry (null for none) looked up on date.
    void Show(HBannerItem* item, const HDate& date);

private:
    void ForgetItem(HBannerItem* item) override
    {
        if (m_item == item)
            m_item = nullptr;
    }
    void ForgetAllItems() override { m_item = nullptr; }
    void ForgetTree() override { m_item = nullptr; }
    HObject* LoadedBanner();

    HBannerMap& m_owner;
    HBannerItem* m_item = nullptr;
    HDate m_date = HDate::None();
    HValue m_answer;
};
