// The built-in script objects of the pages (see HBuiltInObjects.h).
#include "QV/system/root/HBuiltInObjects.h"

#include "TXTools/strings/ZeroTerminatedText.h"

HObject* HBuiltInObjects::Find(const char* name)
{
    if (StrICmp(name, "Sanitize") == 0)
        return &m_sanitize;
    return nullptr;
}

HRegexObject& HBuiltInObjects::CreateRegex()
{
    m_regexes.push_back(std::make_unique<HRegexObject>());
    return *m_regexes.back();
}
