// The message an SmtpClient holds, with its server settings, as one JSON
// document for a mail-sending service that delivers on our behalf. Members
// come in a fixed order and everything but the string values is fixed text;
// texts are cut at UTF-8 character boundaries so that the document stays
// valid JSON and fits in 64 KiB together with its terminator.
#include "QVObject/mailclient/SmtpClient.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <tuple>

#include <picojson.h>

#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/mailformat/MimeHeaderDecode.h"
#include "TXTools/strings/HRegex.h"
#include "TXTools/charset/MailTransferEncoding.h"

namespace {

// Turns the stored message into a JSON text by appending members to one string, in an order that
// settles what is lost when space runs short: settings, addresses and subject come first, then
// headers, message text and attachments. BuildJsonRequest relies on Fits to measure those last
// three in serialised form, because escaping makes a text longer than its source. With
// dropLocalRecipients it also changes the client, since RemoveLocalRecipients frees entries of the
// stored lists by the rule in IsLocalAddress.
constexpr uint32_t kMaxDocument = 65519;
// An empty message member, ,"message":"", takes 13 bytes and 65519 - 13 is 65506. Staying below
// this also keeps the subtraction that sizes the message text from wrapping.
constexpr uint32_t kMessageRoomEnd = 65506;
// The opening ,"attachments":[ takes 16 bytes and the closing ]} 2 more, so a document of 65501
// bytes ends at exactly 65519 with an empty list.
constexpr uint32_t kAttachmentsStartBefore = 65502;
constexpr uint32_t kMaxSubject = 4096;
constexpr uint32_t kMaxMessage = 16384;
constexpr char kLoaderClass[] = "com.tarvex.common.mail.logic.impl.ByteArrayAttachmentLoaderImpl";

// The longest prefix of at most limit bytes that does not end inside a UTF-8 character.
uint32_t CutAtCharacter(const char* text, uint32_t length, uint32_t limit)
{
    if (length <= limit)
        return length;
    // text[limit] is the first byte left out. While it is a continuation byte the cut lies inside
    // a character, so it moves back to the lead byte: for 61 C3 A9 and limit 2 the byte A9 moves
    // the cut to 1, which keeps just the letter a.
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return limit;
}

// Bare LF become CR LF; a bare CR stays.
std::string NormalizeLineEnds(const char* text, uint32_t length)
{
    std::string normalized;
    normalized.reserve(length);
    for (uint32_t at = 0; at < length; ++at) {
        // Looking at the preceding byte leaves an existing CR LF alone: a LF b becomes a CR LF b,
        // while a CR LF b stays as it is.
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r'))
            normalized += '\r';
        normalized += text[at];
    }
    return normalized;
}

std::string JsonString(const char* text, uint32_t length)
{
    // serialize adds the surrounding quotes and the escapes, so the result can be several times
    // longer than length; one bare LF becomes the four characters \r\n.
    return picojson::value(NormalizeLineEnds(text, length)).serialize();
}

std::string JsonString(const char* text)
{
    return JsonString(text, static_cast<uint32_t>(std::strlen(text)));
}

std::string AddressObject(const ByteBuffer& entry)
{
    return "{\"address\":" + JsonString(entry.Text(), entry.length) + ",\"group\":false,\"type\":\"rfc822\"}";
}

// Whether addition can follow the document and still leave room for the closing
// brackets that must come after it.
bool Fits(const std::string& json, const std::string& addition, size_t closing)
{
    // closing is the number of bracket characters still owed: 1 for the document alone, 2 inside
    // the headers object or the attachments array.
    return json.size() + addition.size() + closing <= kMaxDocument;
}

bool HoldsText(const ByteBuffer* entry)
{
    return entry && entry->data && entry->length > 0;
}

}  // namespace

bool IsLocalAddress(const char* text)
{
    // The closing $ applies to each alternative. The first one covers a text without an at sign,
    // the empty text included; a null text is not local.
    static HRegex local("(^[^@]*|@localhost|@localdomain|@.*[.]localdomain)$");
    return text && local.Search(text, nullptr, nullptr, nullptr) == 1;
}

