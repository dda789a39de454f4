// The lines of a vCard or vCalendar body as the card readers see them: each
// line is the bytes up to a carriage return with its line feed; the lines
// run from a "BEGIN:" line of the object to its end line; soft line breaks
// of quoted-printable values are joined first. Shared by HVCard and
// MailVCalendar, which read the same 2.1-era line syntax.
#pragma once

#include <string>
#include <vector>

#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/strings/HBasicString.h"

enum VObjectEncoding { kVObjectPlain, kVObjectBase64, kVObjectQuotedPrintable };

// The encoding named by a Content-Transfer-Encoding value (searched
// ignoring case: 7bit, then base64, then quoted-printable).
VObjectEncoding TransferEncodingOf(const char* value);

// Collects the lines of body from the first line that begins with "BEGIN:",
// blanks and beginWord up to the first later line that isEnd accepts.
std::vector<std::string> CollectVObjectLines(const char* body, size_t length, const char* beginWord,
                                             bool (*isEnd)(const std::string& line));

// Joins lines ending in a soft line break ("=" before the line end) with the
// next line, where the line is quoted-printable: the part is and the line
// names neither 7bit nor BASE64, or the line names QUOTED-PRINTABLE.
void JoinSoftLineBreaks(std::vector<std::string>& lines, bool partQuotedPrintable);

// The value of a line behind its first ':' and blanks, without its line end,
// decoded by encoding (plain: as it stands). False when
// the line has no ':' or no value.
bool DecodeVObjectValue(const std::string& line, VObjectEncoding encoding, std::string& value);

struct MimeEntity;

// What a card reader takes from its part: the transfer-decoded body (not
// converted) and the raw Content-Transfer-Encoding and Content-Type values.
struct VObjectPart {
    std::string body;
    std::string transferEncoding;
    std::string contentType;
};
// False without an entity or without a body.
bool ReadVObjectPart(MimeEntity* entity, VObjectPart& part);

bool StartsWithNoCase(const std::string& text, const char* prefix);
bool ContainsNoCase(const std::string& text, const char* word);
