// The Message service's actions that need no message store: the personal
// folders' versions, the echo of thread ids and follow ranges that the
// page reads the threads and follows by, and the profile. Everything acts
// on the login user's own personal folders.
#pragma once

class HPApiCommand;
class HValue;

const HValue* MessageGetFolderVersions(HPApiCommand& command);
const HValue* MessageGetThreadsById(HPApiCommand& command);
const HValue* MessageGetFollows(HPApiCommand& command);
const HValue* MessageGetProfiles(HPApiCommand& command);
const HValue* MessageSetProfiles(HPApiCommand& command);
