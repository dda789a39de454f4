// FormPost: the guard of every operation that changes credentials, access
// rights, users, groups or system settings, or deletes what is not the
// acting user's own. A page from another site can make the browser send a
// GET or a POST but cannot read the session's form key, so such a request
// is refused here, whatever the page that called the operation does.
#pragma once

// HQVException 14011 unless the request is a POST carrying the session's
// form key (a run without a web request passes).
void RequireFormPost();
// The administrator's check from the session alone (10102 for a guest,
// 10104 for anybody else: RequireAdministratorSession), then the same.
void RequireAdministratorPost();
