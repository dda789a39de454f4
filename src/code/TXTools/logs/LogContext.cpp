// The log context lives for the whole process and is never destroyed, so a
// line written while other static objects are torn down still has it.
#include "TXTools/logs/LogContext.h"

#include <unistd.h>

namespace {

// One instance serves the process: SetLogContext refills it for each request and FormatLogPrefix
// reads it for each line.
struct HLogContext {
    time_t requestTime = 0;
    HBasicString<> domain;
    HBasicString<> method;
    HBasicString<> page;
    bool pageFound = false;
};

HLogContext& Context()
{
    // Built on first use, so a line logged during static initialisation finds it ready.
    static HLogContext& context = *new HLogContext;
    return context;
}

void AppendField(HBasicString<>& out, const char* name, const HBasicString<>& value)
{
    out += name;
    out += value;
    out += " ";
}

} // namespace

void SetLogContext(time_t requestTime, const char* domain, const char* method, const char* page)
{
    HLogContext& context = Context();
    context.requestTime = requestTime;
    context.domain.Assign(domain, -1);
    context.method.Assign(method, -1);
    context.page.Assign(page, -1);
    // Otherwise the flag of the previous request would vouch for the new page name.
    context.pageFound = false;
}

// The reference points into the shared context, so its text changes with the next SetLogContext;
// copy it to keep it.
const HBasicString<>& GetLogContextMethod()
{
    return Context().method;
}

const HBasicString<>& GetLogContextPage()
{
    return Context().page;
}

void SetLogPageFound(bool found)
{
    Context().pageFound = found;
}

void FormatLogPrefix(HBasicString<>& out, const char* levelText)
{
    const HLogContext& context = Context();
    // Without a request time nothing below overwrites out, and the fields would be appended to old
    // text.
    out.Empty();
    if (context.requestTime != 0) {
        struct tm local {};
        localtime_r(&context.requestTime, &local);
        // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024/01. No space
        // follows the level text, which must bring its own, as "Warn: " does.
        out.Format("[%04d/%02d/%02d %02d:%02d:%02d] %d %s", local.tm_year + 1900, local.tm_mon + 1,
                   local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(getpid()),
                   levelText == nullptr ? "" : levelText);
    }
    if (!context.domain.IsEmpty())
        AppendField(out, "domain=", context.domain);
    if (!context.method.IsEmpty())
        AppendField(out, "method=", context.method);
    if (!context.page.IsEmpty() && context.pageFound)
        AppendField(out, "page=", context.page);
}
