// PersonalRoot: the signed-in user's own object tree (the root object of his
// "Personal" store) and the children of it that several applications
// share: the switches "Config", the drafts "Draft" with its draft files and
// message draft, and the marks "Marks". Each lookup makes what is missing;
// a guest is refused (HServerException 10102) before any store is reached,
// so one user can never reach another's tree through these.
#pragma once

class HObject;
class HTarget;

namespace HPersonalLogic {

// The personal root; HServerException 10102 for a guest, the lookup's own
// failure when the store has no root.
HTarget* GetPersonalRoot();
HTarget* GetConfig();
HTarget* GetDraft();
HTarget* GetMarks();
// "Draft"/"Message", with its value vectors "UIDs" and "FileIDs" made sure of.
HTarget* GetMessageDraft();
// The list "Draft"/"Files" of draft files.
HObject* GetDraftFiles();

// The draft file to fill: the first without "FileName"; else the first
// whose "TimeStamp" is missing or more than 86400 seconds before the
// request time, its "FileName", "Size", "TimeStamp" and "ExifOrientation"
// cleared; else a new entry at the tail. A slot keeps its id, and so its
// stored-file path, when reused: a draft file that a saved draft still
// lists among its "FileIDs" is therefore never taken, however old, so that
// the saved draft keeps its bytes.
HObject* GetDraftFileSlot();

} // namespace HPersonalLogic
