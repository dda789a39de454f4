// Schedule notification mails: the participants who asked for it get a
// plain-text mail when an event is entered, changed, deleted or fixed. The
// mail goes through the system mail account as blind copies in batches of
// 50, so recipients never see each other; nothing here throws, so the
// schedule change that asked for the mail stands whatever happens to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;

enum ScheduleMailKind : int { kScheduleMailEntry = 0, kScheduleMailModify, kScheduleMailDelete, kScheduleMailFix };

// The address book that shows a company's details; bound by the address
// book when it is there. Unbound, events show no company.
struct HScheduleMailHooks {
    // The company card of that id, or null.
    HObject* (*findCompanyCard)(uint32_t companyId) = nullptr;
    // Whether the user may read the address book of that id.
    bool (*canUseAddressBook)(uint32_t bookId, uint32_t userId) = nullptr;
};
void SetScheduleMailHooks(const HScheduleMailHooks& hooks);
const HScheduleMailHooks& GetScheduleMailHooks();

// The address the user's schedule mail goes to; empty for an unknown or
// suspended user and for one who did not ask for schedule mail.
std::string GetScheduleNotifyAddress(uint32_t userId);
// The subject (kind prefix and title, line breaks turned into blanks) and
// the body, each body line ending in CR LF. With company the company card's
// details are shown, without it a line saying they may not be read.
void BuildScheduleMailText(HObject* event, std::string& subject, std::string& body, int kind, bool temporary,
                           bool noFacility, bool company);
// True when every batch reached the server. False when mail is switched
// off or not set up, nobody has an address, or a batch failed; a refused
// batch does not stop the next ones, any other failure stops the rest. The
// addresses of the batches that did not go out are appended to unreached.
bool SendScheduleMails(const std::vector<uint32_t>& userIds, HObject* event, int kind, bool temporary,
                       bool noFacility, bool company, std::vector<std::string>* unreached = nullptr);
// Sends the mail of the kind to the users, split by who may read the
// event's company card; false when anything failed (also when nobody was
// left to send to in the company case). Never throws.
bool NotifyScheduleByMail(const std::vector<uint32_t>& userIds, HObject* event, int kind, bool temporary,
                          bool noFacility, std::vector<std::string>* unreached = nullptr);
// The logged-in user's forwarding of schedule mail: HServerException 10102
// for a guest, 10201 for an address of more than 100 bytes (nothing is
// stored then).
void SetScheduleNotifyForward(int32_t flag, const char* type, const char* address);
