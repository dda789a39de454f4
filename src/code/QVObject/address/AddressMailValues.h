// AddressMailValues: a card's mail addresses in the text form the mail page
// takes as recipients, and the recipient vectors of the address book's mail
// draft. The texts end up in mail headers, so a name or an address can
// never start another header or another recipient.
#pragma once

#include "TXTools/strings/HBasicString.h"

class HObject;
class HValue;
class HVector;

// "Name" as a quoted string (RFC 5322: '\' and '"' escaped, control
// characters removed), then each comma-separated piece of "Mail", trimmed,
// with control characters removed, as " <address>" (a piece already in
// angle brackets as written), pieces joined by ','. A piece that is not
// one bare address (a blank, a quote, '(', ')', ',', ':', ';', '<', '>',
// '[', '\' or ']' other than the enclosing brackets) is left out; a card
// without usable mail gives the quoted name alone.
void FormatAddressMailText(const char* name, const char* mail, HBasicString<>& out);
// The same for a person card or a user (anything with "Name" and "Mail").
void FormatAddressMailValue(HObject* card, HValue& value);

// Adds each comma-separated piece of the text, trimmed and without CR and
// LF, that is not empty and not held by the vector yet (byte for byte) to
// its end.
void AddAddressesToVector(HVector* vector, const char* text);
