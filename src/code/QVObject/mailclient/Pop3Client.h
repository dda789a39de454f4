// Notes on this folder (QVObject/mailclient):
//
// What this folder holds: POP3, SMTP sessions and composition, the
// mail-sending request, the system's mail account, the mail host deny list
// (the clients connect only to the address it checked), the OAuth client
// (tested against `fixtures/oauth_server.py`, a fake TLS token endpoint whose
// tokens the POP3 and SMTP fixtures accept for XOAUTH2).
//
// Pop3Client: the POP3 side of the mail protocol client (RFC 1939, STLS of
// RFC 2595, APOP, XOAUTH2). A plain record with Init/Free whose operations
// return results and keep the code of their last failure; nothing throws.
// Messages are numbered from 0 here and from 1 on the wire. Credentials never
// reach the transcript: their lines are sent unlogged and a masked note is
// written instead. HPop3Client owns one for C++ callers.
#pragma once

#include <cstdint>

#include "TXTools/net/MailSocket.h"

struct MimeEntity;

struct Pop3Client {
    enum Error : uint32_t {
        NoError = 0,
        NoMemory = 1,
        NoConnection = 2,
        MissingArgument = 3,
        NoReply = 64,  // also a refused DELE
        NegativeReply = 65,
        UserRefused = 66,
        LoginRefused = 67,
        NoApopStamp = 68,
        TokenRefused = 69,
    };
    enum Method : int32_t { UserPass = 0, XOAuth2 = 1, Apop = 2 };
    enum Encryption : int32_t { Plain = 0, ImplicitTls = 1, StartTls = 2 };

    char* host;
    char* user;
    char* password;  // or the XOAUTH2 access token
    uint32_t error;
    uint16_t port;
    int32_t localCode;  // 3 Shift_JIS, 2 EUC
    MailSocket* connection;
    uint32_t messageCount;
    uint32_t* sizes;  // messageCount + 1 entries
    char** uids;      // messageCount + 1 entries, the last null
    char* lastReply;
    int32_t encryption;
    char* proxyHost;
    uint16_t proxyPort;
    char* checkedAddress;  // where the host check found the host; null: resolve the name

    void Init();
    void Free();
    bool SetAccount(const char* user, const char* password, const char* host, uint16_t port, int32_t encryption);
    // Also forgets the checked address of an earlier host.
    bool SetServer(const char* host, uint16_t port, int32_t encryption);
    // The dotted address that CheckMailServerHost gave for the host: every
    // connection goes there.
    bool SetCheckedAddress(const char* address);
    void SetSocks(const char* proxyHost, uint16_t proxyPort);
    bool SetLocalCode(const char* charset);

    bool CheckLogin(int32_t method);
    bool CheckGreeting(bool apop);
    // Logs in and counts the messages; 0 with the error set on failure (0 with
    // error 0 is an empty mailbox; a STAT answer without a readable count is
    // error 64, never an empty mailbox). The connection stays open.
    uint32_t Open(int32_t method, const char* transcriptPath);
    char** GetUidl();
    uint32_t* GetSizes();
    // Streams message index into the file descriptor, dot-unstuffed; the
    // entity, when given, gets the header block (and with preview the first
    // bytes of the body).
    bool Retrieve(uint32_t index, int fd, MimeEntity* entity, bool preview);
    bool RetrieveToFile(uint32_t index, int fd, MimeEntity* entity, bool preview)
    {
        return Retrieve(index, fd, entity, preview);
    }
    // The whole message, or with headersOnly its header block, into the entity.
    bool Fetch(uint32_t index, MimeEntity& entity, bool headersOnly);
    // Sends DELE for each index in order up to the first refusal or failure
    // (error 64; the later indexes are not sent). Returns how many the server
    // confirmed: indexes[0] to indexes[n - 1], the messages QUIT removes.
    uint32_t DeleteConfirmed(const uint32_t* indexes, uint32_t count);
    // True when every DELE was confirmed.
    bool Delete(const uint32_t* indexes, uint32_t count)
    {
        return DeleteConfirmed(indexes, count) == count && error == NoError;
    }
    // Sends QUIT and drops the connection; true only when the server
    // answered +OK, the one case in which it applied the deletions.
    bool Quit();
    const char* GetLastReply() const { return lastReply && *lastReply ? lastReply : nullptr; }

private:
    bool NewConnection();
    void DropConnection();
    void DropTables();
    bool Login(int32_t method, bool authenticate);
    // A connection of its own for one login (or greeting) check.
    bool LoginOnce(int32_t method, bool authenticate);
    bool Authenticate(int32_t method, const char* apopDigest);
    // Failure of a step: the reply is kept and the error set.
    bool Fail(uint32_t code);
    bool FailFromConnection(uint32_t negativeCode);
    bool Command(const char* text, bool single = true);
    bool PrepareRetrieval(uint32_t index);
    // Reads a listing line by line into parse(index, value, length); true
    // when every message has a line (or, with emptyListing, none has).
    template <class Parse>
    bool ReadTable(const char* command, bool emptyListing, Parse parse);
};

// The time-outs of every later connection: loginMs for a session that logs
// in, greetingMs for a greeting check (0: the defaults, 300 and 60 seconds).
// Tests shorten them to see a silent server quickly.
void SetPop3Timeouts(uint32_t loginMs, uint32_t greetingMs);

class HPop3Client : public Pop3Client {
public:
    HPop3Client() { Init(); }
    ~HPop3Client() { Free(); }
    HPop3Client(const HPop3Client&) = delete;
    HPop3Client& operator=(const HPop3Client&) = delete;
};
