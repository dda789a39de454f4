// MailAccess: the checks every mail operation makes in its first lines, so
// the rule does not depend on the page that called it. The actor is always
// the session's user; a user id argument only names whose data is meant.
#pragma once

#include <cstdint>

class HObject;

// The acting user; HServerException 10102 for a guest.
HObject* RequireMailLogin();
// The id of the user whose mail data is meant: targetUserID, or the actor
// for 0. 10102 for a guest, 10103 when the target is another user and the
// actor is no administrator.
uint32_t RequireMailSelfOrAdmin(uint32_t targetUserID);
// The actor's id, for files kept in the actor's own draft area: the target
// must be the actor (or 0), since the entry naming a file is the actor's
// and a file written in another user's folder could take the place of one
// of theirs. 10102 for a guest, 10103 for anybody else, administrators too.
uint32_t RequireMailSelf(uint32_t targetUserID);
// The acting administrator's id, for the system's mail servers, spam
// filters and limits; 10102 for a guest, 10104 for anybody else.
uint32_t RequireMailAdmin();
// For changes of credentials, servers, spam filters, limits and deletions
// of another user's data: HQVException 14011 unless the request is a form
// post with the session's form key.
void RequireMailFormPost();
