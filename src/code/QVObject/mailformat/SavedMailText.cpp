// Saved-mail texts. Encoded words and RFC 2231 pieces are cut from the
// converted bytes by one chunker: it keeps ISO-2022-JP escape sequences whole,
// reopens the double-byte mode a piece starts in and closes the one it ends
// in, and never splits a UTF-8 character, so every piece decodes on its own.
// Consecutive encoded words are separated by a blank (RFC 2047 section 5).
#include "QVObject/mailformat/SavedMailText.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "QVObject/mailformat/MailAddressEncode.h"
#include "TXTools/charset/ByteEncodings.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/charset/HCharset.h"

namespace {

constexpr char kEscape = '\x1b';
const std::string kToAscii = "\x1b(B";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool IsAlphanumeric(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

// Printable as it is in a header: no byte outside ASCII, no escape.
bool IsPlain(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == kEscape) {
            return false;
        }
    }
    return true;
}

std::string WithoutLineBreaks(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Half-width katakana as their full-width forms; the sound marks stay
// separate characters (U+309B, U+309C), as JIS X 0208 has them.
std::string WithFullwidthKana(const HBasicString<>& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString in = text.ToUnicode();
    icu::UnicodeString out;
    for (int32_t at = 0; at < in.length();) {
        const UChar32 c = in.char32At(at);
        at += U16_LENGTH(c);
        if (c == 0xFF9E || c == 0xFF9F) {
            out.append(static_cast<UChar32>(c - 0xFF9E + 0x309B));
        } else if (c >= 0xFF61 && c <= 0xFF9D && U_SUCCESS(status)) {
            out.append(nfkc->normalize(icu::UnicodeString(c), status));
        } else {
            out.append(c);
        }
    }
    std::string utf8;
    return out.toUTF8String(utf8);
}

// The escape sequence at text[at], or empty.
std::string_view EscapeAt(const std::string& text, size_t at)
{
    return text[at] == kEscape && at + 3 <= text.size() ? std::string_view(text).substr(at, 3) : std::string_view();
}

// Cuts the converted text into pieces that decode alone. mode is the escape
// sequence in force where the next piece starts (empty: ASCII).
class PieceCutter {
public:
    // cost: what a byte takes in the piece's encoded form.
    PieceCutter(const MailText& text, size_t (*cost)(unsigned char)) : m_text(text), m_cost(cost) {}

    bool AtEnd() const { return m_at >= m_text.bytes.size(); }

    // The next piece whose encoded form takes at most budget; false (nothing
    // taken) when not one character fits.
    bool Take(size_t budget, std::string& piece)
    {
        return m_text.utf8 ? TakeUtf8(budget, piece) : TakeIso2022Jp(budget, piece);
    }

private:
    size_t Cost(std::string_view bytes) const
    {
        size_t total = 0;
        for (char c : bytes) {
            total += m_cost(static_cast<unsigned char>(c));
        }
        return total;
    }

    bool TakeUtf8(size_t budget, std::string& piece)
    {
        const std::string& bytes = m_text.bytes;
        size_t at = m_at;
        size_t used = 0;
        while (at < bytes.size()) {
            size_t end = at + 1;
            while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
                ++end;
            }
            const size_t cost = Cost(std::string_view(bytes).substr(at, end - at));
            if (used + cost > budget) {
                break;
            }
            used += cost;
            at = end;
        }
        if (at == m_at) {
            return false;
        }
        piece.assign(bytes, m_at, at - m_at);
        m_at = at;
        return true;
    }

    bool TakeIso2022Jp(size_t budget, std::string& piece)
    {
        const std::string& bytes = m_text.bytes;
        std::string mode = m_mode;
        std::string out = mode;  // a piece starting inside a run reopens it
        size_t used = Cost(out);
        const size_t closing = Cost(kToAscii);
        bool content = false;
        size_t at = m_at;
        while (at < bytes.size()) {
            const std::string_view escape = EscapeAt(bytes, at);
            if (escape == kToAscii) {
                // always fits: its room was kept while the run was open
                out += escape;
                used += closing;
                mode.clear();
                at += 3;
                continue;
            }
            if (!escape.empty()) {
                const size_t first = escape[1] == '$' ? 2 : 1;
                const size_t need = Cost(escape) + closing + Cost(bytes.substr(at + 3, first));
                if (used + need > budget) {
                    break;
                }
                out += escape;
                used += Cost(escape);
                mode = escape;
                at += 3;
                continue;
            }
            const size_t width = !mode.empty() && mode[1] == '$' && at + 1 < bytes.size() ? 2 : 1;
            const size_t cost = Cost(std::string_view(bytes).substr(at, width));
            if (used + cost + (mode.empty() ? 0 : closing) > budget) {
                break;
            }
            out.append(bytes, at, width);
            used += cost;
            content = true;
            at += width;
        }
        if (!content) {
            return false;
        }
        if (!mode.empty()) {
            out += kToAscii;
        }
        piece.swap(out);
        m_at = at;
        m_mode = mode;
        return true;
    }

    const MailText& m_text;
    size_t (*m_cost)(unsigned char);
    size_t m_at = 0;
    std::string m_mode;
};

