// DBRecordLinks: the absolute links to a database's view and to one of its
// records that notice mails carry ("page=DBView&did=..." or the short
// "p=dbVW&did=..."). The base of the link is the mail application's
// (its link maker is bound at start-up); unbound, there is no link.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/strings/HBasicString.h"

// The absolute link to query (the program path, then "?..."), continued
// for the user's smartphone access when userID is not 0; empty without a
// base.
using HDBMailLinkMaker = std::string (*)(const std::string& query, uint32_t userID);
void SetDBMailLinkMaker(HDBMailLinkMaker maker);

HBasicString<>& MakeViewURL(uint32_t did, HBasicString<>& out, bool shortForm, uint32_t userID);
HBasicString<>& MakeRecordURL(uint32_t did, uint32_t recordNumber, HBasicString<>& out, bool shortForm,
                              uint32_t userID);
