// The calendar days (see RokuyoDays.h).
#include "QVObject/portal/RokuyoDays.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "QVObject/portal/BizLogic.h"
#include "QVObject/portal/PortalXml.h"
#include "QVObject/portal/WeatherForecasts.h"
#include "TXTools/HException.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/HMap.h"
#include "objects/HObject.h"
#include "objects/HTarget.h"
#include "script/HXPathDocument.h"

namespace {

constexpr const char* kRokuyoRoot = "Rokuyo";
constexpr const char* kRokuyoName = "六曜";
constexpr const char* kRokuyoDocument = "rokuyo.xml";

[[noreturn]] void BadDocument()
{
    HTHROW(HQVException, HBizLogic::kFetchFailed);
}

std::string YearText(HXPathDocument& document, size_t year)
{
    const std::string path = "/event/eventproperty[" + std::to_string(year) + "]/id/text()";
    return PortalText(document, path.c_str());
}

std::string DayText(HXPathDocument& document, size_t year, size_t day, const char* name)
{
    const std::string path = "/event/eventproperty[" + std::to_string(year) + "]/date[" + std::to_string(day) +
                             "]/" + name + "/text()";
    return PortalText(document, path.c_str());
}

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
    if (!ParsePortalDocument(document, text) || !IsRokuyoDocument(document))
        BadDocument();
    const HPortalCalendar calendar = GetPortalCalendar();
    HObject* root = GetRokuyoRoot(calendar);
    int64_t firstYear = std::numeric_limits<int32_t>::max();
    const size_t yearCount = PortalCount(document, "/event/eventproperty");
    for (size_t i = 1; i <= yearCount; ++i) {
        const std::string year = YearText(document, i);
        firstYear = std::min<int64_t>(firstYear, std::atol(year.c_str()));
        HObject* category = GetRokuyoYear(calendar, root, year);
        const std::string days = "/event/eventproperty[" + std::to_string(i) + "]/date";
        const size_t dayCount = PortalCount(document, days.c_str());
        for (size_t j = 1; j <= dayCount; ++j)
            PutRokuyoDay(calendar, category, DayText(document, i, j, "six_kinds_of_day"),
                         DayText(document, i, j, "day"));
    }
    ClearRokuyoYears(GetCategoriesRelation(root), firstYear - 1);
}

bool IsRokuyoDocument(HXPathDocument& document)
{
    return StrICmp(PortalText(document, "/event/id/text()").c_str(), kRokuyoRoot) == 0 &&
           PortalCount(document, "/event/eventproperty") > 0;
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
    HDate date = HDate::None();
    if (!ParseHyphenDate(day.c_str(), date))
        BadDocument();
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
