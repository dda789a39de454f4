// The Memo service: the login user's personal folders and the memos in
// them, made, changed, looked up and removed by a client. Everything acts on
// the caller's own personal tree, so no other user's data is reachable.
#pragma once

class HPApiCommand;
class HValue;

const HValue* MemoAddFolders(HPApiCommand& command);
const HValue* MemoModifyFolders(HPApiCommand& command);
const HValue* MemoRemoveFolders(HPApiCommand& command);
const HValue* MemoGetFoldersById(HPApiCommand& command);
// Subject and the two bodies; attached files are refused as not acceptable
// ("file", 19106) until uploads through the API are read.
const HValue* MemoAddMemos(HPApiCommand& command);
const HValue* MemoModifyMemos(HPApiCommand& command);
const HValue* MemoRemoveMemos(HPApiCommand& command);
const HValue* MemoGetMemosById(HPApiCommand& command);
