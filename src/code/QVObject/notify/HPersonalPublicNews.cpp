// The what's-new list of news (see HPersonalPublicNews.h).
#include "QVObject/notify/HPersonalPublicNews.h"

#include <algorithm>
#include <string>
#include <vector>

#include "QVObject/portal/PortalSubscriptions.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int32_t kDefaultRows = 5;
constexpr int32_t kMostRows = 20;
constexpr int kMostRounds = 1000;

HObject* NextItem(HIterator* walk)
{
    return walk && walk->HasNext() ? walk->GetNext() : nullptr;
}

class NewsMerge {
public:
    void Add(const std::string& categoryId)
    {
        auto* category = InterfaceOf<HTarget>(HBizLogic::FindNewsCategory(categoryId));
        HObject* map = category ? category->GetRelation("Messages", RELATION_MAP, nullptr) : nullptr;
        if (!InterfaceOf<HMap>(map) || HAlertLogic::IsMapAdded(m_news, map))
            return;
        map->SetProperty("CanIterate", GetTrueValue());
        HIterator* walk = InterfaceOf<HMap>(map)->Iterate();
        HObject* first = NextItem(walk);
        if (!first)
            return;
        m_news.push_back({map, walk});
        m_sources.push_back({first, HAlertLogic::StampOf(first, "TimeStamp")});
    }

    void Run(int32_t rowCount, HRecord* read, std::vector<HObject*>& rows)
    {
        for (int round = 0; round < kMostRounds && static_cast<int32_t>(rows.size()) < rowCount; ++round) {
            const size_t picked = HAlertLogic::PickNewestSource(m_sources);
            if (picked == m_sources.size())
                break;
            if (!IsRead(read, m_sources[picked]))
                rows.push_back(m_sources[picked].current);
            HObject* next = NextItem(m_news[picked].walk);
            m_sources[picked] = {next, next ? HAlertLogic::StampOf(next, "TimeStamp") : 0};
        }
    }

private:
    static bool IsRead(HRecord* read, const HAlertLogic::WhatsNewSource& source)
    {
        auto* item = InterfaceOf<HPersist>(source.current);
        const HValue* time = read && item ? read->GetValue(item->GetID()) : nullptr;
        return time && time->GetTag() == HValue::kTimeStamp && time->GetTimeStamp() >= source.mtime;
    }

    std::vector<HAlertLogic::WhatsNewMap> m_news;
    std::vector<HAlertLogic::WhatsNewSource> m_sources;
};

} // namespace

void HPersonalPublicNews::Gather(std::vector<HObject*>& rows)
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    const int32_t rowCount = personal ? HAlertLogic::NewsRowCount(personal) : 0;
    HObject* biz = rowCount > 0 ? personal->GetObject("Biz") : nullptr;
    auto* subscribed = InterfaceOf<HVector>(biz ? biz->GetObject("SubscribeNews") : nullptr);
    if (!subscribed)
        return;
    NewsMerge merge;
    for (int32_t i = 0; i < subscribed->GetCount(); ++i)
        if (const char* id = subscribed->GetAt(i)->GetString())
            merge.Add(id);
    merge.Run(rowCount, InterfaceOf<HRecord>(biz->GetObject("Read")), rows);
}

namespace HAlertLogic {

int32_t NewsRowCount(HObject* personal)
{
    HObject* topPage = personal->GetObject("TopPage");
    const HValue* stored = topPage ? topPage->GetProperty("NewsRows") : nullptr;
    return stored && !stored->IsEmpty() ? std::clamp(stored->GetInt(), 0, kMostRows) : kDefaultRows;
}

HPersonalPublicNews* GetPublicNews()
{
    static HPersonalPublicNews list;
    list.EnsureLoaded();
    return &list;
}

} // namespace HAlertLogic
