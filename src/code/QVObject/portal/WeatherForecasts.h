// The weather forecasts of the portal: the document "weather/forecasts.xml"
// stored as day messages of the weather areas below the weather root
// category (rebuilt once from an older tree, past days dropped on each
// fetch), and the area look-ups of the pages' settings.
#pragma once

#include <string>
#include <vector>

#include "QVObject/portal/PortalCalendar.h"
#include "TXTools/strings/HBasicString.h"

class HObject;

namespace HBizLogic {

constexpr int kWeatherVersion = 3;

// Fetches and stores the weather document; HQVException 18001 for a failed
// fetch or a document that is no weather document.
void ReceiveWeather();
// HQVException 18001, nothing changed, for text that is no weather
// document; 18001 for an invalid day and HServerException 501 for an
// unknown weather code end it with what came before stored. "TimeStamp"
// of the "Biz" root is the request time only after a complete store.
void StoreWeather(const HBasicString<>& text);
// The weather root with "Version" 3 and its areas, rebuilt from an older
// one or made when missing.
HObject* GetWeatherRoot(const HPortalCalendar& calendar);
HObject* CreateWeatherRoot(const HPortalCalendar& calendar);
void CreateWeatherArea(const HPortalCalendar& calendar, HObject* rootCategories, const std::string& code,
                       const std::string& name);
void RepairWeatherRoot(const HPortalCalendar& calendar);
void DropWeatherAreas(const HPortalCalendar& calendar, HObject* oldRoot);
void DropWeatherArea(const HPortalCalendar& calendar, HObject* area);
// Deletes the forecast days ("wn" ids) before today.
void DropPastForecasts(const HPortalCalendar& calendar, const HDate& today);
void PutForecastDay(const HPortalCalendar& calendar, HObject* area, const std::string& url, const std::string& text,
                    const std::string& icon, const std::string& day);

// The look-ups of the pages.
std::vector<std::string> GetWeatherAreaNames();
std::vector<std::string> GetWeatherPrefectureNames(const std::string& region);
std::vector<std::string> GetWeatherCategoryIds(const std::string& prefecture);
// HServerException 501 for a code that is no area.
std::string GetWeatherCityName(const std::string& areaCode);
// A new "Items" list of the texts in the request's scratch store, which is
// never written: a list for a page, attached nowhere.
HObject* MakeItemsList(const std::vector<std::string>& texts);
// The objects of a map or relation in key order.
std::vector<HObject*> MembersInKeyOrder(HObject* map);

} // namespace HBizLogic
