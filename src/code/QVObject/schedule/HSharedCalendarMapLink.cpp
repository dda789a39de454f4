// The link that a listed event writes into a schedule page (the item view's
// "View"). The arguments give the link's URL parameters and a few switches;
// who may see a private event's title is decided from stored data only, so a
// page cannot widen it by naming a group.
#include <string>

#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HArgs.h"
#include "objects/calendar/HCalendarItem.h"
#include "objects/calendar/HCalendarWrapper.h"
#include "script/HtmlOutput.h"
#include "script/ScriptOutput.h"
#include "script/TextEncodings.h"

namespace {

// Argument positions, counted from 1.
enum LinkArgument {
    kId = 1,
    kGroupId,
    kDate,
    kBaseDate,
    kTp,
    kBp,
    kSp,
    kBreakAfter,
    kFontAttributes,
    kNoTime,
    kLongTitle,
    kTemporaryAttributes,
};

constexpr int32_t kLeastArguments = 4;

const HValue& Argument(HArgs& args, LinkArgument position)
{
    return *args.GetAt(position - 1);
}

bool IsGiven(HArgs& args, LinkArgument position)
{
    return !Argument(args, position).IsEmpty();
}

bool IsSet(HArgs& args, LinkArgument position)
{
    return IsGiven(args, position) && Argument(args, position).GetInt() != 0;
}

void AppendParameter(std::string& url, const char* name, const HValue& value)
{
    HBasicString<> text;
    text.Assign(value.GetString(), -1);
    UrlEncode(text);
    url.append("&").append(name).append("=").append(text.GetText());
}

std::string LinkAddress(HArgs& args, uint32_t eventId)
{
    std::string url = "qv.exe?page=CalendarView";
    AppendParameter(url, "id", Argument(args, kId));
    AppendParameter(url, "gid", Argument(args, kGroupId));
    AppendParameter(url, "date", Argument(args, kDate));
    url.append("&eid=").append(std::to_string(static_cast<long>(eventId)));
    const struct {
        LinkArgument position;
        const char* name;
    } optional[] = {{kTp, "tp"}, {kBp, "bp"}, {kSp, "sp"}};
    for (const auto& parameter : optional) {
        if (IsGiven(args, parameter.position))
            AppendParameter(url, parameter.name, Argument(args, parameter.position));
    }
    AppendParameter(url, "bdate", Argument(args, kBaseDate));
    return url;
}

void OpenFont(HArgs& args)
{
    if (!IsGiven(args, kFontAttributes))
        return;
    WriteOutput("<font ");
    WriteOutput(Argument(args, kFontAttributes).GetString());
    WriteOutput(">");
}

void CloseFont(HArgs& args)
{
    if (IsGiven(args, kFontAttributes))
        WriteOutput("</font>");
}

void WriteTimeText(HCalendarWrapper& wrapper)
{
    WriteOutput(wrapper.GetProperty("Time")->GetString());
}

} // namespace

const HValue* HSharedCalendarMap::ViewItem(HCalendarItem* item, HCalendarWrapper& wrapper, HArgs& args)
{
    HObject* event = item ? item->GetObject(GetStore()) : nullptr;
    if (event && args.GetCount() >= kLeastArguments)
        WriteItemLink(*item, *event, wrapper, args);
    return &HValue::GetNullValue();
}

void HSharedCalendarMap::WriteItemLink(HCalendarItem& item, HObject& event, HCalendarWrapper& wrapper, HArgs& args)
{
    const bool timed = item.GetStart().time.IsValid();
    const bool isPrivate = !event.GetProperty("Private")->IsEmpty() && event.GetProperty("Private")->GetInt() == 1;
    const std::string privateMark = "<font size=\"-1\">" + m_privateText + "</font>";
    if (item.GetConflict() != 0)
        WriteOutput(("<font color=\"red\">" + m_conflictText + "</font>").c_str());
    if (CanReadEvent(&event)) {
        if (!timed)
            WriteOutput("<li>");
        WriteOutput(("<a href=\"" + LinkAddress(args, event.GetID()) + "\"").c_str());
        const bool temporary = event.GetProperty("Temporary")->GetInt() != 0;
        if (temporary && IsGiven(args, kTemporaryAttributes)) {
            WriteOutput(" ");
            WriteOutput(Argument(args, kTemporaryAttributes).GetString());
        } else {
            WriteOutput(" class=event");
        }
        WriteOutput(">");
        OpenFont(args);
        if (timed && !IsSet(args, kNoTime))
            WriteTimeText(wrapper);
        PutHtmlEscaped(event.GetProperty(IsSet(args, kLongTitle) ? "LongTitle" : "Title")->GetString(), true, false);
        if (item.IsRegular())
            WriteOutput("*");
        WriteOutput(event.GetProperty("Shared")->GetString());
        if (isPrivate)
            WriteOutput(privateMark.c_str());
        CloseFont(args);
        WriteOutput("</a>");
    } else if (timed && !IsSet(args, kNoTime)) {
        OpenFont(args);
        WriteTimeText(wrapper);
        WriteOutput(privateMark.c_str());
        CloseFont(args);
    }
    if (IsSet(args, kBreakAfter))
        WriteOutput("<br>");
}
