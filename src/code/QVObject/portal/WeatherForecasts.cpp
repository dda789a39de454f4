// The weather forecasts (see WeatherForecasts.h). The document names an
// area by prefecture and point code; an area the tables do not know is
// skipped, a weather code they do not know ends the store.
#include "QVObject/portal/WeatherForecasts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QVObject/portal/BizLogic.h"
#include "QVObject/portal/PortalXml.h"
#include "QVObject/portal/WeatherTables.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/HXPathDocument.h"

namespace {

constexpr const char* kWeatherRoot = "Weather";
constexpr const char* kWeatherName = "天気";
constexpr const char* kWeatherDocument = "weather/forecasts.xml";

std::string AreaCode(long prefecture, long point)
{
    char code[48];
    std::snprintf(code, sizeof code, "wn%02ld%03ld", prefecture, point);
    return code;
}

std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

} // namespace

namespace HBizLogic {

void ReceiveWeather()
{
    HBasicString<> body;
    FetchBizDocument(kWeatherDocument, body);
    StoreWeather(body);
}

void StoreWeather(const HBasicString<>& text)
{
    HXPathDocument document;
    ParseEventDocument(document, text, "tab_weather");
    const HPortalCalendar calendar = GetPortalCalendar();
    HObject* areas = GetCategoriesRelation(GetWeatherRoot(calendar));
    DropPastForecasts(calendar, RequestDate());
    const size_t areaCount = CountEventProperties(document);
    for (size_t i = 1; i <= areaCount; ++i) {
        const long prefecture = std::atol(EventPropertyText(document, i, "prefectureCode").c_str());
        const long point = std::atol(EventPropertyText(document, i, "pointCode").c_str());
        HObject* area = LookupKey(areas, AreaCode(prefecture, point));
        if (!area)
            continue;
        const size_t dayCount = CountEventDays(document, i);
        for (size_t j = 1; j <= dayCount; ++j) {
            const WeatherCode& weather = WeatherCodeOf(EventDayText(document, i, j, "weatherCode"));
            PutForecastDay(calendar, area, EventDayText(document, i, j, "url"), weather.text, weather.icon,
                           EventDayText(document, i, j, "day"));
        }
    }
    GetBizRoot()->SetProperty("TimeStamp", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

HObject* GetWeatherRoot(const HPortalCalendar& calendar)
{
    HObject* root = LookupKey(calendar.rootCategories, kWeatherRoot);
    if (!root) {
        root = LookupKey(calendar.categories, kWeatherRoot);
        if (!root)
            return CreateWeatherRoot(calendar);
        AddKey(calendar.rootCategories, kWeatherRoot, root);
    }
    if (std::atol(Text(root, "Version").c_str()) >= kWeatherVersion)
        return root;
    RepairWeatherRoot(calendar);
    if (HObject* old = LookupKey(calendar.categories, kWeatherRoot))
        root = old;
    DropWeatherAreas(calendar, root);
    RemoveKey(calendar.categories, kWeatherRoot);
    return CreateWeatherRoot(calendar);
}

HObject* CreateWeatherRoot(const HPortalCalendar& calendar)
{
    HObject* root = AddNewObject(calendar.categories, kWeatherRoot);
    root->SetProperty("Name", kWeatherName);
    root->SetProperty("CategoryID", kWeatherRoot);
    root->SetProperty("Version", std::to_string(kWeatherVersion).c_str());
    AddKey(calendar.rootCategories, kWeatherRoot, root);
    HObject* areas = GetCategoriesRelation(root);
    for (const auto& [code, name] : AreaNames())
        CreateWeatherArea(calendar, areas, code, name);
    return root;
}

void CreateWeatherArea(const HPortalCalendar& calendar, HObject* rootCategories, const std::string& code,
                       const std::string& name)
{
    HObject* area = AddNewObject(calendar.categories, code);
    AddKey(rootCategories, code, area);
    area->SetProperty("CategoryID", code.c_str());
    area->SetProperty("ParentID", kWeatherRoot);
    area->SetProperty("Name", name.c_str());
}

void RepairWeatherRoot(const HPortalCalendar& calendar)
{
    HObject* root = LookupKey(calendar.categories, kWeatherRoot);
    if (!root)
        return;
    root->RemoveProperty("ParentID");
    HObject* children = GetCategoriesRelation(root);
    if (LookupKey(children, kWeatherRoot))
        RemoveKey(children, kWeatherRoot);
    if (!LookupKey(calendar.rootCategories, kWeatherRoot))
        AddKey(calendar.rootCategories, kWeatherRoot, root);
}

void DropWeatherAreas(const HPortalCalendar& calendar, HObject* oldRoot)
{
    for (HObject* area : MembersInKeyOrder(GetCategoriesRelation(oldRoot)))
        DropWeatherArea(calendar, area);
}

void DropWeatherArea(const HPortalCalendar& calendar, HObject* area)
{
    HTarget* target = InterfaceOf<HTarget>(area);
    if (HObject* days = target ? target->GetRelation("Calendar", RELATION_MAP, nullptr) : nullptr) {
        std::vector<std::string> ids;
        for (HObject* message : MembersInKeyOrder(days))
            ids.push_back(Text(message, "MessageID"));
        for (const std::string& id : ids)
            RemoveKey(calendar.messages, id);
    }
    RemoveKey(calendar.categories, Text(area, "CategoryID"));
}

void DropPastForecasts(const HPortalCalendar& calendar, const HDate& today)
{
    std::vector<std::string> ids;
    for (HObject* message : MembersInKeyOrder(calendar.messages)) {
        const std::string id = Text(message, "MessageID");
        if (id.compare(0, 2, "wn") == 0)
            ids.push_back(id);
    }
    for (const std::string& id : ids) {
        HObject* message = LookupKey(calendar.messages, id);
        const HDate* date = message ? message->GetProperty("Date")->GetDate() : nullptr;
        if (date && today.Compare(*date) > 0)
            RemoveKey(calendar.messages, id);
    }
}

void PutForecastDay(const HPortalCalendar& calendar, HObject* area, const std::string& url, const std::string& text,
                    const std::string& icon, const std::string& day)
{
    const HDate date = ParseDocumentDay(day);
    char id[64];
    std::snprintf(id, sizeof id, "%s_%d%02d%02d", Text(area, "CategoryID").c_str(), date.year, date.month, date.day);
    HObject* message = PutDayMessage(calendar, area, id, date);
    message->SetProperty("URL", url.c_str());
    message->SetProperty("Subject", text.c_str());
    message->SetProperty("Image", icon.c_str());
}

std::vector<std::string> GetWeatherAreaNames()
{
    return RegionNames();
}

std::vector<std::string> GetWeatherPrefectureNames(const std::string& region)
{
    return ValuesOf(RegionPrefectures(), region);
}

std::vector<std::string> GetWeatherCategoryIds(const std::string& prefecture)
{
    return ValuesOf(PrefectureAreaCodes(), prefecture);
}

std::string GetWeatherCityName(const std::string& areaCode)
{
    return AreaNameOf(areaCode);
}

HObject* MakeItemsList(const std::vector<std::string>& texts)
{
    HObject* list = CreateObjectInStore("Items", "Dummy");
    HVector* values = InterfaceOf<HVector>(list);
    for (const std::string& text : texts)
        values->Add(HValue().SetString(text.c_str(), static_cast<int>(text.size())));
    return list;
}

std::vector<HObject*> MembersInKeyOrder(HObject* map)
{
    std::vector<HObject*> members;
    HMap* keyed = InterfaceOf<HMap>(map);
    if (!keyed)
        return members;
    map->SetProperty("CanIterate", HValue().SetInt(1));
    for (HIterator* walk = keyed->Iterate(); walk && walk->HasNext();)
        members.push_back(walk->GetNext());
    return members;
}

} // namespace HBizLogic
