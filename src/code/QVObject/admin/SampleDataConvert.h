// SampleDataConvert: the sample templates (SampleDataTemplates.h) turned
// into real appointments, mails, messages, to-dos and phone memos in one
// step, each made through its application's own operation by the user the
// template names and dated from today; and the removal of templates. The
// installation is in the sample state while "Quaden"/"Disable" is
// non-zero. Every operation here but the hosted first sign-in's is the
// administrator's from a posted form of his session (HServerException
// 10102 for a guest, 10104 for anybody else, HQVException 14011 for a
// request without the form key), checked before any write.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/values/HDate.h"

class HObject;

// A relative date of the templates, counted from today: "NW"d weekday d of
// next week, "NM"E or "NM"d the last or d-th day of next month, "TM"E or
// "TM"d of this month (a day past the month's end is its last day, one
// below 1 its first), digits alone that many days ahead, anything else
// today. The prefixes ignore ASCII case. False, date left alone, for an
// empty text.
bool ParseSampleDate(const std::string& text, HDate& date);
bool ParseSampleDateFrom(const std::string& text, const HDate& today, HDate& date);

// Runs only in the sample state: leaves it, converts the to-do, bulletin,
// calendar, mail (oldName in a "To" of the first user's mails becomes his
// name), private-message and phone-memo templates, removes the templates
// and releases the sample user. Each template's user acts in turn
// (UserSwitchHooks.h), the administrator again afterwards, also when a
// conversion throws. What an application refuses is thrown and nothing of
// the conversion is kept.
void ConvertSampleData(const std::string& oldName);
// The variant of a hosted installation's first sign-in, which the system
// runs itself for the user signing in (no administrator check): the
// request's stores committed and closed, the schedule, cabinet, bulletin
// and message stores opened for writing from then on, the bulletin,
// calendar, private-message and phone-memo templates converted (no to-dos,
// no mails), the templates removed, and the stores committed and closed
// again, with the signing-in user acting afterwards. HServerException 10102
// without a login, 101 when the program cannot switch the stores.
void ConvertSampleDataForCloudUser();
// In the sample state only: a non-blank company name becomes
// "Quaden"/"Name", a non-blank name that user's "Name" (his "Yomi" goes).
void SetSampleUserData(uint32_t userId, const std::string& name, const std::string& companyName);
// Removes the templates of one kind ("Address", "Calendar", "ToDo",
// "Message", "Forum", "Mail", "UserMemo", "Project", "Report"), ASCII case
// ignored; other kinds do nothing. "WorkFlow" removes the workflow forms
// that the sample import made (AddSampleWorkFlowForm), but none that works
// were started with, and never a form the installation made itself.
void DeleteSampleData(const std::string& kind);
// Notes a workflow form that the sample import made, so that
// DeleteSampleData("WorkFlow") can take it away again; HServerException
// 502 when it cannot be noted.
void AddSampleWorkFlowForm(uint32_t formID);
// Removes every template and leaves the sample state.
void DeleteAllSampleData();
