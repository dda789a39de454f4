// The portal's day-by-day contents in the "Biz" store: below the root's
// "Calendar", every category (roots, weather areas, years of calendar
// days) in "Categories" and every day message in "Messages", both owning
// maps keyed by id; the roots also in the relation "RootCategories". A leaf
// category files its day messages by date in its relation "Calendar", at
// most one a date; a message leaves it by dropping its back link
// "Category".
#pragma once

#include <string>

#include "TXTools/values/HDate.h"

class HObject;

struct HPortalCalendar {
    HObject* calendar = nullptr;
    HObject* categories = nullptr;      // id to category, owned
    HObject* messages = nullptr;        // id to day message, owned
    HObject* rootCategories = nullptr;  // id to root category
};

namespace HBizLogic {

// The structure below the "Biz" root, made where it is missing;
// HServerException 501 without the store.
HPortalCalendar GetPortalCalendar();
// A category's relation "Categories", made when missing.
HObject* GetCategoriesRelation(HObject* category);
// Files the message under the date when the date has none yet.
void AddToCategoryCalendar(HObject* category, const HDate& date, HObject* message);
// Year-month-day in decimal between "-" (empty pieces dropped); true for a
// valid date.
bool ParseHyphenDate(const char* text, HDate& date);
// The day of a document as ParseHyphenDate reads it; HQVException 18001
// for an invalid one.
HDate ParseDocumentDay(const std::string& text);
// The day message of that id for the category's date: the stored one taken
// out of its calendar, or a new one in "Messages"; filed in the category's
// calendar with "MessageID", "Date" and the category's "CategoryID" set.
HObject* PutDayMessage(const HPortalCalendar& calendar, HObject* category, const std::string& id, const HDate& date);
// The entry of a text key, null when there is none.
HObject* LookupKey(HObject* map, const std::string& key);
// Adds the object under the key when the key is absent.
void AddKey(HObject* map, const std::string& key, HObject* object);
// A new "Object" in the map's store, added under the key.
HObject* AddNewObject(HObject* map, const std::string& key);
// The entry under the key goes (an owning map deletes it).
void RemoveKey(HObject* map, const std::string& key);
// The request's date.
HDate RequestDate();

} // namespace HBizLogic
