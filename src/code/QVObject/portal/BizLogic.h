// Notes on this folder (QVObject/portal):
//
// What this folder holds: the portal services: the built-in weather tables
// (`WeatherTables`: regions, prefectures, areas, weather codes, old area
// codes; an unknown code is HServerException 501), the business-information
// client (`BizLogic`: the unsigned access token, fetches over TLS 1.2 or
// later after the request's stores are given up unwritten, the fetch lock
// committed when taken, the transit link), the services' XML documents
// (`PortalXml`: a document type declaration is refused), the design list
// (`DesignList`), the calendar structure of the `Biz` store
// (`PortalCalendar`) with the weather forecasts (`WeatherForecasts`) and the
// calendar days (`RokuyoDays`), the user's portal settings and the news
// categories (`PortalSubscriptions`); the program binds its services
// (`PortalHooks`).
//
// The business-information client: fetching the network-service API's
// documents, when they are due, the fetch lock between requests, the
// transit link and the two administration switches of the portal contents.
// The stored times live on the root object of the "Biz" store.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/strings/HBasicString.h"

class HObject;

namespace HBizLogic {

constexpr int kFetchFailed = 18001;
constexpr int32_t kDistributeInterval = 3600;
constexpr int32_t kFutureTolerance = 86400;
constexpr int32_t kLockLifetime = 300;

// The "Biz" store's root; HServerException 501 without the store.
HObject* GetBizRoot();
// Fetches the service's base address + path after closing the request's
// session and stores (see HBizServices::closeStoresForFetch); the token is
// made first, while the logged-in user is still known. HQVException 18001
// for any failure of the exchange.
void FetchBizDocument(const char* path, HBasicString<>& body);
// One GET with the no-cache lines, the token and "Accept-Encoding: gzip",
// TLS 1.2 or later with the host name sent. Only a complete answer with
// status 200 is a body; another status is also recorded as the page's HTTP
// error. HQVException 18001 otherwise.
void BizHttpGet(HBasicString<>& body, const char* url, const char* token);
// The transit page with a fresh token, the token URL-encoded as a query
// value must be.
std::string GetTransitURL();
// True when the stored weather time is missing, over an hour old or more
// than a day ahead of the request time.
bool IsDistributeTime();
// True when this request took the fetch lock: no other request took it in
// the last 300 seconds. The test and the new "LTime" are one step in the
// store's write lock and are committed at once, so the lock holds while
// this request fetches, whatever the fetch discards. False without the
// "Biz" store.
bool TakeFetchLock();
// "HideBiz" and "BizSuspend" of "Config": empty when visible or active,
// else the shared true value.
void SetHideBiz(bool visible);
void SetBizSuspend(bool active);
// The level "None", "Link" or anything else (ASCII case ignored) as the two
// switches; a system setting, so only for the administrator (10102,
// 10104) with a form post (HQVException 14011).
void SetGeneral(const char* level);

} // namespace HBizLogic
