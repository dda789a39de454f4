// The portal's calendar structure (see PortalCalendar.h).
#include "QVObject/portal/PortalCalendar.h"

#include <cstdlib>
#include <vector>

#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "QVObject/portal/BizLogic.h"

namespace {

constexpr int kNotMade = 502;

HValue TextKey(const std::string& key)
{
    HValue value;
    value.SetString(key.c_str(), static_cast<int>(key.size()));
    return value;
}

HMap& MapOf(HObject* map)
{
    HMap* keyed = InterfaceOf<HMap>(map);
    if (!keyed)
        HTHROW(HServerException, 501);
    return *keyed;
}

} // namespace

namespace HBizLogic {

HPortalCalendar GetPortalCalendar()
{
    HPortalCalendar calendar;
    calendar.calendar = GetChildObject(GetBizRoot(), "Calendar", IFACE_TARGET, "Object");
    calendar.categories = GetChildObject(calendar.calendar, "Categories", IFACE_MAP, "UniqueStringMap");
    calendar.messages = GetChildObject(calendar.calendar, "Messages", IFACE_MAP, "UniqueStringMap");
    calendar.rootCategories =
        GetRelationObject(calendar.calendar, "RootCategories", RELATION_MAP, "Root", "UniqueStringRelation");
    return calendar;
}

HObject* GetCategoriesRelation(HObject* category)
{
    return GetRelationObject(category, "Categories", RELATION_MAP, "Parent", "UniqueStringRelation");
}

void AddToCategoryCalendar(HObject* category, const HDate& date, HObject* message)
{
    HMap& days = MapOf(GetRelationObject(category, "Calendar", RELATION_MAP, "Category", "DateRelation"));
    HValue key;
    key.SetDate(date);
    if (!days.Contains(key))
        days.Add(key, message);
}

bool ParseHyphenDate(const char* text, HDate& date)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const char* at = text ? text : "";; ++at) {
        if (*at == '-' || *at == '\0') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
            if (*at == '\0')
                break;
        } else {
            piece += *at;
        }
    }
    if (pieces.size() != 3)
        return false;
    const int16_t year = static_cast<int16_t>(std::atol(pieces[0].c_str()));
    const uint8_t month = static_cast<uint8_t>(std::atol(pieces[1].c_str()));
    const uint8_t day = static_cast<uint8_t>(std::atol(pieces[2].c_str()));
    date = HDate{year, month, day};
    return year != HDate::kNoYear && month >= 1 && month <= 12 && date.IsValid();
}

HDate ParseDocumentDay(const std::string& text)
{
    HDate date = HDate::None();
    if (!ParseHyphenDate(text.c_str(), date))
        HTHROW(HQVException, kFetchFailed);
    return date;
}

HObject* PutDayMessage(const HPortalCalendar& calendar, HObject* category, const std::string& id, const HDate& date)
{
    HObject* message = LookupKey(calendar.messages, id);
    if (message)
        InterfaceOf<HTarget>(message)->RemoveRelation("Category");
    else
        message = AddNewObject(calendar.messages, id);
    AddToCategoryCalendar(category, date, message);
    message->SetProperty("MessageID", id.c_str());
    HValue day;
    day.SetDate(date);
    message->SetProperty("Date", day);
    message->SetProperty("CategoryID", category->GetProperty("CategoryID")->GetString());
    return message;
}

HObject* LookupKey(HObject* map, const std::string& key)
{
    return MapOf(map).Lookup(TextKey(key));
}

void AddKey(HObject* map, const std::string& key, HObject* object)
{
    HMap& keyed = MapOf(map);
    const HValue value = TextKey(key);
    if (!keyed.Contains(value))
        keyed.Add(value, object);
}

HObject* AddNewObject(HObject* map, const std::string& key)
{
    HPersist* object = CreateObjectByClassName("Object", map);
    if (!MapOf(map).Add(TextKey(key), object)) {
        // Left on the store's list of new objects it would be written as a
        // row that nothing reaches.
        object->GetStore()->DeleteObject(object);
        HTHROW(HServerException, kNotMade);
    }
    return object;
}

void RemoveKey(HObject* map, const std::string& key)
{
    MapOf(map).RemoveKey(TextKey(key));
}

HDate RequestDate()
{
    HValue now;
    now.SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    return *now.GetDate();
}

} // namespace HBizLogic
