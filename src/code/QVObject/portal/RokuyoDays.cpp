// The calendar days (see RokuyoDays.h).
#include "QVObject/portal/RokuyoDays.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "QVObject/portal/BizLogic.h"
#include "QVObject/portal/PortalXml.h"
#include "QVObject/portal/WeatherForecasts.h"
#include "TXTools/process/HException.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "script/HXPathDocument.h"

namespace {

constexpr const char* kRokuyoRoot = "Rokuyo";
constexpr const char* kRokuyoName = "六曜";
constexpr const char* kRokuyoDocument = "rokuyo.xml";

} // namespace

namespace HBizLogic {

void ReceiveRokuyo()
{
    HBasicString<> body;
    FetchBizDocument(kRokuyoDocument, body);
    StoreRokuyo(body);
}

void StoreRokuyo(const HBasicString<>& text)
{
    HXPathDocument document;
    ParseEventDocument(document, text, kRokuyoRoot);
    const HPortalCalendar calendar = GetPortalCalendar();
    HObject* root = GetRokuyoRoot(calendar);
    int64_t firstYear = std::numeric_limits<int32_t>::max();
    const size_t yearCount = CountEventProperties(document);
    for (size_t i = 1; i <= yearCount; ++i) {
        const std::string year = EventPropertyText(document, i, "id");
        firstYear = std::min<int64_t>(firstYear, std::atol(year.c_str()));
        HObject* category = GetRokuyoYear(calendar, root, year);
        const size_t dayCount = CountEventDays(document, i);
        for (size_t j = 1; j <= dayCount; ++j)
            PutRokuyoDay(calendar, category, EventDayText(document, i, j, "six_kinds_of_day"),
                         EventDayText(document, i, j, "day"));
    }
    ClearRokuyoYears(GetCategoriesRelation(root), firstYear - 1);
}

HObject* GetRokuyoRoot(const HPortalCalendar& calendar)
{
    if (HObject* root = LookupKey(calendar.rootCategories, kRokuyoRoot))
        return root;
    if (HObject* root = LookupKey(calendar.categories, kRokuyoRoot)) {
        AddKey(calendar.rootCategories, kRokuyoRoot, root);
        return root;
    }
    HObject* root = AddNewObject(calendar.categories, kRokuyoRoot);
    root->SetProperty("Name", kRokuyoName);
    root->SetProperty("CategoryID", kRokuyoRoot);
    AddKey(calendar.rootCategories, kRokuyoRoot, root);
    return root;
}

HObject* GetRokuyoYear(const HPortalCalendar& calendar, HObject* root, const std::string& year)
{
    const std::string id = "_Rokuyo" + year;
    HObject* category = LookupKey(calendar.categories, id);
    if (!category) {
        category = AddNewObject(calendar.categories, id);
        AddKey(GetCategoriesRelation(root), id, category);
    }
    category->SetProperty("CategoryID", id.c_str());
    category->SetProperty("ParentID", kRokuyoRoot);
    category->SetProperty("Name", (year + "年").c_str());
    return category;
}

void PutRokuyoDay(const HPortalCalendar& calendar, HObject* year, const std::string& name, const std::string& day)
{
    const HDate date = ParseDocumentDay(day);
    char id[48];
    std::snprintf(id, sizeof id, "Rokuyo%d_%02d%02d", date.year, date.month, date.day);
    HObject* message = PutDayMessage(calendar, year, id, date);
    message->SetProperty("Subject", name.c_str());
}

void ClearRokuyoYears(HObject* years, int64_t lastYear)
{
    for (HObject* year : MembersInKeyOrder(years)) {
        if (std::atol(year->GetProperty("Name")->GetString()) > lastYear)
            continue;
        HTarget* target = InterfaceOf<HTarget>(year);
        HMap* days = InterfaceOf<HMap>(target ? target->GetRelation("Calendar", RELATION_MAP, nullptr) : nullptr);
        if (days)
            days->RemoveAll();
    }
}

} // namespace HBizLogic
