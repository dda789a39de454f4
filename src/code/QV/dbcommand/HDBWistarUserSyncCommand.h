// HDBWistarUserSyncCommand: the command object "WistarUserSync", through
// which the page "DBWistarUserSync" lets another product of the maker make
// this system's users and groups equal to its own, matched by foreign keys
// (a group's "GGFK", a user's "Account"); users and groups the documents do
// not name are deleted. The request must carry the signed "auth" of the
// sync account, and it changes users and groups, so it is the
// administrator's only and needs a POST with the session's form key.
#pragma once

#include <string>
#include <vector>

#include "QV/command/HCommandBase.h"

struct HDBUserSyncData;

class HDBWistarUserSyncCommand : public HCommandBase {
public:
    HDBWistarUserSyncCommand();
    ~HDBWistarUserSyncCommand() override = default;
    // "ErrorMsg": the message of the last sync request's error page.
    const HValue* GetProperty(const char* name) override;
    const HValue* Call(const char* method, HArgs& args) override;

    // Null, or the text of the matched accounts still waiting for the
    // administrator's confirmation (each followed by a line break); each
    // request parameter "takeover" confirms one account.
    const HValue* UserSync(HArgs& args);
    void SetErrorMsg(const char* text);

private:
    HValue m_errorMsg;
};

// The sync itself, after the checks: groups first (by "GGFK", new ones
// added, the rest deleted), then users (by "Account", passwords kept, new
// users given a random one). Users the sync made are marked with their
// foreign key ("GGFK"); only those are deleted when the documents leave
// them out, and never the acting user nor one the administration's access
// list names. A user the sync did not make whose "Account" matches an
// entry is taken over only when that account is among takeovers (the
// administrator's confirmation); otherwise nothing of him changes and his
// account is among the answer, in document order.
std::vector<std::string> ApplyUserSync(const HDBUserSyncData& data, const std::vector<std::string>& takeovers);
// A new user's password: 10 characters of [0-9a-zA-Z] from the kernel's
// random source.
std::string MakeUserSyncPassword();
