// Absolute links that notice mails carry. The base is the system mail
// settings' access URL ("URL", or "RemoteURL" for links used from outside),
// else the configured base URL, never the request's Host header: a mail
// leaves the request, and its links must point at this installation. A
// link for a user's smartphone continues that user's access link.
#pragma once

#include <cstdint>
#include <string>

// The smartphone access link of a user ("<base>?sa=<token>"), false when the
// user has none; bound by the administration at start-up. Unbound, no user
// has one.
using SmartAccessURLMaker = bool (*)(uint32_t userID, std::string& url);
void SetSmartAccessURLMaker(SmartAccessURLMaker maker);

// The link to query: without userID the base cut after its last "/" when
// something follows it, then the script file name; with userID the user's
// access link, every "?" of the query turned into "&". A query holding "?"
// with something behind its last one is kept from there. Empty without a
// base.
std::string MakeMailLinkURL(const std::string& query, bool useRemote, uint32_t userID);
