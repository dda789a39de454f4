// What every administration setting of the root object shares: its
// objects below "Config", and the rule that only the administrator changes
// them, from a posted form of this session.
#pragma once

class HObject;

// The child of the root object's "Config" of that name, made as class
// "Object" when missing (HServerException 501 without "Config").
HObject* GetConfigChild(const char* name);
// HServerException 10102 for a guest, 10104 outside the administrator mode,
// then HQVException 14011 unless the request is a posted form with the
// session's key.
void RequireAdministratorForm();
