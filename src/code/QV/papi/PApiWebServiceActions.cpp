// The weather actions (see PApiWebServiceActions.h). A missing or
// malformed date or code is no error: the page shows what it has.
#include "QV/papi/PApiWebServiceActions.h"

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "script/HXmlRpcValue.h"

namespace {

HDate DateAttribute(HPApiParamsFinder& finder, const char* name)
{
    HDate date{0, 0, 0};
    HBasicString<> text;
    if (finder.GetAttrText(name, text))
        ParseParamDate(text.GetText(), date);
    return date;
}

}  // namespace

const HValue* TXWebSrvGetWeathersByLocation(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HBasicString<> location;
    finder.GetAttrText("location_code", location);
    HXmlRpcValue* result = command.NewResult();
    if (!result->AddDateMember("StartDate", DateAttribute(finder, "start")) ||
        !result->AddDateMember("EndDate", DateAttribute(finder, "end")) ||
        !result->AddStringMember("LocationCode", location))
        HTHROW(HBadAllocException);
    return &papi::ReturnValue().SetObject(result);
}

const HValue* TXWebSrvHelperImageToWeather(HArgs& args)
{
    if (args.GetCount() < 1)
        return &HValue::GetNullValue();
    const char* image = args.GetAt(0)->GetString();
    if (!image || !*image)
        HTHROW(HServerException, 10204);
    static const struct {
        const char* code;
        const char* word;
    } kImages[] = {
        {"w_100", "sunny"},          {"w_102", "sunny_after_cloudy"}, {"w_103", "sunny_after_rainy"},
        {"w_104", "sunny_after_snowy"}, {"w_200", "cloudy"},         {"w_201", "cloudy_after_sunny"},
        {"w_203", "cloudy_after_rainy"}, {"w_204", "cloudy_after_snowy"}, {"w_300", "rainy"},
        {"w_301", "rainy_after_sunny"}, {"w_302", "rainy_after_cloudy"}, {"w_303", "hard_rain"},
        {"w_304", "rainy_after_snowy"}, {"w_400", "snowy"},          {"w_401", "snowy_after_sunny"},
        {"w_402", "snowy_after_cloudy"}, {"w_403", "snowy_after_rainy"}, {"w_404", "hard_snow"},
    };
    const char* word = "--";
    for (const auto& row : kImages) {
        if (StrNICmp(image, row.code, 5) == 0) {
            word = row.word;
            break;
        }
    }
    return &papi::ReturnValue().SetString(word);
}
