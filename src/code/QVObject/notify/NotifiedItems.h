// The personal start page's notified items: the projects and reports with
// comments the signed-in user was told of, merged from his notification
// list and his own pending marks, and the what's-new lists of mail and
// messages sized for the page. Only what the user may read is answered;
// a guest is refused (HServerException 10102).
#pragma once

#include <cstdint>

class HPersonalNotifiedMail;
class HPersonalPrivateMessages;
class HPersonalPublicMessages;
class HUniqueDWordArray;
class HUniqueDWordMap;

namespace HPersonalLogic {

// Project ids, largest first: the projects of his "Notify" marks (unless
// ignoreOwn) and those whose notified comment still exists. One shared
// set, rebuilt by every call.
HUniqueDWordArray* GetNotifiedProjects(bool ignoreOwn);
// Report id to the time stamp of its notification, in page order: the
// reports of visible notified comments, newest first, merged by time with
// his pending "Notified" reports not read since (unless ignoreOwn). One
// shared map, rebuilt by every call; 501 when the user is no system user.
HUniqueDWordMap* GetNotifiedReports(bool ignoreOwn);

HPersonalNotifiedMail* GetNotifiedMail();
// variant 0 or 1 picks one of the two lists.
HPersonalPrivateMessages* GetPrivateMessages(int variant);
HPersonalPublicMessages* GetPublicMessages(int variant);
// The row counts the lists take when they are gathered.
void SetNotifiedMailRows(int32_t rows);
void SetPrivateMessagesRows(int32_t rows);
void SetPublicMessagesRows(int32_t rows);

} // namespace HPersonalLogic
