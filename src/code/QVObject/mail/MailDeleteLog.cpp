// The deletion-log texts of mail (see MailDeleteLog.h).
#include "QVObject/mail/MailDeleteLog.h"

#include <cstdio>
#include <ctime>

#include "QVObject/mail/MailFolders.h"
#include "QVObject/common/HFolder.h"
#include "TXTools/values/HDate.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/HContainerList.h"
#include "script/HScriptHost.h"

namespace {

// Looks up one key below the resource node, so Label("FID") reads "Logger.Mail.Delete.FID". A key
// without text gives an empty string, which leaves an empty pair of brackets in the record instead
// of a null for %s.
std::string Label(const char* key)
{
    char node[64];
    std::snprintf(node, sizeof node, "%s.%s.%s", "Logger", "Mail", "Delete");
    const HBasicString<> text = GetScriptHost().GetResourceText((std::string(node) + "." + key).c_str());
    return text.GetText() ? text.GetText() : "";
}

template <class... Args>
void Append(std::string& out, const char* format, Args... args)
{
    // The first snprintf only measures, so a long subject or folder name is never cut off. The
    // second needs one byte more for the terminating zero, which the resize then drops.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0)
        return;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<size_t>(length));
    out += text;
}

const char* Text(const char* text)
{
    return text ? text : "";
}

bool IsKind(HObject* element, const char* kind)
{
    const char* type = element->GetProperty("ElementType")->GetText();
    return type && *type && CompareNoCase(type, kind, -1, -1) == 0;
}

// hour 24 is valid only as 24:00:00.
bool IsValidDateTime(const std::tm& t)
{
    // tm_mon counts from 0 and tm_year from 1900. The month range is tested first, so
    // GetDaysInMonth is only asked about months 1 to 12.
    const int month = t.tm_mon + 1;
    if (month < 1 || month > 12 || t.tm_mday < 1 || t.tm_mday > GetDaysInMonth(t.tm_year + 1900, month))
        return false;
    if (t.tm_min < 0 || t.tm_min > 59 || t.tm_sec < 0 || t.tm_sec > 59)
        return false;
    return (t.tm_hour >= 0 && t.tm_hour <= 23) || (t.tm_hour == 24 && t.tm_min == 0 && t.tm_sec == 0);
}

std::string DateText(const HValue* stamp)
{
    // A property of another type, such as one never set to a time, gives an empty date rather than
    // one computed from a wrong value.
    if (stamp->GetTag() != HValue::kTimeStamp)
        return "";
    const std::time_t seconds = stamp->GetTimeStamp();
    std::tm local{};
    if (!localtime_r(&seconds, &local) || !IsValidDateTime(local))
        return "";
    std::string out;
    Append(out, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec);
    return out;
}

const char* SpecialFolderKey(HFolder* folder)
{
    static const struct {
        const char* relation;
        const char* key;
    } kSpecial[] = {{"Inbox", "inbox"}, {"Sent", "sent"}, {"Unsent", "unsent"}, {"Trash", "trash"}};
    // Folders are compared by pointer, not by name, so a user folder that happens to be called
    // "Inbox" is not taken for the special one.
    for (const auto& special : kSpecial) {
        if (FindSpecialMailFolder(special.relation) == folder)
            return special.key;
    }
    return nullptr;
}

bool HasChildFolders(HFolder* folder)
{
    auto* children = dynamic_cast<HContainerList*>(folder->GetRelation("Folders", RELATION_LIST, nullptr));
    return children && children->GetCount() > 0;
}

}  // namespace

void MailFolderLogText(uint32_t folderID, bool recursive, std::string& out)
{
    HFolder* folder = FindMailFolder(folderID);
    if (!folder)
        return;
    const unsigned long id = folderID;
    // A special folder is logged under its resource label instead of its stored name, and without
    // the "Recursive" part. The text needs the folder to be found, so it has to be built before
    // the folder is removed.
    if (IsSpecialMailFolder(folder)) {
        const char* key = SpecialFolderKey(folder);
        Append(out, "(%s)%lu(%s)%s", Label("FID").c_str(), id, Label("FolderName").c_str(),
               key ? Label(key).c_str() : "");
        return;
    }
    Append(out, "(%s)%lu(%s)%s(%s)%d", Label("FID").c_str(), id, Label("FolderName").c_str(),
           Text(folder->GetProperty("Name")->GetText()), Label("Recursive").c_str(),
           recursive && HasChildFolders(folder) ? 1 : 0);
}

void MailDeleteLogText(HObject* element, std::string& out)
{
    if (!element)
        return;
    std::string label;
    std::string date;
    static const struct {
        const char* kind;
        const char* property;
        const char* label;
    } kDates[] = {{"Mail", "RTime", "RecvDate"}, {"SentMail", "TimeStamp", "SentDate"}, {"Note", "CTime", "CreateDate"}};
    // The first matching kind decides label and date. An element of another kind keeps both empty,
    // and its record ends in "()".
    for (const auto& kind : kDates) {
        if (IsKind(element, kind.kind)) {
            label = Label(kind.label);
            date = DateText(element->GetProperty(kind.property));
            break;
        }
    }
    Append(out, "(%s)%lu(%s)%s(%s)%s", Label("EID").c_str(), static_cast<unsigned long>(element->GetID()),
           Label("Subject").c_str(), Text(element->GetProperty("Subject")->GetText()), label.c_str(),
           date.c_str());
}

void DelDateLogText(const HDate& date, std::string& out)
{
    // Month and day are not padded: 5 March 2024 becomes 2024/3/5, unlike the two-digit form
    // DateText writes.
    Append(out, "(%s)%d/%d/%d", Label("DelDate").c_str(), static_cast<int>(date.year), static_cast<int>(date.month),
           static_cast<int>(date.day));
}

void AppendRemainLogText(std::string& out, bool remains)
{
    Append(out, "(%s)%d", Label("Remain").c_str(), remains ? 1 : 0);
}

HMailLogHooks& GetMailLogHooks()
{
    static HMailLogHooks hooks;
    return hooks;
}

void WriteMailDeleteLog(const char* detail, const std::string& text)
{
    // MailFolderLogText leaves its output untouched for an unknown folder, so its result can be
    // passed on here without a check of its own.
    if (text.empty() || !GetMailLogHooks().writeOperationLog)
        return;
    GetMailLogHooks().writeOperationLog("Mail", "", "Delete", detail, text.c_str());
}
