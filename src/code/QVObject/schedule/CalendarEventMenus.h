// CalendarEventMenus: the short kind shown before an event's title. A menu
// is chosen from the user's personal list (Personal/"Calendar"/"Events", a
// vector of names), the system list (Calendar/"Events", objects with "Name"
// and "BgColor") or typed freely, and travels as one text, the stored form:
// "p," + name, "s" + colour + "," + name, or "dd," + name. The system list
// is the administrator's; the personal list needs a login (10102).
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/schedule/CalendarLogicAccess.h"

class HObject;

// The stored form of a chosen name: the first personal menu equal to it
// (ASCII case ignored) in the personal spelling, else the first such system
// menu with its colour, else the name as typed. A guest has no personal menus.
std::string NormalizeEventMenu(const std::string& name);
// Splits a stored form into the event's "EventMenuType", "BgColor" and "Event".
void ApplyEventMenu(HObject* event, const std::string& form);
// The stored form of a free name.
std::string MakeDefaultMenuForm(const std::string& name);

// The system list: an administrator only (10102 for a guest, 10104 for
// another user). Add answers the new menu's id; Modify throws
// HServerException 501 for an id that is no menu.
uint32_t AddEventMenu(const std::string& name, const std::string& colour);
void ModifyEventMenu(uint32_t menuId, const std::string& name, const std::string& colour);
int DeleteEventMenu(uint32_t menuId);
int DeleteEventMenus(const HIdList& menuIds);
// Data upgrade: a system list still in its old form, a vector of names,
// becomes menu objects without colour in the same order. Runs inside the
// scheme upgrade, not for a page.
void ConvertEventMenuList();

// Replaces the logged-in user's personal menus by the non-empty lines.
void SetPersonalEventMenus(const std::string& text);
