// The pending-request mail: a plain-text mail through the system's mail
// account telling a user that a request waits for him, with its links, and
// the user's setting that asks for it. A mail is only recorded while the
// request runs and goes out once the request's stores have committed, so a
// handling that fails mails nobody; a mail that cannot be sent is logged and
// never undoes the handling.
#pragma once

#include <cstdint>
#include <string>

class HObject;

// Records the mail for the user when he exists and is not suspended, the
// system's "AvailableWorkFlowMail" is not 0, his "NotifyForward" is on and
// the system mail settings are ready; 1 when a subject and a body were
// built, else 0. Sending failures go to the error log ("WorkFlowMail").
int SendPendingMail(HObject* work, uint32_t userID);
// Subject "[未処理：<word>] <Subject>" and body for the user's current type
// 0 to 3 (承認, 決裁, 確認, 差戻); both empty for any other type. Line
// breaks and other control characters of the request's texts become
// blanks, so that nothing of them reaches the mail's header as a line.
void BuildPendingMailText(HObject* work, std::string& subject, std::string& body, uint32_t userID, bool mobile);
// The request's links: for a mobile recipient (mobileUserID) his access
// link alone; else the internal and external links under their headings
// when both exist, the one that exists alone, or nothing.
void BuildWorkLinkText(std::string& text, uint32_t requestID, uint32_t mobileUserID);
// The logged-in user's forward setting. HServerException 10102 for a guest;
// 10201 for an address longer than 100 bytes, a list of addresses (a
// comma) or one holding a line break or another control character.
void SetUserNotifyForward(int32_t flag, const char* type, const char* address);
