// MyFolderConvert: the one-time move of a user's mail out of his personal
// folders. Older data kept mail folders as personal folders and mail
// elements in the personal folders' element map; now the mail application
// (Personal/"Mail") has its own folders, filters, spam filter and element
// map. During the move each personal folder and its new mail folder are
// linked both ways ("MyFolder" / "NewMailFolder"); the new folders' links
// go at the end.
#pragma once

#include <cstdint>
#include <functional>

class HObject;
class HTarget;

// The mail application's count of a memo that joins it as a note: its size
// goes into the user's note total as the application counts its own notes.
using CountMailNoteFn = std::function<void(HTarget* note)>;

// Converts the signed-in user's data. Does nothing unless Personal/
// "Cabinet" and Personal/"Mail" are both stored objects and "Mail" has no
// "Elements" yet. HServerException 101 for any broken link met on the way
// (a folder without its new folder, a relation that cannot be changed);
// the caller then keeps nothing of it. True when the data was converted.
// Each memo that becomes a note is handed to countNote (when given).
bool ConvertMailFolders(const CountMailNoteFn& countNote = nullptr);

// Adds a module entry at the tail of a start menu; answers its id.
using AddStartMenuModuleFn = std::function<uint32_t(const char* name, const char* module)>;
// Gives a start menu (a list of entries) the mail entry ("メール", module
// "MailIndex") directly after its first entry whose "Module" contains
// "MyFolderIndex" (ASCII case ignored), so that mail keeps its place next
// to the personal folders; nothing when there is no such entry.
void AddMailStartMenu(HObject* startMenus, const AddStartMenuModuleFn& addModule);
