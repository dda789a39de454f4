// The page existence test of templates (see HPages.h).
#include "QV/system/root/HPages.h"

#include "QV/server/HServer.h"

const HValue* HPages::GetProperty(const char* name)
{
    HBasicString<> path;
    auto& server = dynamic_cast<HServer&>(*GetServer());
    return &m_result.SetInt(server.FindPageFile(name, path, false) ? 1 : 0);
}
