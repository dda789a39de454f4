// The request conventions the methods of the Message command share: the
// form's texts, its flags and ids, and which message or thread the request
// names ("BC", "MID" or "BID", "DBID").
#pragma once

#include <cstdint>
#include <string>

#include "QV/command/HCommandBase.h"
#include "QV/server/HCGIArgs.h"

namespace message_command {

inline std::string RequestText(const char* name)
{
    const char* text = RequestParameter(name).GetString();
    return text ? text : "";
}

inline bool RequestFlag(const char* name)
{
    return RequestParameter(name).GetInt() != 0;
}

inline uint32_t RequestID(const char* name)
{
    return RequestParameter(name).GetDWord();
}

inline int32_t RequestInt(const char* name)
{
    return RequestParameter(name).GetInt();
}

// Found or added, as the page reads it back.
inline void SetRequestInt(const char* name, int32_t value)
{
    GetRequestArgs().FindOrAdd(name)->GetValue().SetInt(value);
}

// The texts of the message form, kept for the logic's views of them.
struct MessageForm {
    std::string subject = RequestText("Subject");
    std::string data = RequestText("Data");
    std::string htmlData = RequestText("HtmlData");
    std::string group = RequestText("Group");
    std::string url = RequestText("URL");
};

// The message or thread of the request: with "BC" the thread "BID", else
// the message "MID" of the store "DBID" (0: the "Message" store). A
// distributed store holds no threads, so "DBID" with "BC" names nothing.
struct MessageTarget {
    bool isPrivate = !RequestFlag("BC");
    int32_t dbid = RequestInt("DBID");
    uint32_t id = RequestID(isPrivate ? "MID" : "BID");
    bool none = dbid != 0 && !isPrivate;
};

} // namespace message_command
