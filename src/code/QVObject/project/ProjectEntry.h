// Making a project and changing it as a whole: its entry in the project
// list with "Name" and the member users (the entry's "Users" mirrors each
// user's "Projects"), the project under the entry's id with its leader,
// period, privacy, memo and logo. Every value is checked before the first
// write, so a refused or failed call leaves the stores as they were.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"

class HObject;
class HProperties;
class HTarget;
class HUploadedFile;

namespace HProjectLogic {

// "Entry" (any logged-in user): args "Name", "UID" (the leader), every
// "Members" (ids naming no user are skipped; the leader joins only when
// listed), "Private", "Memo"; an optional logo upload. The new PID.
// HServerException 10102 for a guest, 10204 without name or leader id, 502
// when either project store is missing or read-only, 501 for no such
// leader, 10401 for an invalid or reversed period; HQVException 14002 for
// a logo that is not an image.
uint32_t EntryProject(const HProperties& args, const HDate& setDate, const HDate& endDate, HUploadedFile* upload);
// A project without name for the CSV import to fill: the entry at the end
// of the list and the project with its creator and modifier.
uint32_t CreateEmptyProject();
// "Modify" (leader's or creator's right, from a posted form): as
// EntryProject on the existing project; members missing from "Members"
// leave it with their marks; the themes and tasks are clamped into the new
// period; a non-empty "Remove" or an upload replaces the logo. 501 for a
// missing entry or project.
void ModifyProject(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate,
                   HUploadedFile* upload);
// The same change without memo and logo, the members given as parameters
// named by their decimal user ids with a non-empty value.
void ModifyProjectFromIds(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate);

// The entry of pid in the project list; HServerException 501 when missing.
HTarget* GetProjectEntry(uint32_t pid);
// The user joins the project of the entry unless the user's "Projects"
// already holds it (both relations made when missing).
void JoinProject(HTarget* entry, HTarget* user);

} // namespace HProjectLogic
