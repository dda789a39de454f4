// MailSettings: the mail application's system-wide switches ("Config" ->
// "Mail"), each user's mail settings on the personal mail object, and the
// user's signatures with the default signature of each account. The
// system-wide switches are the administrator's; everything else is the
// acting user's own.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HObject;
class HProperties;

// The mail application settings, created (class "Object") when missing.
HObject* GetMailConfigObject();
// The same when it exists, else null: for reads, which make nothing.
HObject* FindMailConfigObject();
// Administrator only, with a form post: the login check, download warning
// and address search switches, and in cloud mode automatic receiving.
// Switching that on runs the hook below; a failure there is ignored.
void SetMailGeneralProperties(HProperties& args);
// Removes the automatic receiving's schedule file, so that the next run
// schedules every user afresh; called when automatic receiving has just been
// switched on. Unbound: nothing is removed.
void SetRemoveAutoReceiveFileHook(void (*removeFile)());
// out = the older whole-application switch "DenyMailUse", which is removed;
// false when it was not set.
bool TakeDenyMailUse(int32_t& out);

// The acting user's settings (10102 for a guest). "MailCheck" and its
// interval (at least 10 minutes) stay as they were while "DenyMailCheck" is
// set.
void SetMailUserSettings(bool autoNewLine, int32_t maxRows, bool saveFiles, bool usePreview, bool mailCheck,
                         uint32_t mailCheckInterval, int32_t sendCard, int32_t signatureAbove, int32_t preferPlain);
bool IsMailPreviewUsed();
void SetMailPreview(bool on);
// True unless "UseTrash" is set to 0.
bool IsMailTrashUsed();
// Days a mail stays in Trash: 5 when unset or below 1, at most 10.
int32_t GetTrashDustDays();
// "UseTrash", and "Dusts" when given, which must lie in 1 to 10 (10201,
// nothing changed).
void SetMailTrashSettings(HProperties& args);

// The user's signature list, created (class "List") when missing.
HObject* GetUserSignatureList(HObject* user);
// The acting user's; 10102 for a guest.
HObject* GetSignatureList();
// A new signature of the acting user; its id. 10204 when name is not
// well-formed UTF-8.
uint32_t AddSignature(const char* name, const char* data);
// 501 when the user has no such signature; 10204 as above.
void ModifySignature(uint32_t signatureID, const char* name, const char* data);
// Removes the signature from the acting user's list; nothing when absent.
void DeleteSignature(uint32_t signatureID);
// The account's default signature (0: none). Nothing happens when the
// acting user has no such account or no such signature.
void SetDefaultSignature(uint32_t accountID, uint32_t signatureID);