size_t Base64Cost(unsigned char) { return 1; }

size_t PercentCost(unsigned char c) { return IsAlphanumeric(c) ? 1 : 3; }

std::string Base64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    out.resize(Base64EncodeInto(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), true));
    return out;
}

std::string PercentEncoded(const std::string& bytes)
{
    std::string out(3 * bytes.size(), '\0');
    out.resize(PercentEncodeInto(out.data(), bytes.data(), bytes.size(), IsAlphanumeric, false));
    return out;
}

// The lines of a header under construction.
struct HeaderLines {
    std::vector<std::string> done;
    std::string current;

    void Finish()
    {
        while (current.size() > 1 && IsSpace(current.back())) {
            current.pop_back();
        }
        done.push_back(current);
        current.clear();
    }
    std::string Join() const
    {
        std::string out;
        for (const std::string& line : done) {
            out += line + "\r\n";
        }
        return out + current;
    }
};

// A word: its leading white space from begin, its text from text to end; a
// text that starts with a double quote runs to the closing quote.
struct Word {
    size_t begin;
    size_t text;
    size_t end;
};

std::vector<Word> SplitWords(const std::string& value)
{
    std::vector<Word> words;
    for (size_t at = 0; at < value.size();) {
        const size_t begin = at;
        while (at < value.size() && IsSpace(value[at])) {
            ++at;
        }
        const size_t text = at;
        if (at < value.size() && value[at] == '"') {
            for (++at; at < value.size() && value[at] != '"'; ++at) {
                at += value[at] == '\\' && at + 1 < value.size() ? 1 : 0;
            }
            at += at < value.size() ? 1 : 0;
        } else {
            while (at < value.size() && !IsSpace(value[at])) {
                ++at;
            }
        }
        words.push_back({begin, text, at});
    }
    return words;
}

void AppendEncodedWords(HeaderLines& lines, const MailText& text, size_t limit)
{
    const std::string open = std::string("=?") + text.Charset() + "?B?";
    const size_t overhead = open.size() + 2;
    PieceCutter cutter(text, Base64Cost);
    bool wordOnLine = false;
    std::string piece;
    while (!cutter.AtEnd()) {
        const size_t used = lines.current.size() + overhead + (wordOnLine ? 1 : 0);
        const size_t budget = used < limit ? (limit - used) / 4 * 3 : 0;
        if (!cutter.Take(budget, piece)) {
            const bool freshLine = lines.current.size() <= 1;
            // a limit too small for any character still makes progress
            if (!freshLine || !cutter.Take(12, piece)) {
                lines.Finish();
                lines.current = " ";
                wordOnLine = false;
                continue;
            }
        }
        lines.current += (wordOnLine ? " " : "") + open + Base64(piece) + "?=";
        wordOnLine = true;
    }
}

// One entry of an address list: display name and address proper.
struct AddressEntry {
    std::string name;
    std::string address;
};

// The comments of text (outside quotes) taken out into comments, their
// parentheses dropped; the rest is returned.
std::string TakeComments(std::string_view text, std::string& comments)
{
    std::string rest;
    int depth = 0;
    bool quoted = false;
    std::string comment;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        std::string& into = depth > 0 ? comment : rest;
        if (c == '\\' && at + 1 < text.size()) {
            into += text.substr(at, 2);
            ++at;
        } else if (!quoted && c == '(') {
            if (depth++ > 0) {
                comment += c;
            }
        } else if (!quoted && c == ')' && depth > 0) {
            if (--depth > 0) {
                comment += c;
            } else {
                comments += (comments.empty() ? "" : " ") + std::string(Trimmed(comment));
                comment.clear();
            }
        } else {
            quoted = depth == 0 && c == '"' ? !quoted : quoted;
            into += c;
        }
    }
    return rest + comment;
}

