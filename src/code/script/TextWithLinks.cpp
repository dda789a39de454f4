// Plain text as HTML with links (see TextWithLinks.h).
#include "script/TextWithLinks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TXTools/strings/HRegex.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/crypto/Random.h"
#include "TXTools/strings/UTF8Boundary.h"
#include "script/HScriptHost.h"
#include "script/HtmlOutput.h"
#include "script/ScriptOutput.h"
#include "script/TextEscapes.h"

namespace {

// Turns plain text into HTML and writes it to the script output. PutTextWithLinks cuts the text
// into lines; PutLineWithLinks asks FindLink for the next link in the rest of the line, writes the
// text before it through PutTextWithReplyLinks and the link through PutLink, and goes on behind
// it. Plain text ends up in PutHtmlWithSpaces, which needs its starting column for the tab stops,
// so the columns written so far are handed along. This flag is shared by the whole process and
// governs blanks; tabs are expanded without regard to it.
bool g_preserveBlanks = true;

enum class LinkKind { kNone, kUrl, kMail };

struct HFoundLink {
    LinkKind kind = LinkKind::kNone;
    int start = 0;
    int prefix = 0;
};

// Blanks, double quotes, angle brackets and bytes above ASCII end a link, so Japanese text may
// follow a URL directly. A closing full stop or parenthesis stays in the link.
bool IsLinkChar(char c)
{
    // strchr also finds the zero that ends its string, so a zero byte has to be ruled out first.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
           || (c != 0 && std::strchr("!#$%&'()*+,-./:;=?@[\\]_|~", c) != nullptr);
}

// The first occurrence of word in line, or -1.
int FindWord(const char* line, int length, const char* word)
{
    const int wordLength = static_cast<int>(std::strlen(word));
    for (int i = 0; i + wordLength <= length; ++i) {
        if (std::memcmp(line + i, word, wordLength) == 0)
            return i;
    }
    return -1;
}

void TakeEarlier(HFoundLink& found, LinkKind kind, int start, int prefix)
{
    // A start of -1 means not found. On equal starts the candidate offered first stays, so the
    // order of the calls in FindLink is a priority.
    if (start >= 0 && (found.kind == LinkKind::kNone || start < found.start))
        found = {kind, start, prefix};
}

// A program name counts only where its first occurrence is followed by "?".
int ProgramLinkStart(const char* line, int length, const char* name)
{
    // Without an occurrence end has no meaning, so the return tests at first, and then the bound
    // before it reads line[end].
    const int at = FindWord(line, length, name);
    const int end = at + static_cast<int>(std::strlen(name));
    return at >= 0 && end < length && line[end] == '?' ? at : -1;
}

// The start in the answer counts from line, which is the unread rest for PutLineWithLinks; that is
// why the caller adds its own position.
HFoundLink FindLink(const char* line, int length)
{
    HFoundLink found;
    TakeEarlier(found, LinkKind::kUrl, FindWord(line, length, "http://"), 7);
    TakeEarlier(found, LinkKind::kUrl, FindWord(line, length, "https://"), 8);
    if (const char* const* names = GetScriptHost().GetProgramNames(); names != nullptr && names[0] != nullptr) {
        const int nameLength = static_cast<int>(std::strlen(names[0]));
        TakeEarlier(found, LinkKind::kUrl, ProgramLinkStart(line, length, names[0]), nameLength + 1);
        // The further names are tried in list order and the first one found ends the search,
        // wherever the later names stand in the line.
        for (const char* const* other = names + 1; *other != nullptr; ++other) {
            const int start = ProgramLinkStart(line, length, *other);
            if (start >= 0) {
                TakeEarlier(found, LinkKind::kUrl, start, static_cast<int>(std::strlen(*other)) + 1);
                break;
            }
        }
    }
    for (int runStart = 0; runStart < length;) {
        int runEnd = runStart;
        while (runEnd < length && line[runEnd] != '@' && IsLinkChar(line[runEnd]))
            ++runEnd;
        if (runEnd > runStart && runEnd < length && line[runEnd] == '@') {
            if (found.kind == LinkKind::kNone || runStart < found.start)
                found = {LinkKind::kMail, runStart, runEnd + 1 - runStart};
            // Later runs start further right, so they could not win either.
            break;
        }
        runStart = runEnd + 1;
    }
    return found;
}

void PutEscaped(const HBasicString<>& text, bool escapeAmp, bool escapeApos)
{
    PutHtmlEscaped(text.GetText(), escapeAmp, escapeApos, text.GetLength());
}

void PutLink(const HFoundLink& found, const HBasicString<>& link, bool escapeAmp, bool escapeApos)
{
    if (found.kind == LinkKind::kMail) {
        HBasicString<> made;
        // The host may supply its own markup for the address; it is written as it stands, without
        // escaping here.
        if (GetScriptHost().MakeMailLink(link.GetText(), made)) {
            WriteOutput(made.GetText(), made.GetLength());
            return;
        }
        WriteOutput("<a href=\"mailto:");
    } else {
        WriteOutput("<a href=\"");
    }
    HBasicString<> target(link);
    const char* const* names = GetScriptHost().GetProgramNames();
    // Starts at the second name, or at null when the host has no names. A link beginning with one
    // of these names is aimed at the first name instead: with names a.cgi and b.cgi, "b.cgi?x=1"
    // gets the target "a.cgi?x=1" but still reads "b.cgi?x=1".
    for (const char* const* other = names != nullptr && names[0] != nullptr ? names + 1 : nullptr;
         found.kind == LinkKind::kUrl && other != nullptr && *other != nullptr; ++other) {
        const int nameLength = static_cast<int>(std::strlen(*other));
        if (StrNICmp(link.GetText(), *other, nameLength) == 0) {
            target = names[0];
            target.Append(link.GetText() + nameLength, link.GetLength() - nameLength);
            break;
        }
    }
    PutEscaped(target, escapeAmp, escapeApos);
    WriteOutput("\">");
    PutEscaped(link, escapeAmp, escapeApos);
    WriteOutput("</a>");
}

// A reply anchor for the reference text whose number is number.
void PutReplyAnchor(const char* replyPrefix, const char* match, int length, long number, int column)
{
    char id[64];
    // The process number stays the same during a run, so Random is what tells two references to
    // the same number apart.
    std::snprintf(id, sizeof id, "-%ld:%08x%08x", number, static_cast<unsigned>(getpid()),
                  static_cast<unsigned>(Random()));
    HBasicString<> anchorId(replyPrefix);
    anchorId.Append(id);
    WriteOutput("<a id=\"");
    PutEscaped(anchorId, true, false);
    WriteOutput("\" href=\"javascript:void(0)\" onclick=\"javascript:TX7.follow.showReplied(this, '");
    // A JavaScript string inside an attribute: escaped for the script first,
    // since the browser decodes the attribute's references before running it.
    HBasicString<> prefix(replyPrefix);
    EscapeJavaScriptString(prefix);
    PutEscaped(prefix, true, true);
    WriteOutput("', ");
    WriteNumber(number);
    WriteOutput(")\">");
    PutHtmlWithSpaces(match, length, column, true, false);
    WriteOutput("</a>");
}

int PutTextWithReplyLinks(const char* text, int length, int column, const char* replyPrefix,
                          bool escapeAmp, bool escapeApos)
{
    if (replyPrefix == nullptr || *replyPrefix == 0)
        return PutHtmlWithSpaces(text, length, column, escapeAmp, escapeApos);
    // One or two ">", at most one white space character, then digits. Being static, the pattern is
    // built once per process.
    static HRegex replyPattern(">>?\\s?(\\d+)");
    // The search is given no length, so it needs a zero-terminated copy of the slice.
    const HBasicString<> copy(text, length);
    const char* rest = copy.GetText();
    const char* begin = nullptr;
    const char* end = nullptr;
    int added = 0;
    // An empty match would leave rest where it is and the loop would not end.
    while (replyPattern.Search(copy.GetText(), rest, &begin, &end) && end > begin) {
        added += PutHtmlWithSpaces(rest, static_cast<int>(begin - rest), column + added, true, false);
        const char* digits = begin;
        // Needs no bound, because a match ends in at least one digit.
        while (*digits < '0' || *digits > '9')
            ++digits;
        const long number = std::strtol(digits, nullptr, 10);
        PutReplyAnchor(replyPrefix, begin, static_cast<int>(end - begin), number, column + added);
        added += static_cast<int>(end - begin);
        rest = end;
    }
    return added + PutHtmlWithSpaces(rest, static_cast<int>(copy.GetText() + copy.GetLength() - rest),
                                     column + added, escapeAmp, escapeApos);
}

}  // namespace

