// Reading a SOAP request envelope: the parse with the API's namespaces bound
// and the header fields authentication needs. Nothing here knows users or
// sessions, so the reading can be checked (and fuzzed) on its own.
#pragma once

#include <ctime>

#include "TXTools/strings/HBasicString.h"

class HXPathDocument;

// 0 when the body is one SOAP 1.2 Envelope with one Body and no document
// type (nor any entity with it), with the API's 15 prefixes bound; else
// the fault code: 19101, or 101 when a prefix cannot be bound.
int ParseSoapEnvelope(const char* body, int length, HXPathDocument& document);

// The WS-Addressing action, trimmed; false unless exactly one.
bool ReadSoapAction(HXPathDocument& document, HBasicString<>& out);
// The WS-Utility Expires as an instant (local time without a zone); false
// when missing or unreadable.
bool ReadSoapExpires(HXPathDocument& document, time_t& out);

struct HPApiCredentials {
    bool hasName = false;
    HBasicString<> name;      // trimmed
    HBasicString<> password;  // trimmed; empty when missing
    HBasicString<> created;   // the time stamp's Created, as sent
    HBasicString<> nonce;     // the UsernameToken's Nonce, as sent
};
// The UsernameToken's, or with fromBody the "login_name" and "password"
// parameters of the body (the login action).
HPApiCredentials ReadSoapCredentials(HXPathDocument& document, bool fromBody);

// White space (bytes 9 to 13 and 32) gone at both ends.
void TrimSoapText(HBasicString<>& text);
