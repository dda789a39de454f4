// The fields a calculation may read: a field of a database by id, and the
// order rule of calculated fields, under which an operand counts only when
// it stands before the calculated field in the database's "Fields" list, so
// that computing the fields in list order always finds its operands done.
#pragma once

#include <cstdint>

class HDBField;
class HObject;

// The member of the inner object's "Fields" with that object id; null when
// there is none or the database has no "Fields".
HDBField* FindField(HObject* inner, uint32_t fid);
// The member of that id of a "Fields" list; null when there is none.
HDBField* FindListedField(HObject* fields, uint32_t fid);
// The field of that id when it stands strictly before the field calcFID in
// the list; null otherwise (also when either is missing).
HDBField* FindFieldBefore(HObject* fields, uint32_t fid, uint32_t calcFID);