void SetBlankPreservation(bool on)
{
    g_preserveBlanks = on;
}

// Steps by UTF-8 sequences, so a multibyte character counts as one column. Ordinary characters
// gather in a run that is escaped in one piece when a special character or the end comes.
int PutHtmlWithSpaces(const char* text, int length, int column, bool escapeAmp, bool escapeApos)
{
    const bool visibleBlanks = !GetScriptHost().IsNS3();
    const unsigned flags = (escapeAmp ? kEscapeAmp : 0) | (escapeApos ? kEscapeApos : 0);
    HBasicString<> out;
    HBasicString<> escaped;
    const int start = column;
    int runStart = 0;
    auto flushRun = [&](int end) {
        EscapeHtmlText(text + runStart, end - runStart, flags, escaped);
        out.Append(escaped);
    };
    for (int i = 0; i < length; i += GetUTF8SequenceLength(text[i]), ++column) {
        const char c = text[i];
        const bool tab = c == '\t' && visibleBlanks;
        // Browsers collapse runs of blanks, so a blank is kept visible at column 0 or before
        // another blank. In "a  b" the first becomes "&nbsp;" and the second stays plain, which
        // leaves a place to wrap.
        const bool blank = c == ' ' && (column == 0 || (i + 1 < length && text[i + 1] == ' '))
                           && g_preserveBlanks && visibleBlanks;
        if (!tab && !blank && c != '\r' && c != '\n')
            continue;
        flushRun(i);
        // The special character belongs to neither run, which is how CR and LF disappear.
        runStart = i + 1;
        if (blank)
            out.Append("&nbsp;", 6);
        if (!tab)
            continue;
        // Tab stops are eight columns apart: a tab at column 3 writes five "&nbsp;", one at column
        // 8 writes eight.
        do {
            out.Append("&nbsp;", 6);
        } while (++column % 8 != 0);
        --column;  // the loop counts the tab's last column
    }
    flushRun(length);
    WriteOutput(out.GetText(), out.GetLength());
    return column - start;
}