// Fills out with the finished document and its terminator. The string work may throw for lack of
// memory, which the catch at the end turns into error 1, so callers see just a boolean and the
// error code.
bool SmtpClient::BuildJsonRequest(ByteBuffer* out, bool dropLocalRecipients)
{
    error = NoError;
    out->Clear();
    if (!host || !*host)
        return Fail(NotAvailable);
    if (dropLocalRecipients) {
        RemoveLocalRecipients(to, toCount);
        RemoveLocalRecipients(cc, ccCount);
        RemoveLocalRecipients(bcc, bccCount);
        // Checked after the removal, so a message addressed to local names alone ends with error
        // 48. Without dropLocalRecipients an empty set of recipients is accepted here.
        if (toCount + ccCount + bccCount == 0)
            return Fail(NoRecipients);
    }
    try {
        std::string json = "{\"charset\":" + JsonString(charset && *charset ? charset : "UTF-8");
        json += ",\"connectionTimeout\":0,\"socketTimeout\":0,\"host\":" + JsonString(host);
        json += ",\"port\":" + std::to_string(unsigned(port));
        if (authUser && *authUser)
            json += ",\"username\":" + JsonString(authUser);
        if (authPassword && *authPassword)
            json += ",\"password\":" + JsonString(authPassword);
        json += std::string(",\"ssl\":") + (encryption == ImplicitTls ? "true" : "false");
        json += std::string(",\"starttls\":") + (encryption == StartTls ? "true" : "false");
        if (HoldsText(from))
            json += ",\"from\":" + AddressObject(*from);
        if (HoldsText(replyTo))
            json += ",\"replyTo\":[" + AddressObject(*replyTo) + "]";
        for (const auto& [name, list, count] : {std::tuple{"to", to, toCount}, std::tuple{"cc", cc, ccCount},
                                                std::tuple{"bcc", bcc, bccCount}}) {
            if (!count)
                continue;
            json += std::string(",\"") + name + "\":[";
            // The comma depends on first and not on index, because entries without text are
            // skipped and the first one written may be a later one.
            bool first = true;
            for (uint32_t index = 0; index < count; ++index) {
                if (!HoldsText(list[index]))
                    continue;
                json += (first ? "" : ",") + AddressObject(*list[index]);
                first = false;
            }
            json += "]";
        }
        if (HoldsText(subject))
            json += ",\"subject\":" +
                    JsonString(subject->Text(), CutAtCharacter(subject->Text(), subject->length, kMaxSubject));
        json += ",\"type\":\"plain\"";
        if (HoldsText(extraHeaders)) {
            json += ",\"headers\":{";
            bool first = true;
            // Entries end in a zero byte. "X-A: 1" and "X-B: 2" take 7 bytes each, so at goes 0,
            // 7, 14 and the loop ends; strnlen keeps the scan inside the buffer.
            for (uint32_t at = 0; at < extraHeaders->length;) {
                const char* entry = extraHeaders->Text() + at;
                const uint32_t entryLength = static_cast<uint32_t>(strnlen(entry, extraHeaders->length - at));
                at += entryLength + 1;
                const std::string line(entry, entryLength);
                // The first ": " separates name and value, so a value may contain another. An
                // entry without one is left out.
                const size_t colon = line.find(": ");
                if (colon == std::string::npos)
                    continue;
                const std::string name = line.substr(0, colon);
                HByteBuffer value;
                int32_t failure = 0;
                if (!DecodeHeaderValue(value, name.c_str(), line.c_str() + colon + 2,
                                       static_cast<uint32_t>(line.size() - colon - 2), &failure))
                    return Fail(NoMemory);
                const std::string member = (first ? "" : ",") + JsonString(name.c_str()) + ":" +
                                           JsonString(value.length ? value.Text() : "", value.length);
                // The 2 covers the braces of the headers object and of the document. The first
                // header that does not fit ends the list; later ones are not tried.
                if (!Fits(json, member, 2))
                    break;
                json += member;
                first = false;
            }
            json += "}";
        }
        if (body && bodyLength && json.size() < kMessageRoomEnd) {
            uint32_t take = CutAtCharacter(body, bodyLength, std::min<uint32_t>(kMaxMessage, kMessageRoomEnd - json.size()));
            while (take > 0) {
                const std::string member = ",\"message\":" + JsonString(body, take);
                if (Fits(json, member, 1)) {
                    json += member;
                    break;
                }
                // Reached when Fits failed, so excess is at least 1. Each source byte yields at
                // least one output byte, so dropping excess bytes is enough. With 60000 bytes
                // written and 5506 letters taken, 100 of them LF instead, the member has 5819
                // bytes, excess is 301 and the next try takes 5205.
                const size_t excess = json.size() + member.size() + 1 - kMaxDocument;
                take = CutAtCharacter(body, bodyLength, excess < take ? take - uint32_t(excess) : 0);
            }
        }
        if (attachmentCount && json.size() < kAttachmentsStartBefore) {
            json += ",\"attachments\":[";
            for (uint32_t index = 0; index < attachmentCount; ++index) {
                HByteBuffer name;
                int32_t encodeError = 0;
                if (*attachmentNames[index] &&
                    (!name.AppendText(attachmentNames[index]) || !name.Terminate() ||
                     !EncodeHeaderText(&name, converter, charset, &encodeError)))
                    return Fail(NoMemory);
                HByteBuffer encoded;
                if (attachmentLengths[index] &&
                    !Base64Encode(encoded, attachmentData[index], attachmentLengths[index]))
                    return Fail(NoMemory);
                // The base64 text goes in without JsonString, since its alphabet needs no JSON
                // escape; name and type do pass through it.
                const std::string object =
                    std::string(index ? "," : "") + "{\"name\":" + JsonString(name.length ? name.Text() : "", name.length) +
                    ",\"mimeType\":" + JsonString(attachmentTypes[index]) + ",\"body\":\"" +
                    std::string(encoded.length ? encoded.Text() : "", encoded.length) + "\",\"loaderClass\":\"" +
                    kLoaderClass + "\"}";
                // An attachment goes in whole or not at all, and the first that does not fit ends
                // the list. Stopping there also keeps the commas right, as they depend on index.
                if (!Fits(json, object, 2))
                    break;
                json += object;
            }
            json += "]";
        }
        json += "}";
        if (!out->Append(json.data(), static_cast<uint32_t>(json.size())) || !out->Terminate())
            return Fail(NoMemory);
        // The address lists are written without a size check, so this comparison is what refuses a
        // document they made too long.
        return json.size() <= kMaxDocument;
    } catch (const std::bad_alloc&) {
        return Fail(NoMemory);
    }
}
