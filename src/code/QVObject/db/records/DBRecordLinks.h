// DBRecordLinks: the absolute links to a database's view and to one of its
// records that notice mails carry ("page=DBView&did=..." or the short
// "p=dbVW&did=..."). The base of the link is the mail application's
// (its link maker is bound at start-up); unbound, there is no link.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/strings/HBasicString.h"

// The absolute link to query (the program path, then "?..."), continued
// for the user's smartphone access when userID is not 0; with external
// based on the address users reach from outside (empty when none is set);
// empty without a base.
using HDBMailLinkMaker = std::string (*)(const std::string& query, bool external, uint32_t userID);
void SetDBMailLinkMaker(HDBMailLinkMaker maker);

HBasicString<>& MakeViewURL(uint32_t did, HBasicString<>& out, bool shortForm, uint32_t userID);
HBasicString<>& MakeRecordURL(uint32_t did, uint32_t recordNumber, HBasicString<>& out, bool shortForm,
                              uint32_t userID);
// The long forms based on the external address.
HBasicString<>& MakeExternalViewURL(uint32_t did, HBasicString<>& out);
HBasicString<>& MakeExternalRecordURL(uint32_t did, uint32_t recordNumber, HBasicString<>& out);
