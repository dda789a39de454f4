// HServerSettings: the values that qv.ini and debug.ini give the server, with
// their built-in defaults. Sizes are bytes where the name says Bytes and
// megabytes where it says MB; the server reads them, other parts read them
// through the server.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "objects/shell/HGeneralServer.h"

struct HServerSettings {
    // qv.ini [Server]
    // Read for older files only: the Host header never names the base URL.
    bool useHttpHost = false;
    HBasicString<> externalFilePath;
    HBasicString<> defaultCookiePath;
    int32_t sessionExpires = 0;
    // Signs the login cookie; every server that accepts the same cookies
    // shares it. Never written out. There is no built-in key (one in the
    // source would let anybody forge cookies): a new installation gets a
    // random one, and without one no login cookie is written or accepted.
    HBasicString<> loginCookieKey;
    // Mixed into the session's form key and redirect key. A new
    // installation gets fresh random ones; without them the keys are still
    // unpredictable, as the form key comes from the kernel's random source.
    HBasicString<> formKeySalt;
    HBasicString<> redirectKeySalt;
    int64_t postMaxBytes = 0;
    int64_t uploadMaxFileBytes = 0;
    HBasicString<> reproxyURL;
    HBasicString<> designThemeBaseURL;
    HBasicString<> sharedFileDir;
    HBasicString<> userDir;
    int32_t exportMaxDbBackupMB = 0;
    int32_t exportMaxDbAttachMB = 0;
    int32_t exportMaxFileMB = 0;
    int32_t mailSendAndReceiveMaxMB = 0;
    bool usePush = true;
    // The collation and word-break locale of the process.
    HBasicString<> locale = "ja_JP";
    // The base URL of links built into pages and mails and of redirects;
    // without it they are relative to the server the browser asked.
    HBasicString<> baseURL;
    // Seals the mail passwords and tokens at rest; never written out. There
    // is no built-in key: a new installation gets a random one, and without
    // one no mail secret is saved.
    HBasicString<> mailSecretKey;
    // Signs the access and hand-over tokens of the companion products' API
    // pages; shared only with the products this installation trusts. Never
    // written out. There is no built-in key: a new installation gets a
    // random one, and without one no such token is made or accepted.
    HBasicString<> txApiKey;
    // Shared with the sending products: vouches for their notification mails. Never written out; none trusts no digest.
    HBasicString<> notifyMailDigestKey;
    bool cloud = false;

    // qv.ini [UpperLimit]
    int32_t mailCount = HGeneralServer::kDefaultMailCount;
    int32_t serverMailCount = HGeneralServer::kDefaultServerMailCount;
    int32_t scheduleCount = 1500000;
    int32_t fileCount = 1500000;
    int32_t customappRecordCount = 1500000;
    int32_t messageCount = HGeneralServer::kDefaultMessageCount;
    int32_t bulletinCount = HGeneralServer::kDefaultBulletinCount;
    int32_t workFlowCount = HGeneralServer::kDefaultWorkFlowCount;
    int32_t reportCount = 500000;
    int32_t customappTaskDatabaseCount = 150;

    // qv.ini [PAPI]
    HBasicString<> papiLogFile;
    HBasicString<> papiLogAccount;

    // debug.ini [Server]
    int32_t throwException = 0;
    HBasicString<> throwPoint;
    bool mailConversationLog = false;
    HBasicString<> xFrameOptions = "SAMEORIGIN";
    HBasicString<> resourceBaseURL;
    HBasicString<> netServiceApiBaseURL;

    // debug.ini [OnlineDB], [Limit], [AutoReceive]
    bool noCache = false;
    int32_t makeIndexUnit = 1000;
    int32_t importUnit = 1000;
    bool autoReceiveDisabled = false;
    int32_t autoReceiveInterval = 0;
};
