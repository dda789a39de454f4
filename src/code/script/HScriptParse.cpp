// Parsing templates into the tree (see HScriptItem.h): statement lines begin
// with "'", "''" is a comment, include directives stand alone on their line,
// every other line is text with embedded "$" names. Block words end the flow
// that expects them; each nested flow adds one to the depth, and a template
// nested deeper than kMaxNesting is refused as a syntax error.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/HScriptHost.h"
#include "script/HScriptItem.h"
#include "script/HScriptReader.h"
#include "script/HScriptSubMap.h"
#include "script/HScriptSyntaxException.h"
#include "script/HTemplateLoader.h"
#include "script/ScriptErrors.h"

namespace {

// The HToolsException code that ParseTemplate uses in place of std::bad_alloc.
constexpr int kOutOfMemory = 2;
// Both prefixes are compared byte for byte with the start of a line, so a directive that is
// indented or written in other case is ordinary text.
constexpr char kIncludePrefix[] = "<!--#include file=\"";
constexpr char kIncludeFilesPrefix[] = "<!--#include files=\"";

// The quoted name after a directive's prefix, or false without a closing quote.
bool ReadDirectiveName(const char* text, size_t prefixLength, HBasicString<>& name)
{
    const char* start = text + prefixLength;
    const char* quote = std::strchr(start, '"');
    if (!quote)
        return false;
    name.Assign(start, static_cast<int>(quote - start));
    return true;
}

// Knows nothing of the template line; ParseTemplate catches the exception and adds it.
[[noreturn]] void ThrowSyntaxError()
{
    HTHROW(HServerException, ScriptError::kSyntax);
}

void Require(bool condition)
{
    if (!condition)
        ThrowSyntaxError();
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Only ASCII counts, whatever the locale, so the bytes of a multibyte character end a name.
bool IsNameChar(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

bool IsNonEmpty(const HScriptTokens& tokens, int32_t index)
{
    return !tokens[index].IsEmpty();
}

bool IsExactly(const HScriptTokens& tokens, int32_t index, const char* text)
{
    return std::strcmp(tokens[index].GetText(), text) == 0;
}

// The statement type of a line, or a syntax error.
int32_t ClassifyStatement(const HScriptTokens& t)
{
    if (t.GetCount() == 0 || t[0].IsEmpty())
        return HScriptLine::kNothing;
    if (t.IsName(0))
        return HScriptLine::kAssign;
    if (t.IsWord(0, "set")) {
        // The right side must be a name or the word "null"; other values are refused here.
        Require(t.IsName(1) && IsExactly(t, 2, "=") && IsNonEmpty(t, 3) && (t.IsName(3) || t.IsWord(3, "null")));
        return HScriptLine::kSet;
    }
    if (t.IsWord(0, "var")) {
        // Tested before the plain declaration, because "var set $a = $b" has the same shape as
        // "set" with every token one place further on.
        if (t.IsWord(1, "set")) {
            Require(t.IsName(2) && IsExactly(t, 3, "=") && IsNonEmpty(t, 4) && (t.IsName(4) || t.IsWord(4, "null")));
            return HScriptLine::kVarSet;
        }
        Require(t.IsName(1));
        return HScriptLine::kVar;
    }
    if (t.IsWord(0, "init")) {
        Require(t.IsName(1) && IsExactly(t, 2, "=") && IsNonEmpty(t, 3));
        return HScriptLine::kInit;
    }
    if (t.IsWord(0, "inc")) {
        Require(t.IsName(1));
        return HScriptLine::kInc;
    }
    if (t.IsWord(0, "toggle")) {
        Require(t.IsName(1) && IsNonEmpty(t, 2));
        return HScriptLine::kToggle;
    }
    // Statements whose form is checked no further than the presence of a first argument. The rest
    // is left to the running statement, as RunOptions does with its "in" and "to".
    static const struct {
        const char* word;
        int32_t type;
        bool needsArgument;
    } kPlainStatements[] = {
        {"options", HScriptLine::kOptions, true},
        {"view", HScriptLine::kView, true},
        {"call", HScriptLine::kCall, true},
        {"exit", HScriptLine::kExit, false},
        {"abort", HScriptLine::kAbort, false},
        {"continue", HScriptLine::kContinue, false},
        {"sortarguments", HScriptLine::kSortArguments, false},
        {"sortcheck", HScriptLine::kSortCheck, false},
        {"sortsearchtest", HScriptLine::kSortSearchTest, false},
    };
    for (const auto& statement : kPlainStatements) {
        if (t.IsWord(0, statement.word)) {
            Require(!statement.needsArgument || IsNonEmpty(t, 1));
            return statement.type;
        }
    }
    // Block words in the wrong place arrive here as well. IsBlockEnd sees each line first, so an
    // "endif" that no open flow expects is an unknown statement and a syntax error.
    ThrowSyntaxError();
}

// The kind of block a line opens, or -1 for an ordinary statement.
int32_t BlockKind(const HScriptTokens& t)
{
    // Only words that open a block are listed. "elif", "else", "case" and "default" continue one
    // and are dealt with in IsBlockEnd.
    if (t.IsWord(0, "for"))
        return t.IsWord(1, "each") ? HScriptFlow::kForEach : HScriptFlow::kFor;
    if (t.IsWord(0, "if"))
        return HScriptFlow::kIf;
    if (t.IsWord(0, "select"))
        return HScriptFlow::kSelect;
    return -1;
}

bool IsLineBreak(const HBasicString<>& token)
{
    return token.Compare("\n") == 0 || token.Compare("\r\n") == 0;
}

} // namespace

// A digit cannot start a name, so "$5" in a text line stays as it is.
bool StartsEmbedName(char c)
{
    return IsAsciiLetter(c) || c == '_';
}

// Starts with position just behind the "$" and leaves it where the text goes on. The long form
// takes in dots, and a "$" directly after a dot, so "$a.$b.c" is the single name "a.$b.c". The
// short form stops at the first character that is not a letter, digit or underscore.
HBasicString<> ReadEmbedName(const char* text, int length, int& position, bool longForm)
{
    int start = position;
    int end = position;
    while (position < length) {
        char c = text[position];
        if (IsNameChar(c) || (longForm && c == '.')) {
            ++position;
            end = position;
        } else if (longForm && c == '$' && position > start && text[position - 1] == '.') {
            ++position;
            end = position;
        } else {
            // A "$" that does not follow a dot closes a long name and is swallowed: "$unit$s"
            // gives the name "unit" and then the text "s". That is why the end of the name is
            // tracked apart from position.
            if (longForm && c == '$')
                ++position;
            break;
        }
    }
    return HBasicString<>(text + start, end - start);
}

// Classifies the member and not the parameter, which has been moved from by then; m_tokens must
// therefore be initialised before m_type.
HScriptLine::HScriptLine(HScriptTokens tokens) : m_tokens(std::move(tokens)), m_type(ClassifyStatement(m_tokens)) {}

// Accepts "for each $item in $list" and "for $i = 1 to 10" by the position of their words. Other
// kinds pass without a check.
void CheckLoopTokens(const HScriptTokens& t, int32_t kind)
{
    if (kind == HScriptFlow::kForEach)
        Require(t.IsName(2) && t.IsWord(3, "in") && t.IsName(4));
    else if (kind == HScriptFlow::kFor)
        Require(t.IsName(1) && IsExactly(t, 2, "=") && IsNonEmpty(t, 3) && t.IsWord(4, "to") && IsNonEmpty(t, 5));
}

HScriptFlow::HScriptFlow(HScriptTokens tokens, int32_t kind) : HScriptLine(std::move(tokens), kind)
{
    CheckLoopTokens(m_tokens, kind);
    // Parsing starts at token 1, after the block word. An "elif" is created as kIf and so gets its
    // condition here too, while "else" and "default" have none.
    if (kind == kIf || kind == kSelect || kind == kCase) {
        m_condition = std::make_unique<HEvalItems>();
        int32_t position = 1;
        m_condition->Parse(m_tokens, position);
    }
}

// Empties the flow so that ParseTemplate can fill the same root again without mixing old and new
// items.
void HScriptFlow::Clear()
{
    m_items.clear();
    m_next.reset();
    m_cases.clear();
    m_condition.reset();
    m_handedOn.reset();
}

void HScriptFlow::AddText(const char* text, int length, bool reachesLineEnd)
{
    // Two backslashes at the end of a line join it to the next by removing them together with the
    // line break: "Hello", two backslashes and LF are 8 bytes, of which 5 remain. Only the last
    // piece of a line can hold the break, hence the flag.
    if (reachesLineEnd) {
        std::string_view chunk(text, static_cast<size_t>(length));
        if (chunk.ends_with("\\\\\n"))
            length -= 3;
        else if (chunk.ends_with("\\\\\r\n"))
            length -= 4;
        else if (length == 0)
            return;
    } else if (length == 0) {
        return;
    }
    m_items.push_back(std::make_unique<HScriptItem>(HBasicString<>(text, length)));
}

void HScriptFlow::ParseTextLine(const HBasicString<>& line)
{
    const char* text = line.GetText();
    int length = line.GetLength();
    int chunkStart = 0;
    int position = 0;
    // A "$" needs a character after it to start a name, so one at the very end of the line stays
    // text.
    while (position + 1 < length) {
        if (text[position] != '$' || !StartsEmbedName(text[position + 1])) {
            ++position;
            continue;
        }
        // The text before the name is added first, because the items are kept in page order.
        AddText(text + chunkStart, position - chunkStart, false);
        bool longForm = position == 0 || text[position - 1] != '.';
        ++position;
        HBasicString<> name = ReadEmbedName(text, length, position, longForm);
        m_items.push_back(std::make_unique<HScriptEmbed>(std::move(name)));
        chunkStart = position;
    }
    AddText(text + chunkStart, length - chunkStart, true);
}

// Creates a nested flow and parses it up to its end word. The result is that of Parse: 1 when the
// end word was found, 0 when the template ran out first.
int HScriptFlow::ParsePart(std::unique_ptr<HScriptFlow>& slot, HScriptTokens tokens, int32_t kind,
                           HScriptReader& reader, bool allowFiles, int depth)
{
    // Nested flows are parsed by recursion, so the limit also bounds the call stack. Each "elif"
    // is nested in the one before it and uses up a level, while the cases of a select all share
    // one.
    if (depth + 1 > kMaxNesting)
        ThrowSyntaxError();
    slot = std::make_unique<HScriptFlow>(std::move(tokens), kind);
    return slot->Parse(reader, allowFiles, depth + 1);
}

// Takes the cases in a loop so that they lie side by side in m_cases. A case ends on reading the
// next "case" or "default" line and leaves those tokens in m_handedOn, from where they start the
// next part. A case that ends at "endselect" hands on nothing, which ends the select as well.
int HScriptFlow::ParseSelectParts(HScriptTokens tokens, HScriptReader& reader, bool allowFiles, int depth)
{
    while (tokens.IsWord(0, "case")) {
        std::unique_ptr<HScriptFlow> casePart;
        int ended = ParsePart(casePart, std::move(tokens), kCase, reader, allowFiles, depth);
        m_cases.push_back(std::move(casePart));
        HScriptFlow* part = m_cases.back().get();
        // The answer is 1 even if the template ran out within the case; the enclosing flow then
        // finds no further line and reports that itself.
        if (!ended || !part->m_handedOn)
            return 1;
        tokens = std::move(*part->m_handedOn);
        part->m_handedOn.reset();
    }
    // The default part has to come last: it does not accept "case" as an end word, so a later one
    // is a syntax error.
    if (tokens.IsWord(0, "default"))
        ParsePart(m_next, std::move(tokens), kDefault, reader, allowFiles, depth);
    return 1;
}

// More than a test: on a word that continues the block it parses the remaining parts too, and
// returns 1 once the whole block is finished. When it returns 0 the tokens have not been moved
// from, and Parse relies on that to hand them to ParseStatement.
int HScriptFlow::IsBlockEnd(HScriptTokens& tokens, HScriptReader& reader, bool allowFiles, int depth)
{
    switch (m_type) {
    case kFor:
    case kForEach:
        return tokens.IsWord(0, "next");
    case kIf:
        if (tokens.IsWord(0, "elif")) {
            // The nested part reads on to the "endif" itself, so one "endif" closes the whole
            // chain.
            ParsePart(m_next, std::move(tokens), kIf, reader, allowFiles, depth);
            return 1;
        }
        if (tokens.IsWord(0, "else")) {
            ParsePart(m_next, std::move(tokens), kElse, reader, allowFiles, depth);
            return 1;
        }
        return tokens.IsWord(0, "endif");
    case kElse:
        return tokens.IsWord(0, "endif");
    case kSelect:
        if (tokens.IsWord(0, "case") || tokens.IsWord(0, "default"))
            return ParseSelectParts(std::move(tokens), reader, allowFiles, depth);
        return tokens.IsWord(0, "endselect");
    case kCase:
        if (tokens.IsWord(0, "case") || tokens.IsWord(0, "default")) {
            m_handedOn = std::make_unique<HScriptTokens>(std::move(tokens));
            return 1;
        }
        return tokens.IsWord(0, "endselect");
    case kDefault:
        return tokens.IsWord(0, "endselect");
    case kSubroutine:
        return tokens.IsWord(0, "endsub");
    default:
        return 0;
    }
}

// Sets result to 0 only when a nested block or sub ran out of lines, and otherwise leaves it
// alone, so the caller must start it at 1.
void HScriptFlow::ParseStatement(HScriptTokens tokens, HScriptReader& reader, bool allowFiles, int depth, int& result)
{
    int32_t kind = BlockKind(tokens);
    if (kind >= 0) {
        std::unique_ptr<HScriptFlow> block;
        int ended = ParsePart(block, std::move(tokens), kind, reader, allowFiles, depth);
        // Added even when its end word is absent, so whatever was read of it stays in the tree.
        m_items.push_back(std::move(block));
        if (!ended)
            result = 0;
        return;
    }
    if (tokens.IsWord(0, "sub")) {
        if (depth + 1 > kMaxNesting)
            ThrowSyntaxError();
        // The body is parsed into the object held by the sub map, and this flow keeps just an
        // entry that refers to it.
        HScriptSub* sub = GetScriptSubMap().GetOrCreate(std::move(tokens));
        int ended = sub->Parse(reader, allowFiles, depth + 1);
        m_items.push_back(std::make_unique<HScriptSubEntry>(sub));
        if (!ended)
            result = 0;
        return;
    }
    // A line with nothing but the quote mark leaves no item.
    if (tokens.GetCount() == 0 || (tokens.GetCount() == 1 && IsLineBreak(tokens[0])))
        return;
    m_items.push_back(std::make_unique<HScriptLine>(std::move(tokens)));
}

// The pattern is resolved now, while parsing, into one include item per name, in the order in
// which the loader lists them.
void HScriptFlow::AddFolderIncludes(const char* pattern)
{
    std::vector<std::string> names;
    GetScriptHost().GetTemplateLoader().List(pattern, names);
    for (const std::string& name : names)
        m_items.push_back(std::make_unique<HScriptInclude>(HBasicString<>(name.c_str(), static_cast<int>(name.size()))));
}

// Reads lines until this flow's end word and returns 1, or 0 when the lines run out. For the root,
// which has no end word, 0 is the normal result.
int HScriptFlow::Parse(HScriptReader& reader, bool allowFiles, int depth)
{
    HBasicString<> line;
    while (reader.ReadLine(line)) {
        const char* text = line.GetText();
        if (text[0] == '\'') {
            if (line.GetLength() > 1 && text[1] == '\'')
                continue;
            HScriptTokens tokens(text + 1, line.GetLength() - 1);
            // End words have to be tried before statements, because ClassifyStatement would refuse
            // them.
            if (IsBlockEnd(tokens, reader, allowFiles, depth))
                return 1;
            int result = 1;
            ParseStatement(std::move(tokens), reader, allowFiles, depth, result);
            if (!result)
                return 0;
        } else if (std::strncmp(text, kIncludePrefix, sizeof(kIncludePrefix) - 1) == 0) {
            HBasicString<> name;
            // Without a closing quote the line adds no item, and anything after the quote is
            // ignored.
            if (ReadDirectiveName(text, sizeof(kIncludePrefix) - 1, name))
                m_items.push_back(std::make_unique<HScriptInclude>(std::move(name)));
        } else if (allowFiles && std::strncmp(text, kIncludeFilesPrefix, sizeof(kIncludeFilesPrefix) - 1) == 0) {
            // Reached only with allowFiles; otherwise a line like this is kept as text.
            HBasicString<> pattern;
            if (ReadDirectiveName(text, sizeof(kIncludeFilesPrefix) - 1, pattern))
                AddFolderIncludes(pattern.GetText());
        } else {
            ParseTextLine(line);
        }
    }
    return 0;
}

// Carries the template line next to the source position where the error was raised.
HScriptSyntaxException::HScriptSyntaxException(int32_t templateLine, const char* sourceFile, int line)
    : HServerException(ScriptError::kSyntax, sourceFile, line), m_templateLine(templateLine)
{
}

void ParseTemplate(HScriptFlow& root, const char* bytes, size_t length, bool allowFiles)
{
    root.Clear();
    // Declared outside the try block so that the handlers can still ask it for the line number.
    HScriptReader reader(bytes, length);
    try {
        root.Parse(reader, allowFiles, 0);
    } catch (const HScriptSyntaxException&) {
        // This handler must stand before the one for HToolsException, which would otherwise catch
        // the exception and replace its line number.
        throw;
    } catch (const std::bad_alloc&) {
        HTHROW(HToolsException, kOutOfMemory);
    } catch (const HToolsException& error) {
        // Only syntax errors gain a template line; every other error passes through unchanged.
        if (error.GetCode() != ScriptError::kSyntax)
            throw;
        throw HScriptSyntaxException(reader.GetLineNumber(), error.GetSourceFile(), error.GetLine());
    }
}
