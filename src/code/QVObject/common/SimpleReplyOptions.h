// SimpleReplyOptions: what events, messages and other objects share about
// simple replies (the fixed reaction marks, the button label, the reaction
// settings copied from a form) and their small questionnaire (child
// "Enquete" with the "Options" list; each option keeps its voters in
// "VoterUIDs"). Voting needs the right to answer the object that holds the
// questionnaire, which the application of the holder's stored class checks
// (the schedule binds its rule for events); without a check, votes are
// refused.
#pragma once

#include <cstdint>

class HObject;
class HProperties;

// "", "good", "ok", "smile" and "sad", without regard to ASCII case.
bool IsSimpleReplyMark(const char* name);
// The system "Config" "SimpleReplyName", or "いいね！" when it is empty.
const char* GetSimpleReplyName();
// "DisableSimpleReply" and "SimpleReplyName" from the request values
// "SimpleReplyConfig", "SimpleReplyEnable", "SimpleReplyNameSelect" and
// "SimpleReplyNameDirect"; initialise for a new (or wholly rewritten) object.
void ApplySimpleReplySettings(HObject* object, const HProperties& parameters, bool initialise);

// The reaction settings and questionnaire of a schedule event from the
// request: a new event made without the reaction form gets reactions on under
// the configured label and only adds options; a changed one may also drop
// its questionnaire ("DeleteQuestions").
void ApplyEventRequestOptions(HObject* event, const HProperties& parameters, bool isNew);

// Appends the new, non-blank texts of "OptionText-0" ... "OptionText-9" (up
// to the first absent number) that the questionnaire does not have yet.
void SetEnqueteOptions(HObject* object, const HProperties& parameters);
// A non-zero "DeleteQuestions" drops the questionnaire first.
void ApplyEnqueteChanges(HObject* object, const HProperties& parameters);
void RemoveEnquete(HObject* object);
// The option of that id in the object's own questionnaire; null for any
// other id, so an id cannot reach other objects of the store.
HObject* GetEnqueteOption(HObject* object, uint32_t optionId);
// Adds (vote) or removes the logged-in user among the option's voters;
// whether the user now votes for it. 10102 for a guest, 501 for an option the
// object does not have, the answer right's refusal otherwise.
bool ToggleEnqueteVote(HObject* object, uint32_t optionId, bool vote);

// The check of the right to answer the objects of one stored class; it
// throws to refuse. A later check for the class replaces the earlier one,
// and a null check refuses again.
using HEnqueteAccessCheck = void (*)(HObject* object);
void SetEnqueteAccessCheck(const char* className, HEnqueteAccessCheck check);
