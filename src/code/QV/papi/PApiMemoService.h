// The Memo service: the login user's personal folders and the memos in
// them, made, changed, looked up and removed by a client. Everything acts on
// the caller's own personal tree, so no other user's data is reachable.
#pragma once

#include <cstdint>

class HPApiCommand;
class HValue;

const HValue* MemoAddFolders(HPApiCommand& command);
const HValue* MemoModifyFolders(HPApiCommand& command);
const HValue* MemoRemoveFolders(HPApiCommand& command);
// The local date and time one month before the time stamp; a day the
// earlier month lacks becomes its last day. The bound of the "Memos" below.
int64_t OneMonthBefore(int32_t timeStamp);
// Each folder struct but the root's lists in "Memos" the memos changed
// within the month before the request.
const HValue* MemoGetFoldersById(HPApiCommand& command);
// The personal folders' versions, as the Message service answers them.
const HValue* MemoGetFolderVersions(HPApiCommand& command);
// The memos changed since "start" (and up to "end" when given) in the
// "folder_id" folders, or in all of them, against the client's "memo_item"s.
const HValue* MemoGetMemoVersions(HPApiCommand& command);
// Subject, the two bodies and the files sent as base64 with the item; a
// change also moves the memo's own files named by "remove_file_id" to the
// cabinet's trash. Every item is read before the first memo is written.
const HValue* MemoAddMemos(HPApiCommand& command);
const HValue* MemoModifyMemos(HPApiCommand& command);
const HValue* MemoRemoveMemos(HPApiCommand& command);
const HValue* MemoGetMemosById(HPApiCommand& command);
// A file of one of the login user's memos as base64; any other id is
// answered as a file that does not exist (14913).
const HValue* MemoFileDownload(HPApiCommand& command);
