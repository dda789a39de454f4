// The signed-in user's portal settings below "Personal"/"Biz": the calendar
// and news choices the portal page saved, and when the user last looked at
// an item; and the news categories of the "Biz" store that the news list
// reads. Every operation on the settings needs a login (HServerException
// 10102 for a guest) and touches only the user's own store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

namespace HBizLogic {

// The news category of that id; null when any part of the way is missing.
// Makes nothing and never throws for a missing part.
HObject* FindNewsCategory(const std::string& id);
// Replaces the user's calendar choice, in order, and marks its area codes
// as of the current numbering ("WeatherVersion" "3").
void SubscribeCalendar(const std::vector<std::string>& texts);
void SubscribeNews(const std::vector<std::string>& texts);
// The calendar choice, old area codes read as their current ones while the
// choice was saved under the old numbering; the stored list is not changed.
std::vector<std::string> GetSubscribeCalendar();
// The user's "Read" entry of the id becomes the request time.
void UpdateBizAccessTime(uint32_t id);

} // namespace HBizLogic
