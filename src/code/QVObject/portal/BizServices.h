// What the portal needs of the program shell, bound at program start: the
// system's HTTP service and its error record, the addresses of the two
// outside services, and the two store operations around a fetch. Unbound,
// every fetch fails with HQVException 18001 and the lock is never taken.
#pragma once

#include <functional>
#include <string>

class HHttpResponse;
class HHttpService;
class HObject;

struct HBizServices {
    // The system's HTTP service; null when there is none.
    std::function<HHttpService*()> httpService;
    // The system's GET that no cache may answer (HTTP/1.0 with the three
    // no-cache lines); HServerException 101 when no request can be made.
    std::function<HHttpResponse&(const char* url)> getNoCache;
    // The failed response becomes the page's HTTP error.
    std::function<void(const HHttpResponse&)> recordHttpError;
    // The network-service API's base address and the design service's,
    // each ending in "/" (the design one empty when not configured).
    std::function<std::string()> serviceBaseURL;
    std::function<std::string()> designBaseURL;
    // The data folder, for the local design list.
    std::function<std::string()> dataFolder;
    // The session and every open store closed without writing what the
    // request has not committed; the main store stays closed for the rest
    // of the request and nobody counts as logged in any more.
    std::function<void()> closeStoresForFetch;
    // The "Biz" store, closed without writing, then opened for writing on
    // a connection of its own; work gets its root and answers whether to
    // keep what it did, which is then committed at once. Afterwards the
    // store opens for writing whatever the request. False when the store
    // does not exist or cannot be opened or committed.
    std::function<bool(const std::function<bool(HObject* root)>& work)> writeBizStoreNow;
};

HBizServices& GetBizServices();
