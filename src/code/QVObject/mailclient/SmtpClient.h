// SmtpClient: the SMTP side of the mail protocol client. One record holds a
// session (server, credentials, connection; EHLO/HELO, STARTTLS, AUTH LOGIN,
// PLAIN, CRAM-MD5 and XOAUTH2) and the one message it sends (addresses,
// headers, body with alternative text, attachments) in a single charset that
// falls back to UTF-8 when a text cannot be written in the chosen one. A plain
// record with Init/Free; results are booleans with the code of the last
// failure kept, nothing throws, and credentials reach the transcript only as
// asterisks. HSmtpClient owns one for C++ callers.
#pragma once

#include <cstdint>

#include <unicode/ucnv.h>

#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/net/MailSocket.h"

struct SmtpClient {
    enum Error : int32_t {
        NoError = 0,
        NoMemory = 1,
        BadArgument = 3,
        BadReply = 32,     // malformed or missing, or a 4xx/5xx without its own code
        NotAvailable = 33,  // 421, no host, no connection
        StorageExceeded = 34,     // 552
        LocalError = 35,          // 451, 452
        MailboxUnavailable = 36,  // 450, 550, 553
        UserNotLocal = 37,        // 551
        TransactionFailed = 38,   // 554
        AuthRefused = 39,         // 432, 454, 503, 530, 534, 535, 538
        NoRecipients = 48,
        NoSender = 49,
    };
    enum Auth : int32_t { NoAuth = 0, Login = 1, Plain = 2, CramMd5 = 3, XOAuth2 = 4 };
    enum Encryption : int32_t { Unencrypted = 0, ImplicitTls = 1, StartTls = 2 };
    static constexpr uint32_t kHeloNameSize = 2052;

    char* host;
    uint32_t timeoutMs;
    ByteBuffer* sender;
    ByteBuffer* from;
    ByteBuffer* replyTo;
    ByteBuffer** to;
    ByteBuffer** cc;
    ByteBuffer** bcc;
    ByteBuffer* subject;
    ByteBuffer* comments;
    ByteBuffer* mailer;
    ByteBuffer* references;
    ByteBuffer* inReplyTo;
    ByteBuffer* extraHeaders;  // zero-separated "X-Name: value" entries
    char* body;
    uint32_t bodyLength;
    char* bodyType;
    char* alternative;
    unsigned char** attachmentData;
    char** attachmentTypes;
    char** attachmentNames;
    uint32_t* attachmentLengths;
    int32_t* attachmentInline;
    uint32_t toCount;
    uint32_t ccCount;
    uint32_t bccCount;
    uint32_t attachmentCount;
    char* charset;
    uint32_t charsetLength;
    int32_t timeZoneOffset;  // seconds east of UTC
    uint32_t priority;
    int32_t eightBitBody;
    int32_t untypedBody;
    int32_t error;
    uint32_t lineWidth;
    uint16_t port;
    char* lastReply;
    MailSocket* connection;  // with an output buffer
    int32_t authType;
    char* authUser;
    char* authPassword;  // or the XOAUTH2 access token
    char heloName[kHeloNameSize];
    int32_t encryption;
    UConverter* converter;  // none for UTF-8
    char* proxyHost;
    uint16_t proxyPort;
    char* checkedAddress;  // where the host check found the host; null: resolve the name
    uint64_t dataSent;  // bytes of the message written after DATA
    // Drawn at random for each message, so that no text of it can end a part.
    static constexpr uint32_t kBoundarySize = 40;
    char mixedBoundary[kBoundarySize];
    char alternativeBoundary[kBoundarySize];
    // The recipients (address proper, each ended by a zero byte) that the
    // server refused in the last Transmit, or null. Every recipient is asked
    // for, and when any is refused the message goes to none of them: a
    // resend after the fix then reaches nobody twice.
    ByteBuffer* refused;
    uint32_t refusedCount;

    void Init();
    void Free();

    // Session.
    // Also forgets the checked address of an earlier host.
    bool SetServer(const char* host, uint16_t port, int32_t encryption);
    // The dotted address that CheckMailServerHostAllowed gave for the host:
    // every connection goes there.
    bool SetCheckedAddress(const char* address);
    void SetSocks(const char* proxyHost, uint16_t proxyPort);
    // The type for 1-4 (-1 when the copies cannot be made), 0 for anything else.
    int32_t SetAuth(int32_t type, const char* user, const char* password);
    void SetHeloName(const char* name);
    bool Open(const char* transcriptPath);
    bool Reset();
    bool Quit();
    bool CheckConnection();
    // Sends the message in a session of its own; copy, when given, receives
    // the message text exactly as sent after DATA. A refused recipient fails
    // it with nothing sent; refused names them.
    bool Send(ByteBuffer* copy, const char* transcriptPath);
    const char* GetLastReply() const { return lastReply && *lastReply ? lastReply : nullptr; }