AddressEntry ReadAddressEntry(std::string_view entry)
{
    AddressEntry result;
    bool quoted = false;
    int depth = 0;
    for (size_t at = 0; at < entry.size(); ++at) {
        const char c = entry[at];
        if (c == '\\') {
            ++at;
        } else if (c == '"' && depth == 0) {
            quoted = !quoted;
        } else if (!quoted && (c == '(' || c == ')')) {
            depth += c == '(' ? 1 : (depth > 0 ? -1 : 0);
        } else if (!quoted && depth == 0 && c == '<') {
            const size_t close = entry.find('>', at);
            const size_t end = close == std::string_view::npos ? entry.size() : close;
            result.address = std::string(Trimmed(entry.substr(at + 1, end - at - 1)));
            const std::string_view before = Trimmed(entry.substr(0, at));
            const std::string_view after = end < entry.size() ? Trimmed(entry.substr(end + 1)) : std::string_view();
            result.name = std::string(before) + (!before.empty() && !after.empty() ? " " : "") + std::string(after);
            return result;
        }
    }
    result.address = std::string(Trimmed(TakeComments(Trimmed(entry), result.name)));
    return result;
}

std::vector<AddressEntry> SplitAddressList(std::string_view text)
{
    std::vector<AddressEntry> entries;
    bool quoted = false;
    int depth = 0;
    bool angled = false;
    size_t start = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        const char c = at < text.size() ? text[at] : ',';
        if (c == '\\' && at + 1 < text.size()) {
            ++at;
        } else if (c == '"' && depth == 0) {
            quoted = !quoted;
        } else if (!quoted && c == '(') {
            ++depth;
        } else if (!quoted && c == ')' && depth > 0) {
            --depth;
        } else if (!quoted && depth == 0 && (c == '<' || c == '>')) {
            angled = c == '<';
        } else if (c == ',' && ((!quoted && depth == 0 && !angled) || at == text.size())) {
            const std::string_view entry = Trimmed(text.substr(start, at - start));
            if (!entry.empty()) {
                entries.push_back(ReadAddressEntry(entry));
            }
            start = at + 1;
        }
    }
    return entries;
}

// The display name as a header phrase: a name that is not plain loses its
// quotes (it becomes encoded words), a plain one with specials gets them.
std::string DisplayPhrase(const std::string& name)
{
    const bool quotedString = name.size() >= 2 && name.front() == '"' && name.back() == '"';
    if (IsPlain(name)) {
        if (quotedString || name.find_first_of("()<>[]:;@\\,.\"") == std::string::npos) {
            return name;
        }
        std::string out = "\"";
        for (char c : name) {
            out += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        }
        return out + "\"";
    }
    if (!quotedString) {
        return name;
    }
    std::string out;
    for (size_t at = 1; at + 1 < name.size(); ++at) {
        at += name[at] == '\\' && at + 2 < name.size() ? 1 : 0;
        out += name[at];
    }
    return out;
}

std::string LastLine(const std::string& text)
{
    const size_t end = text.rfind("\r\n");
    return end == std::string::npos ? text : text.substr(end + 2);
}

// Pieces " filename*N=\"...\"" of a plain name, each within limit - 1.
std::string PlainFileNamePieces(const std::string& name, size_t limit)
{
    std::vector<std::string> pieces;
    for (size_t at = 0; at < name.size();) {
        std::string piece = " filename*" + std::to_string(pieces.size()) + "=\"";
        const size_t start = at;
        while (at < name.size() && (piece.size() + (at - start) + 2 <= limit - 1 || at == start)) {
            ++at;
        }
        pieces.push_back(piece + name.substr(start, at - start) + "\"");
    }
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        out += (i ? ";\r\n" : "") + pieces[i];
    }
    return out;
}

}  // namespace

MailText ToMailText(std::string_view utf8)
{
    HBasicString<> text(utf8.data(), static_cast<int>(utf8.size()));
    text.RepairUTF8();
    MailText result;
    result.bytes.assign(text.GetText(), static_cast<size_t>(text.GetLength()));
    if (result.bytes.find(kEscape) != std::string::npos) {
        result.utf8 = true;  // an escape of its own would switch the reader's mode
        return result;
    }
    if (IsPlain(result.bytes)) {
        return result;
    }
    const std::string kana = WithFullwidthKana(text);
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(OpenConverter(kMailIso2022JpConverter), ucnv_close);
    HByteBuffer converted;
    const char* cursor = kana.data();
    uint32_t remaining = static_cast<uint32_t>(kana.size());
    if (converter != nullptr && ConvertChunk(converter.get(), &converted, -1, &cursor, &remaining) && remaining == 0) {
        result.bytes.assign(converted.length > 0 ? converted.Text() : "", converted.length);
    } else {
        result.utf8 = true;
    }
    return result;
}

