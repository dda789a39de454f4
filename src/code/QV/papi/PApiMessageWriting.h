// The Message service's actions that write: messages sent, changed,
// confirmed and removed from the login user's folders, follows added and
// deleted, drafts saved in the Unsent folder, and the download of a
// message's file. Who may do what is the message logic's rule (its
// participants, its editors, a follow's writer), checked there before
// anything changes; a thread the user has no element of is not found.
#pragma once

class HPApiCommand;
class HValue;

const HValue* MessageCreateThreads(HPApiCommand& command);
const HValue* MessageModifyThreads(HPApiCommand& command);
const HValue* MessageSaveDraftThreads(HPApiCommand& command);
const HValue* MessageConfirmThreads(HPApiCommand& command);
const HValue* MessageRemoveThreads(HPApiCommand& command);
const HValue* MessageAddFollows(HPApiCommand& command);
const HValue* MessageRemoveFollows(HPApiCommand& command);
// A cabinet file the login user may read: HServerException 10103 for one
// removed, denied or whose bytes cannot be opened.
const HValue* MessageFileDownload(HPApiCommand& command);
