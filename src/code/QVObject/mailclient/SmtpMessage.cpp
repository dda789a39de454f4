// The message an SmtpClient sends: setters that parse addresses and test
// every text against the outgoing charset (the first text that cannot be
// written in it switches the whole message to UTF-8), and the transmission:
// envelope, header lines, MIME structure, body lines of at most 998 bytes (or
// base64 when an alternative part allows it) and attachments streamed as
// base64 lines through the connection's output buffer.
#include "QVObject/mailclient/SmtpClient.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <tuple>
#include <type_traits>

#include "QVObject/mailclient/MailProtocolText.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "TXTools/charset/HCharset.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "platform/SystemRandom.h"

namespace {

// Collects the message in heap copies that the client owns and turns them into one SMTP
// transaction. The setters share converter and charset: a null converter stands for UTF-8, and
// TestCharset works against the converter in force when a text is set, so SetCharset belongs
// before the texts. Transmit encodes addresses and header texts in place, runs SendEnvelope, and
// then has WriteHeaders, WriteBodyParts and WriteAttachment produce the text in wire order. Their
// output goes through WriteOut, which keeps the connection's buffer, the caller's copy and the
// byte count in step.
constexpr uint32_t kMaxLineBytes = 998;
// 54 bytes give 72 base64 characters, 74 with CR LF, within MIME's limit of 76. As a multiple of 3
// it also keeps padding out of all lines but the last.
constexpr uint32_t kBytesPerBase64Line = 54;
// Lines queued between two flushes of an attachment: 110 lines of 74 bytes are 8140 bytes.
constexpr uint32_t kLinesPerSend = 110;
constexpr char kBoundaryPrefix[] = "------------";
constexpr uint32_t kBoundaryRandomChars = 24;  // about 124 bits

// ByteBuffer is used as a plain record here: malloc gives the memory and Init makes it valid.
// Release it with DeleteBuffer, which matches both steps; null means out of memory.
ByteBuffer* NewBuffer()
{
    ByteBuffer* buffer = static_cast<ByteBuffer*>(std::malloc(sizeof(ByteBuffer)));
    if (buffer)
        buffer->Init();
    return buffer;
}

// Frees the contents before the record and clears the caller's pointer, so a second call on the
// same slot does nothing.
void DeleteBuffer(ByteBuffer*& buffer)
{
    if (buffer) {
        buffer->Free();
        std::free(buffer);
        buffer = nullptr;
    }
}

// Leaves an empty list that can be filled again; a null list with count 0 passes through unharmed.
void DeleteList(ByteBuffer**& list, uint32_t& count)
{
    for (uint32_t index = 0; index < count; ++index)
        DeleteBuffer(list[index]);
    std::free(list);
    list = nullptr;
    count = 0;
}

// Decides between 7bit and 8bit labels and whether a text attachment needs a charset. With length
// 0 the pointer is not read, so it may be null.
bool HasHighByte(const void* bytes, uint32_t length)
{
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (uint32_t at = 0; at < length; ++at)
        if (in[at] >= 128)
            return true;
    return false;
}

// base64 in lines of bytesPerLine input bytes, each ending in CR LF.
bool AppendBase64Lines(ByteBuffer& out, const unsigned char* bytes, uint32_t length, uint32_t bytesPerLine)
{
    for (uint32_t at = 0; at < length; at += bytesPerLine) {
        // The last line takes what is left: 100 bytes at 54 per line give lines of 54 and 46
        // bytes.
        const uint32_t take = length - at < bytesPerLine ? length - at : bytesPerLine;
        if (!Base64Encode(out, bytes + at, take) || !out.AppendText("\r\n"))
            return false;
    }
    return true;
}

// A boundary of the prefix and random letters and digits into out, which
// holds SmtpClient::kBoundarySize bytes.
bool RandomBoundary(char* out)
{
    static constexpr char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The strict comparison leaves a byte for the closing zero.
    static_assert(sizeof kBoundaryPrefix - 1 + kBoundaryRandomChars < SmtpClient::kBoundarySize);
    unsigned char bytes[kBoundaryRandomChars];
    if (!FillSystemRandom(bytes, sizeof bytes))
        return false;
    char* at = out + (sizeof kBoundaryPrefix - 1);
    std::memcpy(out, kBoundaryPrefix, sizeof kBoundaryPrefix - 1);
    for (unsigned char byte : bytes)
        *at++ = kChars[byte % (sizeof kChars - 1)];
    *at = 0;
    return true;
}

// memmem compares by length, so zero bytes in the text do not end the search as they would with
// strstr.
bool Contains(const ByteBuffer& text, const char* part)
{
    return text.length && memmem(text.data, text.length, part, std::strlen(part)) != nullptr;
}

// The inside of a quoted parameter value: quotes and backslashes as quoted
// pairs, so that a name cannot end the value and add a parameter.
std::string QuotedParameterText(const char* text, uint32_t length)
{
    std::string quoted;
    for (uint32_t at = 0; at < length; ++at) {
        // A name such as a"b is written as a\"b.
        if (text[at] == '"' || text[at] == '\\')
            quoted += '\\';
        quoted += text[at];
    }
    return quoted;
}

// Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January). Mail dates need the English names
// whatever the locale is.
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

void RemoveLocalRecipients(ByteBuffer** list, uint32_t& count)
{
    uint32_t kept = 0;
    for (uint32_t index = 0; index < count; ++index) {
        if (IsLocalAddress(list[index]->Text()))
            DeleteBuffer(list[index]);
        else
            list[kept++] = list[index];
    }
    count = kept;
}

// Ends an open session first, while the fields still exist, then releases what the record owns.
// Pointers and counts are cleared along the way, so a second call finds nothing to release.
void SmtpClient::Free()
{
    if (connection)
        Quit();
    for (char** text : {&host, &body, &bodyType, &alternative, &charset, &lastReply, &authUser, &authPassword,
                        &proxyHost, &checkedAddress}) {
        std::free(*text);
        *text = nullptr;
    }
    for (ByteBuffer** buffer : {&sender, &from, &replyTo, &subject, &comments, &mailer, &references, &inReplyTo,
                                &extraHeaders, &refused})
        DeleteBuffer(*buffer);
    refusedCount = 0;
    DeleteList(to, toCount);
    DeleteList(cc, ccCount);
    DeleteList(bcc, bccCount);
    // The texts behind the columns go first, while attachmentCount and the pointer arrays are
    // still valid.
    for (uint32_t index = 0; index < attachmentCount; ++index) {
        std::free(attachmentData[index]);
        std::free(attachmentTypes[index]);
        std::free(attachmentNames[index]);
    }
    // The arrays are freed whatever attachmentCount says, because AddAttachment can have grown
    // some of them and then failed without raising the count.
    for (void** column : {reinterpret_cast<void**>(&attachmentData), reinterpret_cast<void**>(&attachmentTypes),
                          reinterpret_cast<void**>(&attachmentNames), reinterpret_cast<void**>(&attachmentLengths),
                          reinterpret_cast<void**>(&attachmentInline)}) {
        std::free(*column);
        *column = nullptr;
    }
    attachmentCount = 0;
    if (converter)
        ucnv_close(converter);
    converter = nullptr;
}

// Goes back to UTF-8 before trying the new name, so an unknown charset returns error 3 with UTF-8
// in force. Texts set earlier are not tested against the new converter.
bool SmtpClient::SetCharset(const char* name)
{
    error = NoError;
    SwitchToUtf8();
    if (!name || StrICmp(name, "UTF-8") == 0)
        return true;
    converter = OpenConverter(GetMailConverterName(name));
    if (!converter)
        return Fail(BadArgument);
    if (!ReplaceMailText(charset, name)) {
        SwitchToUtf8();
        return Fail(NoMemory);
    }
    charsetLength = static_cast<uint32_t>(std::strlen(charset));
    return true;
}

// Serves as the reset in SetCharset and as the fallback in TestCharset. Once the converter is null
// TestCharset returns at once, so the message stays in UTF-8 until SetCharset is called again.
void SmtpClient::SwitchToUtf8()
{
    if (converter)
        ucnv_close(converter);
    converter = nullptr;
    if (ReplaceMailText(charset, "UTF-8"))
        charsetLength = 5;
}

void SmtpClient::TestCharset(const char* text, uint32_t length)
{
    if (!converter || !text)
        return;
    const char* cursor = text;
    uint32_t remaining = length;
    // A trial conversion with no output buffer: just success or failure counts. The stored texts
    // keep the form they were given and are converted when sent, which is why a late switch can
    // still cover texts set before it.
    if (!ConvertChunk(converter, nullptr, -1, &cursor, &remaining))
        SwitchToUtf8();
}

// Reads one address from the start of the text and replaces slot with it. The new entry is
// complete before the old one is freed, so a failed parse keeps the earlier address, and address
// may even point into the old entry.
bool SmtpClient::ParseOne(ByteBuffer*& slot, const char* address, bool skipBlanks)
{
    error = NoError;
    while (skipBlanks && address && (*address == ' ' || *address == '\t'))
        ++address;
    ByteBuffer* entry = NewBuffer();
    if (!entry)
        return Fail(NoMemory);
    const char* cursor = address ? address : "";
    int32_t parseError = 0;
    if (!ParseAddress(*entry, &cursor, &parseError)) {
        DeleteBuffer(entry);
        return Fail(BadArgument);
    }
    TestCharset(entry->Text(), entry->length);
    DeleteBuffer(slot);
    slot = entry;
    return true;
}

bool SmtpClient::SetFrom(const char* address)
{
    return ParseOne(from, address, true);
}

// Unlike the From and Sender setters, a failure here also drops the earlier address; the message
// then carries no Reply-To line.
bool SmtpClient::SetReplyTo(const char* address)
{
    if (ParseOne(replyTo, address, true))
        return true;
    DeleteBuffer(replyTo);
    return false;
}

bool SmtpClient::SetSender(const char* address)
{
    return ParseOne(sender, address, false);
}

// Takes a comma-separated list and skips the entries that do not parse. The result is true when at
// least one was added, so false with error 0 means that nothing usable was found. When memory runs
// out, the entries added before stay in the list.
bool SmtpClient::AddAddresses(ByteBuffer**& list, uint32_t& count, const char* text)
{
    error = NoError;
    bool added = false;
    for (const char* cursor = text ? text : ""; *cursor;) {
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        if (!*cursor)
            break;
        const char* before = cursor;
        ByteBuffer* entry = NewBuffer();
        if (!entry)
            return Fail(NoMemory);
        int32_t parseError = 0;
        if (ParseAddress(*entry, &cursor, &parseError)) {
            TestCharset(entry->Text(), entry->length);
            // The list owns the entry from here on; if the append fails, it still has to be freed
            // here.
            if (!AppendToPointerArray(list, count, entry)) {
                DeleteBuffer(entry);
                return Fail(NoMemory);
            }
            added = true;
        } else {
            DeleteBuffer(entry);
        }
        // A failed parse may leave the cursor where it was. Stepping over one byte makes sure that
        // the loop comes to an end.
        if (cursor == before)
            ++cursor;
        if (*cursor == ',')
            ++cursor;
    }
    return added;
}

// A null or empty text removes the header. The old buffer is freed before text is read, so text
// must not point into the same slot.
bool SmtpClient::SetHeaderText(ByteBuffer*& slot, const char* text)
{
    error = NoError;
    DeleteBuffer(slot);
    if (!text || !*text)
        return true;
    slot = NewBuffer();
    if (!slot || !slot->AppendText(text) || !slot->Terminate()) {
        DeleteBuffer(slot);
        return Fail(NoMemory);
    }
    TestCharset(slot->Text(), slot->length);
    return true;
}

// References and In-Reply-To skip the encoding step in Transmit, so a line break in them would
// start a header line of its own. The check comes before the slot is touched, so a refused text
// leaves the earlier value in place.
bool SmtpClient::SetRawHeaderText(ByteBuffer*& slot, const char* text)
{
    if (text && HasLineBreak(text, static_cast<uint32_t>(std::strlen(text))))
        return Fail(BadArgument);
    return SetHeaderText(slot, text);
}

// Appends one finished header line without its line end to a shared buffer; adding the same name
// again gives a second line.
bool SmtpClient::AddHeader(const char* name, const char* value)
{
    error = NoError;
    if ((name && HasLineBreak(name, static_cast<uint32_t>(std::strlen(name)))) ||
        (value && HasLineBreak(value, static_cast<uint32_t>(std::strlen(value)))))
        return Fail(BadArgument);
    if (!extraHeaders && !(extraHeaders = NewBuffer()))
        return Fail(NoMemory);
    // The one-byte append copies the zero of the empty literal, which separates the entries. Name
    // Foo with value 1 is stored as "X-Foo: 1" and a zero, 9 bytes.
    if (!extraHeaders->AppendText("X-") || !extraHeaders->AppendText(name) || !extraHeaders->AppendText(": ") ||
        !extraHeaders->AppendText(value) || !extraHeaders->Append("", 1))
        return Fail(NoMemory);
    return true;
}

bool SmtpClient::SetBody(const char* text, const char* contentType, const char* alternativeText)
{
    return SetBodyBytes(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0, contentType, alternativeText);
}

// Replaces body, type and alternative together and sets the two flags that WriteBodyParts uses to
// choose the part's headers. Zero bytes inside the body survive, since its length is kept
// separately.
bool SmtpClient::SetBodyBytes(const char* bytes, uint32_t length, const char* contentType, const char* alternativeText)
{
    error = NoError;
    eightBitBody = untypedBody = 0;
    // the arguments may be this client's own fields (Send fills in an empty body)
    std::string type = contentType ? contentType : "";
    const bool hasType = contentType != nullptr;
    std::string alternate = alternativeText ? alternativeText : "";
    const bool hasAlternative = alternativeText != nullptr;
    std::string text(bytes ? bytes : "", bytes ? length : 0);
    for (char** field : {&body, &bodyType, &alternative}) {
        std::free(*field);
        *field = nullptr;
    }
    bodyLength = 0;
    eightBitBody = HasHighByte(text.data(), static_cast<uint32_t>(text.size()));
    // An exact comparison: a body whose type has parameters, is another type or is missing skips
    // the charset test.
    if (type == "text/plain" || type == "text/html")
        TestCharset(text.c_str(), static_cast<uint32_t>(text.size()));
    // The extra byte holds the closing zero, which bodyLength does not count. It also makes an
    // empty body a valid non-null pointer.
    body = static_cast<char*>(std::malloc(text.size() + 1));
    if (!body)
        return Fail(NoMemory);
    std::memcpy(body, text.c_str(), text.size() + 1);
    bodyLength = static_cast<uint32_t>(text.size());
    if ((hasAlternative && !(alternative = CopyMailText(alternate.c_str()))) ||
        (hasType && !(bodyType = CopyMailText(type.c_str()))))
        return Fail(NoMemory);
    if (alternative)
        TestCharset(alternative, static_cast<uint32_t>(alternate.size()));
    // Set when the type does not contain text/plain and there is no alternative: image/png or a
    // missing type gives 1, text/plain gives 0.
    untypedBody = !StrIStr(bodyType ? bodyType : "", "text/plain") && !alternative;
    return true;
}

// Copies the arguments, then adds one row to five parallel arrays. attachmentCount rises last, so
// a failure halfway leaves some arrays with spare room but no half-filled row.
bool SmtpClient::AddAttachment(const void* bytes, uint32_t length, const char* contentType, const char* fileName,
                               bool isInline)
{
    error = NoError;
    const uint32_t count = attachmentCount;
    // At least one byte is requested, because malloc(0) may return null and that would look like a
    // lack of memory.
    unsigned char* data = static_cast<unsigned char*>(std::malloc(length ? length : 1));
    char* type = CopyMailText(contentType && *contentType ? contentType : "application/x-unknown");
    char* name = CopyMailText(fileName ? fileName : "");
    const auto grow = [count](auto*& column) {
        auto* grown = static_cast<std::remove_reference_t<decltype(*column)>*>(
            std::realloc(column, (size_t(count) + 1) * sizeof *column));
        // After a successful realloc the old block is gone, so the field must take the new pointer
        // at once, even if a later column fails to grow.
        if (grown)
            column = grown;
        return grown != nullptr;
    };
    if (!data || !type || !name || !grow(attachmentData) || !grow(attachmentTypes) || !grow(attachmentNames) ||
        !grow(attachmentLengths) || !grow(attachmentInline)) {
        std::free(data);
        std::free(type);
        std::free(name);
        return Fail(NoMemory);
    }
    if (length)
        std::memcpy(data, bytes, length);
    // Just the name is tested against the charset; the content travels as base64 and needs no
    // conversion.
    if (*name)
        TestCharset(name, static_cast<uint32_t>(std::strlen(name)));
    attachmentData[count] = data;
    attachmentTypes[count] = type;
    attachmentNames[count] = name;
    attachmentLengths[count] = length;
    attachmentInline[count] = isInline ? 1 : 0;
    attachmentCount = count + 1;
    return true;
}

// WriteHeaders takes 0 to mean no X-Priority line. This setter refuses 0, so a priority once set
// cannot be removed through it.
bool SmtpClient::SetPriority(uint32_t value)
{
    if (value < 1 || value > 5)
        return Fail(BadArgument);
    priority = value;
    return true;
}

// Queues message bytes for the connection and repeats them in copy. Nothing is flushed here;
// WriteAttachment and the end of Transmit do that.
bool SmtpClient::WriteOut(ByteBuffer* copy, const void* bytes, uint32_t count)
{
    if (count == 0)
        return true;
    if (!connection->AppendOutput(bytes, count) || (copy && !copy->Append(bytes, count)))
        return Fail(NoMemory);
    dataSent += count;
    return true;
}

// Makes the text ready to send in two passes: the first splits it into lines, converts them and
// bounds their length, the second doubles leading dots or, in base64 mode, encodes the whole. A
// text without a final line end gets one, and an empty text stays empty.
bool SmtpClient::EncodeBody(const char* text, uint32_t length, ByteBuffer& out, bool base64Allowed, bool& base64)
{
    out.Clear();
    base64 = false;
    HByteBuffer lines;
    bool converting = false;
    for (uint32_t at = 0; at < length;) {
        uint32_t end = at;
        // A line ends at LF, at CR LF or at a CR that closes the text. Any other CR remains part
        // of its line.
        while (end < length && text[end] != '\n' && !(text[end] == '\r' && (end + 1 == length || text[end + 1] == '\n')))
            ++end;
        // Lines of printable ASCII are copied as they are. The first byte outside 32 to 126, a tab
        // included, turns conversion on, and it stays on for the rest of the text.
        for (uint32_t index = at; index < end && !converting; ++index)
            converting = static_cast<unsigned char>(text[index]) < 32 || static_cast<unsigned char>(text[index]) > 126;
        const char* cursor = text + at;
        uint32_t remaining = end - at;
        bool firstSegment = true;
        // Runs at least once, so an empty line still gets its CR LF below.
        do {
            if (!firstSegment) {
                // Another round means that the line passed the limit. With base64 allowed, the
                // pieces are joined without a break, as the encoding hides their length; otherwise
                // a line break is put in: 2000 ASCII characters become lines of 998, 998 and 4.
                if (base64Allowed)
                    base64 = true;
                else if (!lines.AppendText("\r\n"))
                    return Fail(NoMemory);
            }
            firstSegment = false;
            if (converting) {
                if (!ConvertChunk(converter, &lines, kMaxLineBytes, &cursor, &remaining))
                    return Fail(NoMemory);
            } else {
                const uint32_t take = remaining < kMaxLineBytes ? remaining : kMaxLineBytes;
                if (!lines.Append(cursor, take))
                    return Fail(NoMemory);
                cursor += take;
                remaining -= take;
            }
        } while (remaining > 0);
        if (!lines.AppendText("\r\n"))
            return Fail(NoMemory);
        // Steps over the line end found above: 2 bytes for CR LF, 1 for a lone LF or a closing CR,
        // 0 at the end of the text.
        at = end + (end < length && text[end] == '\r' ? 1 : 0);
        at += at < length && text[at] == '\n' ? 1 : 0;
    }
    if (base64)
        return (AppendBase64Lines(out, lines.data, lines.length, kBytesPerBase64Line) && (out.length || out.AppendText(""))) ||
               Fail(NoMemory);
    // lines are sent as they are, so a line beginning with a dot gets a second one
    for (uint32_t at = 0; at < lines.length;) {
        // Every line above was closed with CR LF, so the search cannot come back null. Working on
        // the finished lines also catches a dot that came to the front when a long line was split;
        // ".a" goes out as "..a".
        const unsigned char* lineEnd = static_cast<const unsigned char*>(memmem(lines.data + at, lines.length - at, "\r\n", 2));
        const uint32_t next = static_cast<uint32_t>(lineEnd - lines.data) + 2;
        if ((lines.data[at] == '.' && !out.Append(".", 1)) || !out.Append(lines.data + at, next - at))
            return Fail(NoMemory);
        at = next;
    }
    return out.length || out.AppendText("") || Fail(NoMemory);
}

bool SmtpClient::AddRefused(const ByteBuffer* entry)
{
    if ((!refused && !(refused = NewBuffer())) ||
        !refused->Append(entry->Text() + entry->addressStart,
                         static_cast<uint32_t>(entry->addressEnd - entry->addressStart)) ||
        !refused->Append("", 1))
        return Fail(NoMemory);
    // Counted once the address and its zero byte are both stored, so refusedCount matches the
    // complete entries.
    ++refusedCount;
    return true;
}

// Needs from to be set. The envelope uses the bare address between addressStart and addressEnd,
// while the header lines carry the whole text with any display name.
bool SmtpClient::SendEnvelope()
{
    const auto addressProper = [](const ByteBuffer* entry) {
        return std::string(entry->Text() + entry->addressStart, entry->addressEnd - entry->addressStart);
    };
    if (!Command(("MAIL FROM:<" + addressProper(from) + ">\r\n").c_str()))
        return false;
    int32_t refusal = NoError;
    // Bcc recipients are named here like the others, but WriteHeaders writes no line for them, so
    // the message text does not reveal them.
    for (const auto& [list, count] : {std::pair{to, toCount}, std::pair{cc, ccCount}, std::pair{bcc, bccCount}})
        for (uint32_t index = 0; index < count; ++index) {
            if (Command(("RCPT TO:<" + addressProper(list[index]) + ">\r\n").c_str()))
                continue;
            // a refusal is a 4xx or 5xx answer; no answer ends the session
            const char* reply = connection->receiveBuffer;
            if (!reply || !connection->received || (reply[0] != '4' && reply[0] != '5'))
                return false;
            // Kept aside because the commands for later recipients may change error. If the first
            // address gets a 550 and the second is accepted, error ends as 36, refused holds the
            // first one and DATA is not sent.
            refusal = error;
            if (!AddRefused(list[index]))
                return false;
        }
    if (refusal != NoError) {
        error = refusal;
        return false;
    }
    return Command("DATA\r\n");
}

// Builds the message's own header lines from texts that Transmit has already encoded. It ends
// without a blank line, since WriteBodyParts still adds the MIME lines to the same header block.
bool SmtpClient::WriteHeaders(ByteBuffer* copy)
{
    std::string headers;
    char line[256];
    const time_t now = time(nullptr);
    tm local{};
    // The clock fields come from the system's time zone and the printed offset from
    // timeZoneOffset, so the two must describe the same zone for the date to be right.
    localtime_r(&now, &local);
    // Split as a positive number, with the sign printed separately: 32400 gives +0900 and -12600
    // gives -0330.
    const int32_t offset = timeZoneOffset < 0 ? -timeZoneOffset : timeZoneOffset;
    std::snprintf(line, sizeof line, "Date: %s, %.2u %s %.2u %.2u:%.2u:%.2u %c%.2u%.2u\r\n", kWeekdays[local.tm_wday],
                  unsigned(local.tm_mday), kMonths[local.tm_mon], unsigned(local.tm_year + 1900), unsigned(local.tm_hour),
                  unsigned(local.tm_min), unsigned(local.tm_sec), timeZoneOffset < 0 ? '-' : '+',
                  unsigned(offset / 3600), unsigned(offset % 3600 / 60));
    headers += line;
    headers += "From: " + std::string(from->Text()) + "\r\n";
    if (replyTo)
        headers += "Reply-To: " + std::string(replyTo->Text()) + "\r\n";
    if (sender)
        headers += "Sender: " + std::string(sender->Text()) + "\r\n";
    for (const auto& [name, list, count] : {std::tuple{"To: ", to, toCount}, std::tuple{"Cc: ", cc, ccCount}}) {
        // Addresses share one header and are folded, each further one on a new line that begins
        // with a space, which marks it as a continuation.
        for (uint32_t index = 0; index < count; ++index)
            headers += (index ? ",\r\n " : name) + std::string(list[index]->Text());
        if (count)
            headers += "\r\n";
    }
    timeval exact{};
    gettimeofday(&exact, nullptr);
    char name[kHeloNameSize] = "";
    GetHeloName(name);
    // Seconds, milliseconds and the process id in hex make up the left side. The name is cut at
    // 180 characters so that the line fits its 256 bytes with the closing bracket and CR LF.
    std::snprintf(line, sizeof line, "Message-ID: <%u%03u%.8x@%.180s>\r\n", unsigned(exact.tv_sec),
                  unsigned(exact.tv_usec / 1000), unsigned(getpid()), name);
    headers += line;
    for (const auto& [label, text] : {std::pair{"References: ", references}, std::pair{"In-Reply-To: ", inReplyTo},
                                      std::pair{"Subject: ", subject}, std::pair{"Comments: ", comments},
                                      std::pair{"X-Mailer: ", mailer}})
        if (text)
            headers += label + std::string(text->Text(), text->length) + "\r\n";
    if (priority) {
        std::snprintf(line, sizeof line, "X-Priority: %lu\r\n", static_cast<unsigned long>(priority));
        headers += line;
    }
    for (uint32_t at = 0; extraHeaders && at < extraHeaders->length;) {
        const char* entry = extraHeaders->Text() + at;
        const uint32_t entryLength = static_cast<uint32_t>(strnlen(entry, extraHeaders->length - at));
        // The entries already have the form of a header line; the line end takes the place of the
        // separating zero.
        headers.append(entry, entryLength).append("\r\n");
        at += entryLength + 1;
    }
    if (!WriteOut(copy, headers.data(), static_cast<uint32_t>(headers.size())))
        return false;
    connection->Log(MailSocket::Sent, headers.data(), static_cast<int64_t>(headers.size()));
    return true;
}

// Attachments go out as base64 and their headers as header lines, so only
// the texts can hold a boundary; one that does is drawn again.
bool SmtpClient::PickBoundaries(const ByteBuffer& bodyText, const ByteBuffer& alternativeText)
{
    for (char* boundary : {mixedBoundary, alternativeBoundary}) {
        // The texts searched are the encoded ones, as they will be sent, so this has to run after
        // EncodeBody.
        do {
            if (!RandomBoundary(boundary))
                return Fail(NoMemory);
        } while (Contains(bodyText, boundary) || Contains(alternativeText, boundary));
    }
    return true;
}

// Joins the MIME headers, the alternative text and the body in one string and writes it in one go.
// Attachments make a multipart/mixed on the outside, and an alternative adds a
// multipart/alternative inside it; without attachments the latter is the outermost.
bool SmtpClient::WriteBodyParts(ByteBuffer* copy)
{
    HByteBuffer encodedBody;
    bool bodyBase64 = false;
    // The body may turn to base64 when there is an alternative; the alternative itself is sent as
    // text and has its long lines broken.
    if (!EncodeBody(body, bodyLength, encodedBody, alternative != nullptr, bodyBase64))
        return false;
    HByteBuffer encodedAlternative;
    bool unused = false;
    if (alternative &&
        !EncodeBody(alternative, static_cast<uint32_t>(std::strlen(alternative)), encodedAlternative, false, unused))
        return false;
    if (!PickBoundaries(encodedBody, encodedAlternative))
        return false;
    const std::string mixed = mixedBoundary;
    const std::string alternate = alternativeBoundary;
    std::string part;
    const auto transferLine = [](bool base64, const ByteBuffer& encoded, bool allowEightBit) {
        if (base64)
            return "Content-Transfer-Encoding: base64\r\n";
        return allowEightBit && HasHighByte(encoded.data, encoded.length) ? "Content-Transfer-Encoding: 8bit\r\n"
                                                                           : "Content-Transfer-Encoding: 7bit\r\n";
    };
    if (untypedBody || eightBitBody || attachmentCount || bodyType || alternative) {
        part += "Mime-Version: 1.0\r\n";
        // Opens the first part of the mixed message. WriteAttachment opens the following ones and
        // Transmit writes the closing boundary.
        if (attachmentCount)
            part += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n--" + mixed + "\r\n";
        if (alternative) {
            // The plain text comes before the body because mail readers show the last alternative
            // they understand.
            part += "Content-Type: multipart/alternative; boundary=\"" + alternate + "\"\r\n\r\n--" + alternate + "\r\n";
            part += std::string("Content-Type: text/plain; charset=") + charset + "\r\n";
            part += transferLine(false, encodedAlternative, true);
            part += "\r\n";
            part.append(encodedAlternative.Text(), encodedAlternative.length);
            part += "--" + alternate + "\r\n";
        }
        const std::string type = bodyType ? bodyType : "text/plain";
        // The flag describes the stored text, the transfer line the encoded bytes. Japanese text
        // sent as ISO-2022-JP therefore takes this branch and is still labelled 7bit, while in
        // UTF-8 it is labelled 8bit. An ASCII text/html body without alternative falls to the next
        // branch and gets its type without a charset.
        if (eightBitBody) {
            part += "Content-Type: " + type + "; charset=" + charset + "\r\n";
            part += transferLine(bodyBase64, encodedBody, true);
        } else if (untypedBody) {
            if (bodyType)
                part += "Content-Type: " + type + "\r\n";
            if (bodyBase64)
                part += "Content-Transfer-Encoding: base64\r\n";
        } else {
            part += "Content-Type: " + type + "; charset=" + charset + "\r\n";
            part += transferLine(bodyBase64, encodedBody, false);
        }
    }
    // This blank line ends the header block, or the headers of the innermost part, and must be
    // written even when no MIME line was.
    part += "\r\n";
    part.append(encodedBody.Text(), encodedBody.length);
    if (alternative)
        part += "--" + alternate + "--\r\n";
    return WriteOut(copy, part.data(), static_cast<uint32_t>(part.size()));
}

// Writes one part of the mixed message. Whatever precedes it ends in CR LF, so the boundary starts
// on a line of its own.
bool SmtpClient::WriteAttachment(ByteBuffer* copy, uint32_t index)
{
    const unsigned char* data = attachmentData[index];
    const uint32_t length = attachmentLengths[index];
    std::string head = std::string("--") + mixedBoundary + "\r\nContent-Type: " + attachmentTypes[index];
    // Just a text type with bytes above 127 gets a detected charset; if the detection finds none,
    // the parameter is left out.
    if (StrNICmp(attachmentTypes[index], "text/", 5) == 0 && HasHighByte(data, length)) {
        HBasicString<> detected;
        DetectCharset(detected, reinterpret_cast<const char*>(data), static_cast<int>(length));
        if (!detected.IsEmpty())
            head += std::string("; charset=") + detected.GetText();
    }
    std::string encodedName;
    if (*attachmentNames[index]) {
        HByteBuffer name;
        int32_t encodeError = 0;
        if (!name.AppendText(attachmentNames[index]) || !name.Terminate() ||
            !EncodeHeaderText(&name, converter, charset, &encodeError))
            return Fail(NoMemory);
        // Quoting follows the encoding, because the encoded form is what stands between the
        // quotes. The same text serves for name and filename.
        encodedName = QuotedParameterText(name.Text(), name.length);
        head += ";\r\n name=\"" + encodedName + "\"";
    }
    head += "\r\nContent-Transfer-Encoding: base64\r\n";
    head += attachmentInline[index] ? "Content-Disposition: inline" : "Content-Disposition: attachment";
    if (!encodedName.empty())
        head += "; filename=\"" + encodedName + "\"";
    head += "\r\n\r\n";
    if (!WriteOut(copy, head.data(), static_cast<uint32_t>(head.size())))
        return false;
    uint32_t lineNumber = 0;
    HByteBuffer line;
    // Encodes one line at a time and reuses its buffer, so a large attachment is not held in
    // memory a second time unless the caller asked for a copy.
    for (uint32_t at = 0; at < length; at += kBytesPerBase64Line) {
        line.length = 0;
        if (!AppendBase64Lines(line, data + at, length - at < kBytesPerBase64Line ? length - at : kBytesPerBase64Line,
                               kBytesPerBase64Line) ||
            !WriteOut(copy, line.data, line.length))
            return Fail(NoMemory);
        if (lineNumber++ % kLinesPerSend == 0 && !connection->FlushOutput(false))
            return FailFromConnection();
    }
    // Sends the remaining lines; for an empty attachment, where the loop does not run, this sends
    // the part's headers.
    return connection->FlushOutput(false) || FailFromConnection();
}

// Sends the stored message over the open connection. The order matters: encoding comes before the
// envelope, so a text that cannot be encoded fails before the server hears of the message, and the
// text follows DATA.
bool SmtpClient::Transmit(ByteBuffer* copy)
{
    // Cleared before the connection check, so that a list from an earlier attempt does not outlive
    // this call.
    DeleteBuffer(refused);
    refusedCount = 0;
    if (!connection)
        return Fail(NotAvailable);
    int32_t encodeError = 0;
    const bool encoded =
        EncodeAddressBuffer(*from, converter, charset, &encodeError) &&
        EncodeAddressList(to, toCount, converter, charset, &encodeError) &&
        EncodeAddressList(cc, ccCount, converter, charset, &encodeError) &&
        EncodeAddressList(bcc, bccCount, converter, charset, &encodeError) &&
        (!replyTo || EncodeAddressBuffer(*replyTo, converter, charset, &encodeError)) &&
        (!sender || EncodeAddressBuffer(*sender, converter, charset, &encodeError)) &&
        (!subject || EncodeHeaderText(subject, converter, charset, &encodeError)) &&
        (!comments || EncodeHeaderText(comments, converter, charset, &encodeError)) &&
        (!mailer || EncodeHeaderText(mailer, converter, charset, &encodeError)) &&
        (!extraHeaders || EncodeExtraHeaders(*extraHeaders, converter, charset, &encodeError));
    if (!encoded)
        return Fail(encodeError ? encodeError : int32_t(NoMemory));
    if (!SendEnvelope())
        return false;
    dataSent = 0;
    // Drops whatever was left in the output buffer, so that the message text begins with its first
    // header line.
    connection->output->length = 0;
    if (!WriteHeaders(copy) || !WriteBodyParts(copy))
        return false;
    for (uint32_t index = 0; index < attachmentCount; ++index)
        if (!WriteAttachment(copy, index))
            return false;
    if (attachmentCount) {
        const std::string closing = std::string("--") + mixedBoundary + "--\r\n";
        if (!WriteOut(copy, closing.data(), static_cast<uint32_t>(closing.size())))
            return false;
    }
    // The dot must stand on a line of its own, which holds because the parts before it end in CR
    // LF. It bypasses WriteOut since it is not part of the message: copy does not receive it, and
    // the note below adds its 3 bytes to dataSent.
    if (!connection->AppendOutput(".\r\n", 3) || !connection->FlushOutput(false))
        return FailFromConnection();
    char note[64];
    std::snprintf(note, sizeof note, "Data Sent: %lu bytes.\r\n", static_cast<unsigned long>(dataSent + 3));
    connection->Log(MailSocket::Sent, note, -1);
    // The server accepts or rejects the message in its answer to the final dot, so this reply
    // decides the result.
    return ReadReply();
}
