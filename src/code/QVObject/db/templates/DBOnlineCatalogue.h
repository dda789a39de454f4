// The online template catalogue: a service outside the system, whose base
// URL is the resource text "OnlineDBBaseURL", publishes its templates as CSV
// files in "metadata.zip" with the digest "metadata.zip.md5", a list page
// and a terms-of-use page. The data folder's "onlinedb" keeps a local copy,
// refreshed at most hourly under the lock file "lock" when the published
// digest changed; the user's session keeps the parsed catalogue
// ("OnlineDB": templates by position, categories). Everything that comes
// from the service is outside input: pages are shown only through the HTML
// sanitizer, file names taken from URLs must be plain file names, and
// archives are checked before extraction (DBTemplateArchive.h). The digest
// guards only against damage on the way, not against the service itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HDBDraftKey;
class HHttpResponse;

struct HDBOnlineCatalogueHooks {
    // The root object of the user's session store; null without a session.
    HObject* (*sessionRoot)() = nullptr;
    // The resource text "OnlineDBBaseURL" of "CustomApp".
    HBasicString<> (*baseURL)() = nullptr;
    // debug.ini [OnlineDB] "NoCache" is "1".
    bool (*noCache)() = nullptr;
    // An HTTP GET through the installation's HTTP service, asking caches on
    // the way not to answer; the response is the service's own.
    HHttpResponse& (*httpGetNoCache)(const char* url) = nullptr;
    // Records a failed response for the error page.
    void (*recordHttpError)(const HHttpResponse& response) = nullptr;
    // Before a refresh: the application store is made writable for the
    // request, so that the refreshed digest and time can be stored.
    void (*openApplicationStoreWritable)() = nullptr;
};

HDBOnlineCatalogueHooks& GetDBOnlineCatalogueHooks();

// The six files of the local catalogue, in their fixed order.
inline constexpr const char* kCatalogueFiles[] = {"category.csv", "category_db_map.csv", "dblist.csv",
                                                  "metadata.zip", "list.html",           "terms_of_use.html"};

// "<data folder>/onlinedb/<name>"; the folder is made when missing
// (HServerException 101 when it cannot be).
void GetCatalogueFilePath(HBasicString<>& out, const char* name);
// "<base>/<path>", with "?dummy=<request time>" when noCache is set.
void MakeCatalogueURL(HBasicString<>& out, const char* path, bool noCache);
// An HTTP GET (no caching on the way); a complete answer of status 200 gives
// the body, anything else records the response and throws HQVException
// 13961 (also without an HTTP service).
void FetchText(const char* url, std::string& body);
// The body of the GET stored in the key's work folder under the URL's last
// path segment (cut before its last '?'); HServerException 101 when the key
// has no work folder, the name is no plain file name or the file cannot be
// written.
void FetchToWorkFolder(const char* url, const HDBDraftKey& key, HBasicString<>& path);
// The whole local file; false when it cannot be read.
bool ReadCatalogueFile(const char* name, std::string& text);
// The local list or terms page ("list.html", "terms_of_use.html") as the
// sanitizer rewrites it; false when it cannot be read or is no HTML.
bool ReadCataloguePage(const char* name, std::string& html);

// The lock file: taken when it is new, or when the time it holds lies in
// the future or 300 seconds or more in the past.
bool TryLockCatalogue();
void UnlockCatalogue();

bool NeedRefresh();
// The lock taken: refresh, then release (also on failure); the lock held
// elsewhere with local files missing: HQVException 13964. Then the session's
// catalogue is parsed again.
void InitCatalogue();
// Parses the local files into the session once per session.
void LoadCatalogueIfNeeded();
// HQVException 13966 when a CSV file is missing, 13963 when one is invalid
// or there is no session.
void LoadCatalogue();

// The session's "OnlineDB", made when missing; null without a session.
HObject* GetSessionCatalogue();
// The entry of "DBs" that position index of "ToDBID" names; HQVException
// 13960 when none.
HObject* FindCatalogueEntry(int32_t index);

// The detail page of the template at that position, sanitised; false
// without a session; HQVException 13960 for no such template.
bool FetchDetailPage(int32_t index, std::string& html);
// The "No" of every template whose sheet name or abstract holds each of the
// text's words (blanks and ideographic spaces between them), in catalogue
// order; an empty text finds nothing.
void SearchCatalogue(const char* text, std::vector<int32_t>& numbers);
