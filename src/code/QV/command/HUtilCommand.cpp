// The command object "Util" (see HUtilCommand.h).
#include "QV/command/HUtilCommand.h"

#include <memory>
#include <string>
#include <vector>

#include "QV/system/root/HValueVector.h"

namespace {

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

const HValue* HUtilCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HUtilCommand> table[] = {
        {"GetMultiVariable", 0, &HUtilCommand::GetMultiVariable},
        {"GetCSVPreview", 0, &HUtilCommand::GetCSVPreview},
        {"GetPrevYear", 0, &HUtilCommand::GetPrevYear},
        {"ValueType", 0, &HUtilCommand::ValueType},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HUtilCommand::GetMultiVariable(HArgs& args)
{
    // The page may hold the list until it ends, so the process keeps it.
    static std::vector<std::unique_ptr<HValueVector>> lists;
    auto list = std::make_unique<HValueVector>();
    for (const HValue& value : RequestParameterValues(CommandArgText(args, 0).GetText()))
        list->Add(value);
    lists.push_back(std::move(list));
    return CommandObject(lists.back().get());
}

const HValue* HUtilCommand::GetCSVPreview(HArgs& args)
{
    const std::string text = CommandArgText(args, 0).GetText();
    const size_t lineFeed = text.empty() ? std::string::npos : text.find('\n', 1);
    if (lineFeed == std::string::npos)
        return CommandText(text.c_str());
    std::string line = text.substr(0, lineFeed);
    while (!line.empty() && IsAsciiSpace(line.back()))
        line.pop_back();
    if (lineFeed + 1 < text.size())
        line += "...";
    return CommandText(line.c_str());
}

const HValue* HUtilCommand::GetPrevYear(HArgs& args)
{
    HDate date = HDate::None();
    if (const HDate* given = CommandArgDate(args, 0))
        date = *given;
    else
        date.SetToday();
    date.PrevYear(date.month, date.day);
    return CommandDate(date);
}

const HValue* HUtilCommand::ValueType(HArgs& args)
{
    const struct {
        int32_t tag;
        const char* name;
    } kinds[] = {
        {HValue::kEmpty, "undef"},     {HValue::kInteger, "long"}, {HValue::kReal, "double"},
        {HValue::kString, "string"},   {HValue::kTimeStamp, "timestamp"},
        {HValue::kDate, "date"},       {HValue::kTime, "time"},    {HValue::kDateTime, "datetime"},
        {HValue::kObject, "pointer"},
    };
    const int32_t tag = CommandArg(args, 0).GetTag();
    for (const auto& kind : kinds) {
        if (kind.tag == tag)
            return CommandText(kind.name);
    }
    return CommandText("????");
}
