// Ending the editing draft: sent as a new request, sent again after its
// route sent it back to the applicant, saved as a personal draft, or
// discarded; and the copy of a draft into a stored request or saved draft
// that sending and saving share. Every operation needs a login
// (HServerException 10102).
#pragma once

#include <cstdint>

class HObject;

// The draft as a new request of the logged-in user: in his "Sent" box, with
// the next serial number, in its form's "Works", handed to its first
// handlers; the saved draft it came from and the editing draft go. Checked
// before anything is made: 16332 (the request limit), 501 (no form), 16310
// (a deleted form), and the route (see RequireSendableRoute). The new
// request's id.
uint32_t WorkSend();
// The draft into the request it was made to send again ("WID"), keeping its
// id, serial number and result histories; every step result cleared, the
// request handed to its first handlers again and marked "ReSent". The
// checks of RequireResendable and of WorkSend, before any change.
void WorkReSend();
// The draft's items and header (not its route) into a saved draft: a new
// one, or the one it was opened from ("wDID", 501 when absent), emptied
// first. 16310 for a deleted form. The saved draft's id.
uint32_t WorkDraft();
// The logged-in user's saved draft of that id and its stored files go;
// nothing when there is none.
void DraftWorkRemove(uint32_t draftID);
// The editing draft's stored files and its "Work" go, and "wDID".
void ClearWorkDraft();
// The source draft's items (with their files) into the target, replacing
// its items; with withRoute its steps and members as new ones, with resend
// into the target's own steps and members, matched by the ids the draft
// keeps ("srcTID", "srcMID"; 501 for a step that is not there), the others
// removed. Then the header fields and "TimeStamp" and "Version".
void CopyDraftToWork(HObject* target, HObject* source, bool withRoute, bool resend);
