// The feed operations of a database (HDBFeeds.h): adding, changing, copying
// and deleting feeds and their access settings, the fields a feed item may
// take its title, description and link from, whether a feed can be
// published, and its address for readers. Changes need the database's
// design right (DBDesignRight.h), checked before anything is written. The
// address carries the feed's key, so it is answered only to a user whom
// the feed's access setting leaves every right, and the key is masked
// wherever the request's address is logged.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HDBFeed;
class HObject;
class HProperties;

// The new feed's id; the list is made when missing.
uint32_t AddFeed(uint32_t did, const HProperties& parameters);
// HServerException 501 without such a feed.
void ModifyFeed(uint32_t did, uint32_t feedID, const HProperties& parameters);
// "Name" (HServerException 10204 when not UTF-8, HQVException 13630 when
// another feed has it), "Type", "HomepageURL", "Desc", "QID", the item
// fields (a text of digits is kept as the field id), "ItemDescLimit" and
// "MaxViewItem" (5 to 100). A field id as "ItemMTimeFID" must name a field
// (501), whose value index is then built when it keeps none. A refused
// request changes nothing.
void SetFeedSettings(HDBFeed* feed, const HProperties& parameters);
// The copy's id; 501 without such a feed.
uint32_t CopyFeed(uint32_t did, uint32_t feedID);
// 501 without a feed list; an id not in it removes nothing.
void DeleteFeed(uint32_t did, uint32_t feedID);
// The feed's "Access" from the edit page (a posted form); nothing without
// such a feed.
void SetFeedAccess(uint32_t did, uint32_t feedID, const HProperties& parameters);

// The readers' address: the base URL, the script name and
// "/db<did>_<feed>.rdf?page=DBRSS10&did=..&fdid=..&key=..&ct=1&ext=.rdf";
// false, out empty, without such a feed or for a user the feed's access
// setting leaves out of any right (a guest always).
bool GetFeedURL(HBasicString<>& out, uint32_t did, uint32_t feedID);
// The database's name, made unique among the feeds' names when one has it.
void GetInitialFeedName(HBasicString<>& out, uint32_t did);

// The field exists and its type may give an item's description, title or
// link.
bool CanSetToDescField(uint32_t did, uint32_t fid);
bool CanSetToTitleField(uint32_t did, uint32_t fid);
bool CanSetToURLField(uint32_t did, uint32_t fid);
// Some field may give it (a description also the record comments while
// they are on).
bool ExistFieldForDesc(uint32_t did);
bool ExistFieldForTitle(uint32_t did);
bool ExistFieldForURL(uint32_t did);
// The feed's item field is one CanSetTo... accepts ("Comment" while the
// record comments are on, for the description); false without the feed.
bool IsValidDescField(uint32_t did, uint32_t feedID);
bool IsValidTitleField(uint32_t did, uint32_t feedID);
// The feed can be published: its time field, query and link field exist
// and are of their kinds.
bool IsFeedUsable(HObject* inner, HDBFeed* feed);
// 501 without the feed list or the feed.
bool IsValidFeed(uint32_t did, uint32_t feedID);
// Some usable feed does not leave the user out of any right.
bool HasUsableFeed(uint32_t did);
