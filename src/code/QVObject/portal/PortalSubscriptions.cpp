// The user's portal settings (see PortalSubscriptions.h).
#include "QVObject/portal/PortalSubscriptions.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/portal/WeatherTables.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HSystemServices.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr const char* kCurrentWeatherVersion = "3";

HObject* GetPersonalBiz()
{
    RequireLoginUser();
    HObject* personal = GetChildObject(GetSystem(), "Personal", 0, nullptr);
    return GetChildObject(personal, "Biz", IFACE_TARGET, "Object");
}

HVector& GetList(HObject* biz, const char* name)
{
    return *InterfaceOf<HVector>(GetChildObject(biz, name, IFACE_VECTOR, "Items"));
}

void ReplaceList(HObject* biz, const char* name, const std::vector<std::string>& texts)
{
    HVector& list = GetList(biz, name);
    list.RemoveAll();
    for (const std::string& text : texts)
        list.Add(HValue().SetString(text.c_str(), static_cast<int>(text.size())));
}

} // namespace

namespace HBizLogic {

HObject* FindNewsCategory(const std::string& id)
{
    HObject* biz = GetSystem()->GetObject("Biz");
    HObject* news = biz ? biz->GetObject("News") : nullptr;
    HMap* categories = InterfaceOf<HMap>(news ? news->GetObject("Categories") : nullptr);
    if (!categories)
        return nullptr;
    HValue key;
    key.SetString(id.c_str(), static_cast<int>(id.size()));
    return categories->Lookup(key);
}

void SubscribeCalendar(const std::vector<std::string>& texts)
{
    HObject* biz = GetPersonalBiz();
    ReplaceList(biz, "SubscribeCalendar", texts);
    biz->SetProperty("WeatherVersion", kCurrentWeatherVersion);
}

void SubscribeNews(const std::vector<std::string>& texts)
{
    ReplaceList(GetPersonalBiz(), "SubscribeNews", texts);
}

std::vector<std::string> GetSubscribeCalendar()
{
    HObject* biz = GetPersonalBiz();
    HVector& list = GetList(biz, "SubscribeCalendar");
    const bool current = biz->GetProperty("WeatherVersion")->GetTag() != HValue::kEmpty;
    std::vector<std::string> texts;
    for (int32_t index = 0; index < list.GetCount(); ++index) {
        std::string text = list.GetAt(index)->GetString();
        if (!current) {
            const auto old = OldAreaCodeMap().find(text);
            if (old != OldAreaCodeMap().end())
                text = old->second;
        }
        texts.push_back(text);
    }
    return texts;
}

void UpdateBizAccessTime(uint32_t id)
{
    HObject* read = GetChildObject(GetPersonalBiz(), "Read", IFACE_RECORD, "LargeRecord");
    InterfaceOf<HRecord>(read)->SetValue(id, HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

} // namespace HBizLogic