void PutLineWithLinks(const char* line, int length, const char* replyPrefix, bool noBreak,
                      bool escapeAmp, bool escapeApos)
{
    int column = 0;
    int position = 0;
    // A link's prefix is at least one character long, so position moves forward each time and the
    // loop ends.
    for (HFoundLink found; (found = FindLink(line + position, length - position)).kind != LinkKind::kNone;) {
        column += PutTextWithReplyLinks(line + position, found.start, column, replyPrefix, escapeAmp,
                                        escapeApos);
        int end = position + found.start + found.prefix;
        while (end < length && IsLinkChar(line[end]))
            ++end;
        const int linkStart = position + found.start;
        PutLink(found, HBasicString<>(line + linkStart, end - linkStart), escapeAmp, escapeApos);
        column += end - linkStart;
        position = end;
    }
    PutTextWithReplyLinks(line + position, length - position, column, replyPrefix, escapeAmp, escapeApos);
    if (!noBreak)
        WriteOutput("<br>");
}

void PutTextWithLinks(const char* text, const char* replyPrefix, bool noBreak, bool escapeAmp,
                      bool escapeApos, bool newline)
{
    // Empty text still takes up a line, whatever noBreak and newline say.
    if (text == nullptr || *text == 0) {
        WriteOutput("<br>\n");
        return;
    }
    // A real line feed decides: where the text has one, "&#010;" is not taken as a line end.
    const char* separator = std::strchr(text, '\n') != nullptr || std::strstr(text, "&#010;") == nullptr
                                ? "\n"
                                : "&#010;";
    const int separatorLength = static_cast<int>(std::strlen(separator));
    for (const char* line = text; *line != 0;) {
        const char* end = std::strstr(line, separator);
        if (end == nullptr) {
            // No separator follows the last line, so its break is suppressed: "a\nb" gives
            // "a<br>b", while "a\nb\n" can end in "<br>".
            PutLineWithLinks(line, static_cast<int>(std::strlen(line)), replyPrefix, true, escapeAmp,
                             escapeApos);
            return;
        }
        PutLineWithLinks(line, static_cast<int>(end - line), replyPrefix, noBreak, escapeAmp, escapeApos);
        if (newline)
            WriteOutput("\n");
        line = end + separatorLength;
    }
}
