// The "Customize" object of a database's inner object: which parts of the
// database's pages and which menu entries ("Menus": known entry names or
// script ids) its customized pages show. Made on first use with the
// defaults; changed by the database's designer (DBDesignRight.h).
#pragma once

#include <cstdint>

class HObject;
class HProperties;

HObject* GetCustomize(HObject* inner);
HObject* GetCustomizeByDID(uint32_t did);
// "csv", "replace", "delete", "lookup", "xml", "recordcopy", "feed" (any
// letter case).
bool IsKnownMenu(const char* name);
void SetCustomizeFromParameters(HObject* customize, const HProperties& parameters);
// The same settings into the acting user's own draft, which needs no right
// (they reach a database only through SetCustomizeMenus).
void CopyCustomizeSettings(HObject* draft, const HProperties& parameters);
// The parameters on the database's "Customize", the inner object touched.
void SetCustomizeMenus(uint32_t did, const HProperties& parameters);
