// AddressViews: the logged-in user's display settings of the address
// pages, kept under the user's own personal address object: the columns
// of the person, company and user lists, a free "Argument" and integer
// values by name. Nobody sets another user's views; a guest gets
// HServerException 10102 from each operation.
#pragma once

#include <cstdint>

class HProperties;

// "View" and "CompanyView" from the arguments: the standard columns, a
// value per company and person custom field ("<id>" on "View", "C<id>" on
// "CompanyView"), "GID" and "QID". "CompanyName" is stored inverted: 1
// when its argument reads 0 or is absent. The user columns ("CompanyUser",
// "User") only when "Available" is "Report" (ASCII case ignored). A
// missing argument removes the column's value.
void SetAddressViewFromArgs(const HProperties& arguments);
// "UserView" from "UYomi", "UMail", "UURL", "UTel" and "U<id>" per user
// list custom field.
void SetUserViewFromArgs(const HProperties& arguments);
// The personal object's "Argument" (an empty value removes it).
void SetPersonalAddressArgument(const char* value);
// The personal object's property of that name becomes the integer;
// nothing for a missing or empty name.
void SetPersonalAddressValue(const char* name, int32_t value);