std::string EncodeIso2022JpHeader(std::string_view utf8, const char* name, size_t limit)
{
    const std::string value = WithoutLineBreaks(utf8);
    HeaderLines lines;
    if (name != nullptr) {
        lines.current = std::string(name) + ": ";
    }
    const std::vector<Word> words = SplitWords(value);
    size_t index = 0;
    for (; index < words.size(); ++index) {
        const Word& word = words[index];
        if (!IsPlain(std::string_view(value).substr(word.text, word.end - word.text))) {
            break;
        }
        const std::string whole = value.substr(word.begin, word.end - word.begin);
        if (index > 0 && lines.current.size() + whole.size() > limit) {
            lines.Finish();
            lines.current = word.begin == word.text ? " " + whole : whole;
        } else {
            lines.current += whole;
        }
    }
    if (index < words.size()) {
        const Word& word = words[index];
        const std::string space = value.substr(word.begin, word.text - word.begin);
        if (lines.current.size() + space.size() >= limit) {
            lines.Finish();
            lines.current = " ";
        } else {
            lines.current += space;
        }
        AppendEncodedWords(lines, ToMailText(std::string_view(value).substr(word.text)), limit);
    }
    return lines.Join();
}

std::string EncodeIso2022JpAddressList(std::string_view utf8, const char* name, size_t limit)
{
    const std::vector<AddressEntry> entries = SplitAddressList(WithoutLineBreaks(utf8));
    std::string out = entries.empty() && name != nullptr ? std::string(name) + ": " : "";
    for (size_t i = 0; i < entries.size(); ++i) {
        const AddressEntry& entry = entries[i];
        // entries after the first begin behind the blank of ",\r\n "
        const char* prefix = i == 0 ? name : nullptr;
        const size_t entryLimit = i == 0 ? limit : limit - 1;
        out += i > 0 ? ",\r\n " : "";
        if (entry.name.empty() || entry.address.empty()) {
            const std::string& only = entry.address.empty() ? entry.name : entry.address;
            if (IsPlain(only)) {
                out += (prefix != nullptr ? std::string(prefix) + ": " : "") + only;
            } else {
                out += EncodeIso2022JpHeader(only, prefix, entryLimit);
            }
            continue;
        }
        out += EncodeIso2022JpHeader(DisplayPhrase(entry.name), prefix, entryLimit);
        if (LastLine(out).size() + entry.address.size() + 3 >= limit) {
            out += "\r\n";
        }
        out += " <" + entry.address + ">";
    }
    return out;
}

std::string QuotedStringText(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size());
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted;
}

std::string EncodeFileNameParameter(std::string_view utf8, size_t limit)
{
    const std::string name = WithoutLineBreaks(utf8);
    // a quote or backslash inside quotes is read wrongly by some readers
    const bool plain = IsPlain(name);
    if (plain && name.find_first_of("\"\\") == std::string::npos) {
        if (name.size() + 12 <= limit) {
            return " filename=\"" + name + "\"";
        }
        return PlainFileNamePieces(name, limit);
    }
    const MailText text = ToMailText(name);
    const std::string charset = text.utf8 || plain ? "utf-8''" : "iso-2022-jp'ja'";
    const std::string single = " filename*=" + charset + PercentEncoded(text.bytes);
    if (single.size() <= limit) {
        return single;
    }
    PieceCutter cutter(text, PercentCost);
    std::string out;
    std::string piece;
    for (size_t number = 0; !cutter.AtEnd(); ++number) {
        const std::string head = " filename*" + std::to_string(number) + "*=" + (number == 0 ? charset : "");
        // a reopened run, one character and the closing escape always fit
        const size_t budget = std::max<size_t>(head.size() + 1 < limit ? limit - 1 - head.size() : 0, 24);
        if (!cutter.Take(budget, piece)) {
            break;
        }
        out += (number ? ";\r\n" : "") + head + PercentEncoded(piece);
    }
    return out;
}
