// The message code's hooks into the request (see MessageShellHooks.h).
#include "QV/MessageShellHooks.h"

#include "QV/HServer.h"
#include "QVObject/MessageHooks.h"
#include "objects/HServerServices.h"

void InstallMessageShellHooks()
{
    GetMessageHooks().isPostRequest = [] {
        auto* server = dynamic_cast<HServer*>(GetServer());
        return server && server->GetRequestMethod() == HServer::kPost;
    };
}
