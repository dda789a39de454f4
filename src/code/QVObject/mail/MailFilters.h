// The user's mail filters (an ordered list that files received mail into
// folders), the personal and the system spam filter, and the auto-forward
// rules: their stored form over the shared condition lists, their editing
// with its limits, and the decisions receiving asks of them. Every form is
// checked before anything is written, so a refused one changes nothing.
#pragma once

#include <cstdint>

class HContainerList;
class HFolder;
class HObject;
class HTarget;

// The lists of the personal mail object, made when missing; 10102 for a guest.
HContainerList* GetMailFilterList();
HContainerList* GetAutoForwardRuleList();
// Made when missing, its target then Trash when the trash is in use.
HTarget* GetPersonalSpamFilter();
// The root's "Config"/"SpamFilter", made when missing; any logged-in user
// reads it, since receiving runs as the receiving user.
HTarget* GetSystemSpamFilter();

// The filter form: "Name" (UTF-8, else HServerException 10204), "OR",
// "ConditionCount" and the conditions; more than max(1000, stored count)
// conditions give HQVException 14608; an unknown folder 501. folderID 0
// makes a new folder below the root named after the filter. AddMailFilter
// answers the new filter's id, SetMailFilter its target folder's id.
uint32_t AddMailFilter(HObject* args, uint32_t folderID);
bool ModifyMailFilter(uint32_t filterID, HObject* args, uint32_t folderID);
bool DeleteMailFilter(uint32_t filterID);
uint32_t SetMailFilter(HTarget* filter, HObject* args, uint32_t folderID);

// isSystem: the administrator only (10104), with a form post (14011); the
// folder is then ignored. Otherwise filter must be the login user's own
// personal spam filter (501). Blank texts are dropped and the rest
// renumbered; more than max(1000, stored count) conditions give 14607.
void SetSpamFilter(HTarget* filter, HObject* args, uint32_t folderID, bool isSystem);
// The two forms of the spam filters: the user's own, and the system's
// (administrator, form post).
void ModifyPersonalSpamFilter(HObject* args, uint32_t folderID);
void SetSystemSpamFilter(HObject* args);
// Adds "From" CO <sender's address> unless such a condition is there;
// HQVException 14607 at 1000 conditions, 501 for an unknown mail.
void AddSpamSenderFromMail(uint32_t elementID);

// The rule form as the filter form plus "uidCount"/"uid<i>" and
// "addressCount"/"address<i>"; more than 1000 conditions give 14713, a 21st
// rule 14712.
uint32_t AddAutoForwardRule(HObject* args);
bool ModifyAutoForwardRule(uint32_t ruleID, HObject* args);
bool DeleteAutoForwardRule(uint32_t ruleID);
void SetAutoForwardRule(HTarget* rule, HObject* args);
int32_t GetAutoForwardLimit();
int32_t GetSpamFilterConditionLimit();

// At least one condition, and not only the blank one.
bool IsMailFilterUsable(HObject* filter);
// Usable with at least one user id or address to forward to.
bool IsAutoForwardRuleUsable(HObject* rule);
// Null without a target, or for Trash while the trash is not used.
HFolder* GetMailFilterFolder(HObject* filter);
bool IsPersonalSpamFilterValid();

// The operator table of the conditions; an unknown operator never matches.
bool MatchMailCondition(const char* value, const char* text, const char* op);
// The condition list on a mail's four fields; an unknown type is invalid.
bool MailFilterMatches(const char* subject, const char* from, const char* to, const char* cc, HObject* filter);
// The first filter of the list whose folder is usable and that matches the
// mail; the Inbox when none does.
HFolder* SelectMailFolderByFilters(HObject* mail);
// Files a spam mail into the personal spam filter's folder and answers
// true; false (nothing done) for other mail and whenever the personal spam
// filter has no usable folder.
bool ApplySpamFilters(HTarget* mail, HObject* systemFilter);
