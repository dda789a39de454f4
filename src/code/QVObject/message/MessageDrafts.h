// What the message form keeps of a message or bulletin thread still being
// written: the login user's one draft (Personal/"Message"/"SaveData",
// rewritten as a whole by every save) and the memo form, a personal-folder
// memo that carries the same fields so that the form can be filled from it
// again. Both belong to the login user alone; a request's receiver and file
// ids are only remembered here, they grant nothing.
#pragma once

#include <cstdint>

class HObject;
class HProperties;

// The login user's draft object, made when missing.
HObject* GetMessageDraft();
// Rewrites the draft from the form; 1. HServerException 10102 for a guest;
// the term's codes for a bad term of a bulletin, leaving the former draft.
int SaveMessageDraft(const HProperties& args);
// A memo in the folder "MemoFID" names (a folder id or a special folder's
// name), else in "Unsent"; its element id. HServerException 10102 for a
// guest; the term's codes before anything is made; the memo's own codes
// (an empty subject, the memo limit, a draft file over the file limit).
uint32_t SaveMessageMemo(const HProperties& args);
