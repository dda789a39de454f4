// The edit forms of a database's mail-to-record settings, applied to the
// stored settings or to a user's editing copy: the POP3 account (plain or
// signed in at an OAuth provider, tested with one login), the fields that
// take the parts of a mail (no field twice), the admitted senders, and the
// results of a receive run kept in the session for the result page. The
// form is read through a lookup by parameter name. Each step checks its
// input before it writes, so a refused form leaves the settings as they
// were; a failed connection test is the request's failure.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class HDBMailRecordConf;
class HDBMailRecordReceiver;
class HObject;
class HValue;

// The request parameter of a name (the shared empty value when missing).
using HMailRecordForm = std::function<const HValue&(const char* name)>;

// The account step. With "OAuthIdentityProvider": "Address" (at most 100
// bytes) becomes the account, the provider's preset the server, and the
// authorisation code "OAuthCode" is traded for the tokens (HMailException
// 1121, 1125). Otherwise "POP3Server", "POP3Account" (at most 100 bytes),
// "POP3Password" (at most 64) and "POP3port" (missing: HServerException
// 10204; decimal digits in 1 to 65535, else 10201), the deny list's check
// (1124), "APOP", "POP3Encryption"/"POP3EncryptionType"; the password is
// kept when the form sends back the placeholder of "GetCode" as both
// "code" and "POP3Password". Then "LimittedMailSize", "NotDeleteServerMail"
// and one login (TestConnection's errors). An editing copy without a newly
// typed password logs in with the stored one while server, port and
// account are the stored ones.
void ApplyMailRecordServerForm(HDBMailRecordConf& target, const HMailRecordForm& form);
// The checks of the form's texts and port alone (10201, 10204), for a
// caller that makes the settings only for a form that passes them.
void CheckMailRecordServerForm(const HMailRecordForm& form);

// The sender, subject and date fields ("FromFID", "SubjectFID", "DateFID")
// and the header items ("Count", "HeaderFID<n>", "HeaderName<n>") into
// target; HQVException 13679 for a field chosen twice.
void ApplyMailRecordHeaderForm(HDBMailRecordConf& target, const HMailRecordForm& form);
// The body, attachment and source fields ("ContentFID", "FileFID",
// "SourceFID") into target, after the header choices of source (copied into
// target first when target is another object); 13679 as above.
void ApplyMailRecordContentForm(HDBMailRecordConf& target, HDBMailRecordConf& source, const HMailRecordForm& form);
// The admitted senders of draft and its two switches into conf.
void CopyMailRecordAdmitted(HDBMailRecordConf& conf, HDBMailRecordConf& draft);

// The run's results into the session root's "MailRecord" (HServerException
// 101 without a session), added to what the session holds.
void KeepMailReceiveResults(HObject* sessionRoot, uint32_t did, int32_t written, HDBMailRecordReceiver& receiver);
