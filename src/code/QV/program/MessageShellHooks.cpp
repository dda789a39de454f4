// The message code's hooks into the request (see MessageShellHooks.h).
#include "QV/program/MessageShellHooks.h"

#include "QV/server/HServer.h"
#include "QVObject/message/MessageHooks.h"
#include "objects/shell/HServerServices.h"

void InstallMessageShellHooks()
{
    GetMessageHooks().isPostRequest = [] {
        auto* server = dynamic_cast<HServer*>(GetServer());
        return server && server->GetRequestMethod() == HServer::kPost;
    };
}
