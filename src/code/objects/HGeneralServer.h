// HGeneralServer: the general layer of the program shell's server object as
// the object model sees it. The shell's server class derives from it; code
// below the shell reaches it through GetGeneralServer (ObjectLookup.h).
// Operations are added here as the layers below the shell come to need them.
#pragma once

#include "objects/HServerServices.h"

#include <cstdint>

#include "TXTools/HBasicString.h"

class HGeneralServer : public virtual HServerServices {
public:
    // qv.ini [UpperLimit] "MessageCount": messages the distributed message
    // store may hold in all.
    static constexpr int32_t kDefaultMessageCount = 1500000;
    virtual int32_t GetMessageCountLimit() { return kDefaultMessageCount; }
    // qv.ini [UpperLimit] "BulletinCount": threads the bulletin store may
    // hold.
    static constexpr int32_t kDefaultBulletinCount = 500000;
    virtual int32_t GetBulletinCountLimit() { return kDefaultBulletinCount; }
    // The file a mail client logs its conversation with a mail server to,
    // for that user (0: the logged-in one); false when no log is kept.
    virtual bool GetMailLogPath(HBasicString<>&, uint32_t) { return false; }
    // qv.ini [Server] "MailSecretKey": the 64 hexadecimal digits of the key
    // that seals the mail passwords and tokens at rest; empty without one.
    virtual const char* GetMailSecretKey() { return ""; }
    // qv.ini [Server] "Cloud": true when the server runs as a cloud service.
    virtual bool IsCloudMode() { return false; }
};
