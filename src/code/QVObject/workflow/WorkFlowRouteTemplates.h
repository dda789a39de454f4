// The route template of a workflow form: its ordered steps with a name, a
// handling rule, default handlers and whether the defaults always apply,
// kept around the one decision step (Serial and Parallel steps before it,
// Confirm steps after it); and the step editing draft of the acting user's
// editing page. Template changes need the form's manager (or the
// administrator) and renew the form's marks; ids are of the form's
// "Titles", a missing one HServerException 501.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"

class HObject;
class HProperties;
class HTarget;

// A new step placed by kind ("Decision": before the trailing Confirm steps,
// a second one 16322; "Confirm": at the end; else an approval step before
// the trailing Confirm steps and before the decision step in front of
// them), named by the root's step names, with the default handlers that
// exist (only the first for a Serial step); its id. A rule outside 0-4 or
// an empty name is 10204; nothing is added when refused.
uint32_t AddTitle(uint32_t formID, const char* kind, int32_t nameIndex, int32_t parallelType,
                  const std::vector<int32_t>& userIDs, int32_t forceUseDefault);
// The step set again in its place; a rule other than Serial clears its
// "Decision".
void ModifyTitle(uint32_t formID, uint32_t titleID, int32_t nameIndex, int32_t parallelType,
                 const std::vector<int32_t>& userIDs, int32_t forceUseDefault);
// The step goes; its id.
uint32_t DeleteTitle(uint32_t formID, uint32_t titleID);
// One place up or down within the placement rule; whether it moved.
bool MoveTitle(bool up, uint32_t formID, uint32_t titleID);
// The steps before the decision step, the decision step, and those after it
// moved to the end in that order, the lists corrected by the steps' rules.
bool ReorderTitles(std::vector<uint32_t> beforeIDs, uint32_t decisionID, std::vector<uint32_t> afterIDs,
                   uint32_t formID);
// A step of the list has "Decision".
bool HasDecision(HObject* titles);
// The first decision step of the form's route has that id.
bool IsDecisionTitle(uint32_t formID, uint32_t titleID);
// The rule, handlers and force flag the step page submitted; false when
// "Type" names no rule a template takes.
bool ParseDefaultUsers(const HProperties& args, int32_t& parallelType, std::vector<int32_t>& userIDs,
                       int32_t& forceUseDefault);
// The names of the step's default handlers joined by "、" ("省略" for an
// omitted one; shortened after three names).
std::string GetTitleDefUsers(uint32_t formID, uint32_t titleID, bool shorten, bool parenthesise);

// The step editing draft below the draft root (created).
HTarget* GetTitleDraftOf(HObject* draftRoot);
HTarget* GetTitleDraft();
// The draft emptied ("Serial"); nothing without a draft object.
void ClearTitleDraft();
void SetTitleDraft(const char* type, const char* titleName, bool hasNameIndex, const HValue& nameIndex,
                   const std::vector<int32_t>& userIDs, int32_t forceUseDefault);
void SetTitleDraftName(bool set, int32_t nameIndex);
// HWorkFlowException 16306 for the omitted handler on a decision step.
void SetTitleDraftDefUser(bool set, const char* kind, int32_t userID);
