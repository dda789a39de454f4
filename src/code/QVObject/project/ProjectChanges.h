// Changes to a whole project: its leader, its finish, its message, and its
// deletion with everything below it. Each checks the right first, so a
// refusal (HServerException 10102 for a guest, 10103 without the right)
// changes nothing.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"

class HProperties;

namespace HProjectLogic {

// The leader's or creator's right: the user becomes leader and member.
// HQVException 16221 for leader 0, 501 for no such entry or user.
void ModifyManager(uint32_t pid, uint32_t leaderID);
// The leader's or creator's right: the project is finished on that date
// (today) and leaves every user's list of projects with marks.
void FinishProject(uint32_t pid, const HDate& date);
// Today, and only from a posted form (RequireFormPost, after the right).
void Finish(uint32_t pid);
// The right to change the project.
void SetMessage(uint32_t pid, const char* text);
// The leader's or creator's right (the administrator's for an entry
// without its project): the entry goes from the list and the project with
// its documents, tasks, themes, marks and logo file from the store.
void DeleteProject(uint32_t pid);
// Every project of the list, once the right holds for each.
void DeleteAllProjects();

} // namespace HProjectLogic
