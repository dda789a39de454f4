// Small pieces both mail protocol clients share: owned copies of texts, the
// server reply kept for the caller's error message, the XOAUTH2 initial
// response and the bound on a reply line. Plain functions over heap texts (malloc/free), as the client
// records own them.
#pragma once

#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/net/MailSocket.h"

// The longest reply line (CR LF included) either client reads. RFC 5321 and
// RFC 2449 allow 512 bytes; a server sending more than this is not one.
constexpr uint32_t kMaxReplyLineBytes = 4096;

// A heap copy of text (null for null); freed with free.
char* CopyMailText(const char* text);
// Replaces owned with a copy of text; false when the copy cannot be made.
bool ReplaceMailText(char*& owned, const char* text);
// Keeps what the connection last received (the server's own words) as reply.
void KeepLastReply(char*& reply, const MailSocket* connection);
// base64 of "user=<user>^Aauth=Bearer <token>^A^A" (RFC 7628 style XOAUTH2).
bool BuildXOAuth2Response(ByteBuffer& out, const char* user, const char* token);
// Connects to host: at checkedAddress when the host check gave one (the
// name still serves TLS), else by a lookup of the name.
bool ConnectMailHost(MailSocket& connection, const char* proxyHost, uint16_t proxyPort, const char* host,
                     const char* checkedAddress, uint16_t port);
