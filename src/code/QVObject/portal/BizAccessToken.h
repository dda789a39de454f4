// The access token that every request to the network-service API carries:
// a compact JSON object of six members in name order, Base64-encoded. It
// bears no signature: the service judges it by its contents alone, so it
// proves nothing about its sender and must never grant anything here.
#pragma once

#include <cstdint>
#include <string>

struct HBizTokenFields {
    bool cloud = false;
    std::string uniqueId;  // the hosted domain in cloud mode, else the installation's id
    uint32_t userId = 0;   // 0 for a guest
    int64_t expiration = 0;
};

// The JSON text of the token (before Base64).
std::string MakeBizTokenJson(const HBizTokenFields& fields);
// The token of those fields.
std::string MakeBizTokenText(const HBizTokenFields& fields);

namespace HBizLogic {

// The fields of this moment: the program clock plus a day, the logged-in
// user, and the domain or installation id.
HBizTokenFields CurrentBizTokenFields();
std::string MakeBizAccessToken();
// The token the browser carries to the transit page: the same fields, but
// valid for five minutes only, since it travels in a URL, which browser
// histories and proxies keep.
std::string MakeBizTransitToken();

} // namespace HBizLogic
