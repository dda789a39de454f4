// The kind table of the queue files.
#include "QVObject/notify/AlertKinds.h"

namespace {

struct AlertKind {
    const char* prefix;
    const char* word;
};

constexpr AlertKind kKinds[kAlertKindCount] = {
    {"c", "create"},        {"m", "modify"},       {"d", "delete"},      {"a", "add"},
    {"ee", "event_entry"},  {"em", "event_modify"}, {"ex", "event_fix"}, {"ed", "event_delete"},
    {"et", "event_terminate"}, {"ra", "add"},      {"rm", "modify"},     {"rd", "delete"},
    {"rb", "delete"},       {"rf", "follow"},      {"sa", "add"},        {"sd", "delete"},
    {"ta", "add"},          {"td", "delete"},      {"rr", "remind"},
};

bool IsKnownKind(int kind)
{
    return kind >= 0 && kind < kAlertKindCount;
}

} // namespace

const char* GetAlertKindPrefix(int kind)
{
    return IsKnownKind(kind) ? kKinds[kind].prefix : nullptr;
}

const char* GetAlertEventWord(int kind, int subtype)
{
    if (!IsKnownKind(kind))
        return nullptr;
    switch (kind) {
    case 1:
        return subtype == 1 ? "follow" : "modify";
    case 3:
        return subtype == 3 ? "out" : "add";
    case 5:
        return subtype == 1 ? "event_follow" : "event_modify";
    case 12:
        return subtype == 2 ? "add" : subtype == 4 ? "modify" : "delete";
    default:
        return kKinds[kind].word;
    }
}

std::string GetAlertKindPattern(int kind)
{
    return IsKnownKind(kind) ? std::string(kKinds[kind].prefix) + "*.msg" : std::string();
}
