// The header and body texts of a saved mail in the Japanese mail form: UTF-8
// texts converted to ISO-2022-JP (half-width katakana as their full-width
// forms), header texts as RFC 2047 "B" words folded at a line limit, address
// lists one entry a line, attachment names as RFC 2231 parameters. A text
// with a character JIS X 0208 lacks goes out as UTF-8 instead, so nothing of
// it is lost. Plain functions; nothing throws but allocation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A text in the charset it is written in.
struct MailText {
    std::string bytes;
    bool utf8 = false;  // false: ISO-2022-JP, ending in ASCII mode

    const char* Charset() const { return utf8 ? "utf-8" : "iso-2022-jp"; }
};

// The text in ISO-2022-JP, or as it is (broken sequences repaired) in UTF-8
// when one of its characters has no JIS X 0208 or ASCII code.
MailText ToMailText(std::string_view utf8);

// The header line(s) of a text: with a name, "name: " first. Plain words are
// folded before the word that would pass limit; from the first word that is
// not ASCII on, the rest goes out as encoded words of whole characters (each
// ISO-2022-JP word ending in ASCII mode), each line within limit. Lines are
// joined by CR LF; no CR LF at the end. CR and LF of the text count as blanks.
std::string EncodeIso2022JpHeader(std::string_view utf8, const char* name, size_t limit);

// An address list, its entries split at the commas outside quotes, comments
// and angle brackets and written one to a line (",\r\n " between them):
// display name (encoded as above) and " <address>", or the address alone.
std::string EncodeIso2022JpAddressList(std::string_view utf8, const char* name, size_t limit);

// The inside of a quoted string (RFC 5322): every double quote and backslash
// as a quoted pair, so that the text cannot end the string early.
std::string QuotedStringText(std::string_view text);

// The filename parameter(s) of Content-Disposition, each with its leading
// blank: a plain name quoted (numbered quoted pieces when longer than limit
// - 12), any other as RFC 2231 "filename*=" in ISO-2022-JP (or UTF-8) with
// numbered continuations within limit - 1 characters, joined by ";\r\n".
std::string EncodeFileNameParameter(std::string_view utf8, size_t limit);
