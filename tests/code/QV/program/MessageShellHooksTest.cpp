// The message code's question about the request, answered by a real server
// object.
#include "QV/program/MessageShellHooks.h"

#include <gtest/gtest.h>

#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HServer.h"
#include "QVObject/message/MessageHooks.h"

namespace {

TEST(MessageShellHooks, OnlyAPostRequestIsOne)
{
    InstallMessageShellHooks();
    // The function pointer is copied once and then asked after each change of method, so every
    // answer has to come from the live server object.
    auto isPost = GetMessageHooks().isPostRequest;
    ASSERT_NE(isPost, nullptr);
    {
        HGeneralServerLayer server;
        for (int method : {HServer::kNoMethod, HServer::kGet, HServer::kHead}) {
            server.SetRequestMethod(method);
            EXPECT_FALSE(isPost()) << method;
        }
        server.SetRequestMethod(HServer::kPost);
        EXPECT_TRUE(isPost());
    }
    // Default-constructed hooks are put back so that tests running later in this process start
    // unbound.
    GetMessageHooks() = MessageHooks();
}

}  // namespace
