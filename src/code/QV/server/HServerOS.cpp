// Operating-system description from uname(2) and os-release(5). The system
// file is /etc/os-release, or /usr/lib/os-release where /etc has none.
#include "QV/server/HServerOS.h"

#include <cstring>
#include <string>
#include <string_view>
#include <sys/utsname.h>

#include "TXTools/files/FileOperations.h"
#include "TXTools/strings/TextLines.h"

namespace {

// An os-release value as the shell reads it: quoted stretches lose their
// quotes, and a backslash takes the next character (outside single quotes).
std::string Unquote(std::string_view raw)
{
    // Built character by character, since quoted and unquoted stretches may follow each other in
    // one value: a'b'c gives abc.
    std::string value;
    char quote = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Inside one kind of quote the other kind is ordinary text, because a new quote opens only
        // when none is open. "Foo \"1\"" gives Foo "1", and a backslash that ends the value has
        // nothing to take and is kept.
        if (quote == 0 && (c == '"' || c == '\''))
            quote = c;
        else if (c == quote)
            quote = 0;
        else if (c == '\\' && quote != '\'' && i + 1 < raw.size())
            value += raw[++i];
        else
            value += c;
    }
    return value;
}

void AppendWord(HBasicString<>& text, const char* word)
{
    // Missing words are skipped before the blank is added, so the text has no leading or doubled
    // blanks.
    if (!word || !*word)
        return;
    if (!text.IsEmpty())
        text.Append(" ", 1);
    text.Append(word, -1);
}

}  // namespace

bool HServerOS::ReadOSReleaseValue(const char* osRelease, size_t size, const char* name, HBasicString<>& value)
{
    value.Empty();
    // A null buffer becomes an empty text whatever size says, and the variable is then reported as
    // absent.
    const std::string_view text(osRelease ? osRelease : "", osRelease ? size : 0);
    // The equals sign is part of the prefix and the match is made at the start of the line, so
    // NAME matches neither PRETTY_NAME= nor NAME_EXTRA=.
    const std::string prefix = std::string(name) + "=";
    bool found = false;
    size_t position = 0;
    std::string_view line;
    // The loop does not stop at a match: as in a shell, the last assignment of a variable wins.
    while (NextTextLine(text, position, line)) {
        if (line.substr(0, prefix.size()) != prefix)
            continue;
        const std::string unquoted = Unquote(line.substr(prefix.size()));
        value.Assign(unquoted.data(), static_cast<int>(unquoted.size()));
        found = true;
    }
    if (found)
        value.RepairUTF8();
    return found;
}

void HServerOS::Describe(const Kernel& kernel, const char* osRelease, size_t size, HBasicString<>& text)
{
    text.Empty();
    HBasicString<> name, version;
    // A PRETTY_NAME that is present but empty is treated like a missing one.
    if (ReadOSReleaseValue(osRelease, size, "PRETTY_NAME", name) && !name.IsEmpty()) {
        AppendWord(text, name.GetText());
    } else {
        // Both results may be ignored, because an absent variable leaves its string empty and
        // AppendWord skips it. NAME=Foo and VERSION="1 (Bar)" on a Linux 6.1 x86_64 kernel give
        // "Foo 1 (Bar) Linux 6.1 x86_64".
        ReadOSReleaseValue(osRelease, size, "NAME", name);
        ReadOSReleaseValue(osRelease, size, "VERSION", version);
        AppendWord(text, name.GetText());
        AppendWord(text, version.GetText());
    }
    AppendWord(text, kernel.sysname);
    AppendWord(text, kernel.release);
    AppendWord(text, kernel.machine);
}

bool HServerOS::GetServerOS(HBasicString<>& text)
{
    text.Empty();
    utsname names;
    if (uname(&names) != 0)
        return false;
    std::string osRelease;
    if (!ReadFileBytes("/etc/os-release", osRelease))
        ReadFileBytes("/usr/lib/os-release", osRelease);
    // Kernel only points into names, which lives until this function returns, long enough for
    // Describe.
    Describe(Kernel{names.sysname, names.release, names.machine}, osRelease.data(), osRelease.size(), text);
    return true;
}