    // Message.
    bool SetCharset(const char* name);
    bool SetFrom(const char* address);
    bool SetReplyTo(const char* address);
    bool SetSender(const char* address);
    bool AddTo(const char* list) { return AddAddresses(to, toCount, list); }
    bool AddCc(const char* list) { return AddAddresses(cc, ccCount, list); }
    bool AddBcc(const char* list) { return AddAddresses(bcc, bccCount, list); }
    bool SetSubject(const char* text) { return SetHeaderText(subject, text); }
    bool SetMailer(const char* text) { return SetHeaderText(mailer, text); }
    bool SetComments(const char* text) { return SetHeaderText(comments, text); }
    // Written as given, so a text with a CR or LF is refused (error 3).
    bool SetReferences(const char* text) { return SetRawHeaderText(references, text); }
    bool SetInReplyTo(const char* text) { return SetRawHeaderText(inReplyTo, text); }
    // A name or value with a CR or LF is refused (error 3).
    bool AddHeader(const char* name, const char* value);
    bool SetBody(const char* text, const char* contentType, const char* alternativeText);
    bool SetBodyBytes(const char* bytes, uint32_t length, const char* contentType, const char* alternativeText);
    bool AddAttachment(const void* bytes, uint32_t length, const char* contentType, const char* fileName,
                       bool isInline);
    bool SetPriority(uint32_t value);
    bool Transmit(ByteBuffer* copy);
    // The session settings and the message as one JSON document (at most
    // 65519 bytes) for a mail-sending service; with dropLocalRecipients the
    // To, Cc and Bcc entries that are local addresses are removed first.
    bool BuildJsonRequest(ByteBuffer* out, bool dropLocalRecipients);

private:
    bool Fail(int32_t code);
    bool FailFromConnection();
    bool Command(const char* text, bool toTranscript = true);
    bool ReadReply();
    bool GetHeloName(char* out);
    bool Authenticate();
    bool AuthLogin();
    bool AuthPlain();
    bool AuthCramMd5();
    bool AuthXOAuth2();
    bool ReadChallenge(ByteBuffer& decoded);
    bool AddAddresses(ByteBuffer**& list, uint32_t& count, const char* text);
    bool ParseOne(ByteBuffer*& slot, const char* address, bool skipBlanks);
    bool SetHeaderText(ByteBuffer*& slot, const char* text);
    bool SetRawHeaderText(ByteBuffer*& slot, const char* text);
    void TestCharset(const char* text, uint32_t length);
    void SwitchToUtf8();
    bool EncodeBody(const char* text, uint32_t length, ByteBuffer& out, bool base64Allowed, bool& base64);
    bool WriteOut(ByteBuffer* copy, const void* bytes, uint32_t count);
    bool WriteHeaders(ByteBuffer* copy);
    bool PickBoundaries(const ByteBuffer& body, const ByteBuffer& alternativeText);
    bool WriteBodyParts(ByteBuffer* copy);
    bool WriteAttachment(ByteBuffer* copy, uint32_t index);
    // MAIL, every RCPT, and DATA only when none was refused; false with the
    // refused ones listed (the code and reply of the last refusal kept).
    bool SendEnvelope();
    bool AddRefused(const ByteBuffer* entry);
};

class HSmtpClient : public SmtpClient {
public:
    HSmtpClient() { Init(); }
    ~HSmtpClient() { Free(); }
    HSmtpClient(const HSmtpClient&) = delete;
    HSmtpClient& operator=(const HSmtpClient&) = delete;
};

// Reads one SMTP reply (continuation lines included) into the connection's
// receive buffer; the bytes received, or 0 with the connection's error set to
// the client's code for the reply (or 32 when none arrived).
uint32_t ReadSmtpReply(MailSocket& connection);

// True for a text without '@' or one ending in @localhost, @localdomain or a
// name below .localdomain (ASCII case ignored).
bool IsLocalAddress(const char* text);
// Removes and frees the entries of list whose text is a local address.
void RemoveLocalRecipients(ByteBuffer** list, uint32_t& count);
