// The Message service's listings of the login user's personal folders: the
// threads of folders by id, the threads changed within a time range against
// a client's copy, and the search. Every lookup is in the user's own tree,
// so another user's folders and messages are never reached.
#pragma once

class HPApiCommand;
class HValue;

// Each folder struct of a folder of the user lists in "Threads" the threads
// changed within the month before the request.
const HValue* MessageGetFoldersById(HPApiCommand& command);
// New messages are filed and the "Message" notices processed first.
const HValue* MessageGetThreadVersions(HPApiCommand& command);
const HValue* MessageSearchThreads(HPApiCommand& command);
