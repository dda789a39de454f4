// HPApiReplayGuard: a request that carries its credentials is accepted once.
// Its key (a digest of the user name, the time stamp's Created and the
// nonce, and the whole body) is recorded as an empty file named by the key
// in a folder of its own, made exclusively, so two processes that get the
// same request at once cannot both pass. A record lives until the request's
// Expires; older records are cleared on the way.
#pragma once

#include <ctime>

#include "TXTools/strings/HBasicString.h"

class HPApiReplayGuard {
public:
    // folder: where the records are kept (made when missing).
    explicit HPApiReplayGuard(const char* folder) : m_folder(folder ? folder : "") {}

    // True the first time the key is seen before expires; false for a
    // replay, and false when no record can be made (refused, not let
    // through).
    bool Accept(const HBasicString<>& key, time_t expires, time_t now);
    // The record key of a request.
    static HBasicString<> MakeKey(const char* user, const char* created, const char* nonce, const char* body,
                                  int bodyLength);

private:
    void ClearExpired(time_t now);

    HBasicString<> m_folder;
};
