// Links in notice mails (see MailLinks.h).
#include "QVObject/mail/MailLinks.h"

#include <algorithm>

#include "QVObject/common/PropertyText.h"
#include "QVObject/mailclient/SystemMail.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/ObjectLookup.h"

namespace {

SmartAccessURLMaker g_smartAccessURL = nullptr;

std::string SettingsBase(bool useRemote)
{
    HObject* settings = GetMailConfig();
    const std::string url = settings ? PropertyText(settings, useRemote ? "RemoteURL" : "URL") : std::string();
    return !url.empty() || useRemote ? url : GetGeneralServer()->GetConfiguredBaseURL();
}

std::string ProgramBase(bool useRemote)
{
    std::string base = SettingsBase(useRemote);
    if (base.empty())
        return base;
    const size_t slash = base.rfind('/');
    if (slash != std::string::npos && slash + 1 < base.size())
        base.resize(slash + 1);
    return base + GetGeneralServer()->GetScriptFileName();
}

std::string QueryPart(const std::string& query)
{
    const size_t question = query.rfind('?');
    return question != std::string::npos && question + 1 < query.size() ? query.substr(question) : query;
}

}  // namespace

void SetSmartAccessURLMaker(SmartAccessURLMaker maker)
{
    g_smartAccessURL = maker;
}

std::string MakeMailLinkURL(const std::string& query, bool useRemote, uint32_t userID)
{
    std::string base;
    if (userID != 0) {
        if (!g_smartAccessURL || !g_smartAccessURL(userID, base))
            base.clear();
    } else {
        base = ProgramBase(useRemote);
    }
    if (base.empty())
        return base;
    std::string tail = QueryPart(query);
    if (userID != 0)
        std::replace(tail.begin(), tail.end(), '?', '&');
    return base + tail;
}
