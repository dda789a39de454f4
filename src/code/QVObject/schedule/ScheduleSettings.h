// ScheduleSettings: the schedule's settings of one user: the hours of the
// personal day view, who may see and change the user's schedule, and the
// public calendar address (a random key in Quaden/"PublicUrlKeyMap" that
// names the user). Personal settings need a login (10102); another user's
// settings are the administrator's (10104), and "Allow" of the public
// calendar always is.
#pragma once

#include <cstdint>
#include <string>

class HProperties;

// Stores "SetHour" (0-23, else 8) and "EndHour" (1-24, else 20) of the
// logged-in user; a start not before the end stores 8 and 20.
void SetPersonalViewSpan(int32_t startHour, int32_t endHour);
// Rebuilds the "Access" of the calendar entry of the user, group or
// facility from "All" and the numeric parameter names; 0 for id 0, else 1.
// HServerException 501 for an id that names none of them.
int SetUserScheduleAccess(uint32_t userId, const HProperties& args);
// Kept for the command method of that name; changes nothing.
int SetUserAssistant();

// "Allow" and "Use" of the user's "Ical" settings (501 for no such user).
void SetIcalAllow(uint32_t userId, int32_t value);
void SetIcalUse(uint32_t userId, int32_t value);
// Gives the user a key unless one is registered; with regenerate the old
// key leaves the map and a new one replaces it. HServerException 502 when
// the system's random source fails.
void SetIcalPublicUrlKey(uint32_t userId, bool regenerate);
// The logged-in user's public calendar address: the configured base URL's
// scheme and host, "/o/" and the key; empty without either.
std::string GetIcalPublicUrl();

// Where the configured base URL of the server comes from (the program
// shell installs it); without it no public address is made.
void SetScheduleBaseUrlSource(std::string (*source)());
// The configured base URL, ending in "/"; empty when none is configured.
std::string GetScheduleBaseUrl();
// "scheme://host[:port]" of the configured base URL, or empty.
std::string GetScheduleServerOrigin();
