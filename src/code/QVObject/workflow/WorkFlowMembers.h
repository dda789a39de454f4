// Changing the route of a sent request: adding a handler to a step and
// replacing one, when the workflow root allows route changes. Each change
// leaves a change entry on the member and in the request's "ChangedMembers",
// and the request is handed out again.
#pragma once

#include <cstdint>

class HObject;
class HValue;

// The user of that id in the system's "Users", or null.
HObject* FindRegisteredUser(uint32_t userID);
// The logged-in user's "Name" as stored in the system's "Users"; null when
// he is not there.
const char* LoginUserName();

// Adds the user as a handler of the step (replacing its omitted handlers,
// also on a step the route skipped for them).
// 16321 without "AllowChangeRoute"; 501 for a request the user may not read;
// 16308 unless he is its applicant or manages it (IsRequestManager); 14011
// without the session's form post; 16319 unless it is in progress; 501 for
// an unknown step or user; 16328 for a step already evaluated ("Result"
// set); 16303 for a user already handling the step.
void AddWorkMember(uint32_t requestID, uint32_t stepID, uint32_t userID, const HValue& comment);
// Replaces the open handler of the member by the new user (nothing when he is
// the same). The checks of AddWorkMember; 501 for an unknown member; 16328
// for an omitted handler or one who has acted; 16303 for a user already
// handling the step.
void ChangeWorkMember(uint32_t requestID, uint32_t stepID, uint32_t memberID, uint32_t newUserID,
                      const HValue& comment);
