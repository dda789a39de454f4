// MyFolderRepair: the check and rebuild of the personal folders' time-ordered
// indexes, run with every per-user upgrade. A B-tree whose separators no
// longer match their children, or that lists elements which do not load or
// whose back relation leads elsewhere, is rebuilt from the elements that are
// still sound; a sound one is not touched at all.
#pragma once

// Checks the signed-in user's Personal/"Cabinet" element map, the
// "Elements", "WhatsNew" (and the Trash's "Deletes") relations of the special
// folders and of every named folder, and "UnconfirmedMessages". Nothing
// without a personal store or a "Cabinet". True when something was rebuilt
// (logged on channel 200). HToolsException 1 when a kept element cannot be
// listed again.
bool RepairRelation();
