// The mail store of a database's mail-to-record import and its bookkeeping.
// A taken mail lies as one file in "<file folder>/DB/<id>/mail" until it is
// a record; it reaches that folder only whole (written in the work folder
// "<file folder>/DB/<id>/mailwork" beside its POP3 unique id, synced, then
// renamed in), so a run killed half-way leaves no half mail. A written mail
// is marked in the settings' "ImportedMails" (its file name and unique id)
// in the same commit as its record: a file left over after that commit is
// dropped, not written twice, and a mail still on the server under a marked
// unique id is not taken again.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HDBMailRecordConf;

// "<file folder>/DB/<id>/mail" and "<file folder>/DB/<id>/mailwork"; made
// with their parents when create is set.
HBasicString<> MailRecordStorePath(uint32_t did, bool create);
HBasicString<> MailRecordWorkPath(uint32_t did, bool create);
// The plain files of the mail store, sorted by name (by the name's form:
// receive time first).
std::vector<std::string> ListMailRecordStore(uint32_t did);
// The unique id kept beside the stored mail of that name; empty when none.
std::string ReadStoredMailUID(uint32_t did, const std::string& name);
// The stored mail of that name and what the work folder keeps for it.
void RemoveStoredMail(uint32_t did, const std::string& name);
// Empties the work folder (only while the mail store is empty: then nothing
// in it belongs to a stored mail).
void ClearMailRecordWork(uint32_t did);

// The marks of written mails.
void MarkMailImported(HDBMailRecordConf& conf, const std::string& name, const std::string& uid);
bool IsMailNameImported(HDBMailRecordConf& conf, const std::string& name);
std::set<std::string> ImportedMailUIDs(HDBMailRecordConf& conf);
// Drops the marks whose file is gone and whose unique id the server no
// longer holds (stillOnServer), which then can come neither from the store
// nor from the server again.
void ForgetImportedMails(HDBMailRecordConf& conf, const std::set<std::string>& storeNames,
                         const std::set<std::string>& stillOnServer);

// The places of an import run where a test may stop the process:
// "stored" (a mail is in the store), "before-dele", "before-quit",
// "after-quit", "record-added" (not committed), "committed", "removed".
// Unset, nothing happens.
void SetMailRecordImportFault(void (*fault)(const char* step));
void MailRecordImportFault(const char* step);
