// The link-scheme check: a fixed list of schemes and the administrator's
// extra ones.
#include "QVObject/common/LinkURLCheck.h"

#include <cstring>
#include <string>

#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

namespace {

bool IsExtraScheme(const std::string& scheme)
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    HCollection* extras = config ? InterfaceOf<HCollection>(config->GetObject("ExtraWhiteList")) : nullptr;
    for (HIterator* it = extras ? extras->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* entry = it->GetNext();
        const char* name = entry ? entry->GetProperty("Name")->GetString() : nullptr;
        // An entry that is no scheme ("", "java script") must not let
        // ":..." or a broken scheme through.
        if (IsURLScheme(name) && !IsScriptLinkScheme(name) && StrICmp(name, scheme.c_str()) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool IsScriptLinkScheme(const char* scheme)
{
    if (scheme == nullptr)
        return false;
    for (const char* script : {"javascript", "vbscript", "data"}) {
        if (StrICmp(scheme, script) == 0)
            return true;
    }
    return false;
}

bool IsAllowedLinkURL(const char* url, bool allowExtra)
{
    if (url == nullptr)
        return false;
    // Browsers skip leading blanks and control characters before the
    // scheme, so the check does too.
    while (*url != '\0' && static_cast<unsigned char>(*url) <= 0x20)
        ++url;
    const char* colon = std::strchr(url, ':');
    if (colon == nullptr)
        return true;
    const std::string scheme(url, colon);
    // "file:" and "ftp:" stay out: a link on a page must not open the
    // viewer's own files or a server outside the web.
    static const char* const kAllowed[] = {"http", "https", "mailto"};
    for (const char* allowed : kAllowed) {
        if (StrICmp(scheme.c_str(), allowed) == 0)
            return true;
    }
    return allowExtra && IsURLScheme(scheme.c_str()) && IsExtraScheme(scheme);
}
