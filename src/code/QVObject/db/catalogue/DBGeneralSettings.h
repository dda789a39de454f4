// A database's general settings as its settings form sends them: name,
// memo, record unit, lock time, the folder it lies in, and the managers;
// and the parts a new database shares with them (the unit, the comment
// settings). Every check runs before anything is written, so that a
// refused form changes nothing.
#pragma once

#include <cstdint>
#include <string>

class HObject;
class HProperties;

// The text of a form parameter as the user typed it ("" when absent): a
// text of digits arrives as a number and keeps its text here.
std::string ParameterText(const HProperties& parameters, const char* name);
// "UnitOption" stored as sent and "UnitString" removed, unless the option
// is "dummy" (ASCII case ignored): then "UnitString" (HServerException
// 10204 unless UTF-8) is stored and "UnitOption" removed.
void SetRecordUnit(HObject* inner, const HProperties& parameters);
// The inner's "RecordCommentConfig" (made when missing): simple replies on,
// under the system's label, and valid.
void SetDefaultCommentSettings(HObject* inner);
// The form of the database: "Name" (10204 unless UTF-8; HQVException 13701
// when another object of the folder has it), "Memo" on the entry and the
// inner object, "MemoHtml", "LockTime" and the unit on the inner object,
// "MTime" touched. A "PID" other than the current folder moves the database
// there (501 for no such folder, 13791 when the folder's access denies the
// acting user any right). The managers from the form (DBManagerForm.h's
// SetEditAccess with "Admin" as its flag). Needs the database's design
// right and a posted form; 501 for no such database.
void SetDatabaseGeneral(uint32_t did, const HProperties& parameters);
