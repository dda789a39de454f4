// The message code's question about the request, answered by a real server
// object.
#include "QV/MessageShellHooks.h"

#include <gtest/gtest.h>

#include "QV/HGeneralServerLayer.h"
#include "QV/HServer.h"
#include "QVObject/MessageHooks.h"

namespace {

TEST(MessageShellHooks, OnlyAPostRequestIsOne)
{
    InstallMessageShellHooks();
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
    GetMessageHooks() = MessageHooks();
}

}  // namespace
