// Feed operations (see DBFeedEdits.h).
#include "QVObject/db/feeds/DBFeedEdits.h"

#include <cstring>
#include <initializer_list>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/feeds/HDBFeeds.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBQuery.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

using Type = HDBFieldDefs::Type;

// Creates, changes, copies and deletes a database's feeds, and answers which fields and feeds can
// be published. Each change checks the design right first, then finds the feed, then writes.
// SetFeedSettings is the common write path of AddFeed and ModifyFeed, and it stores digit texts as
// integer field ids. The validity tests depend on that form: an integer tag means a field id to
// look up, while a string tag means one of a few fixed words. The type predicates at the top serve
// both the choice of fields and the check of saved feeds.
constexpr int kMissingObject = 501;

bool IsOneOf(int32_t type, std::initializer_list<Type> types)
{
    for (Type listed : types)
        if (type == listed)
            return true;
    return false;
}

bool IsDescType(int32_t type)
{
    // This list names the excluded types, while IsTitleType names the accepted ones. A type added
    // below kTypeCount is therefore accepted for descriptions at once, but for titles only after
    // it is listed there.
    return type >= 0 && type < HDBFieldDefs::kTypeCount
           && !IsOneOf(type, {Type::kBoolean, Type::kRelation, Type::kAppAddress, Type::kAppFile});
}

bool IsTitleType(int32_t type)
{
    return IsOneOf(type, {Type::kString, Type::kNumber, Type::kRadio, Type::kSelect, Type::kUser, Type::kDate,
                          Type::kTime, Type::kDateTime, Type::kCalc, Type::kNumbering, Type::kTimeSpan,
                          Type::kTimeCalc, Type::kCountButton, Type::kCurTimeCalc, Type::kCheckBoxList});
}

bool IsURLType(int32_t type)
{
    return IsOneOf(type, {Type::kURL, Type::kImage});
}

bool IsFieldOfKind(HObject* inner, const HValue* id, bool (*kind)(int32_t))
{
    // A text is refused even if it holds digits, which is why ItemField converts ids before they
    // are saved.
    if (id->GetTag() != HValue::kInteger)
        return false;
    HDBField* field = FindField(inner, id->GetDWord());
    return field && kind(field->GetType());
}

bool CanSetTo(uint32_t did, uint32_t fid, bool (*kind)(int32_t))
{
    HDBField* field = FindField(GetDatabaseInner(did, 1), fid);
    return field && kind(field->GetType());
}

bool ExistFieldOfKind(HObject* inner, bool (*kind)(int32_t))
{
    bool found = false;
    EveryCollectionMember(inner->GetObject("Fields"), [&](HObject* member) {
        auto* field = dynamic_cast<HDBField*>(member);
        // The walk is not stopped at a match, so found keeps an earlier true. Members that are not
        // fields fail the cast and are skipped.
        found = found || (field && kind(field->GetType()));
    });
    return found;
}

// A form gives every value as text; a field id is kept as a number, as
// the tests of a feed's fields read it.
HValue ItemField(const HProperties& parameters, const char* name)
{
    const HValue& given = ArgumentValue(parameters, name);
    const char* text = given.GetTag() == HValue::kString ? given.GetText() : nullptr;
    // Only a text made entirely of digits is converted: "12" becomes the integer 12, while
    // "Comment", "c", "-3" and an empty text stay as given.
    if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text))
        return given;
    return HValue().SetInt(static_cast<int32_t>(std::strtoul(text, nullptr, 10)));
}

HDBFeed* RequireFeed(HDBFeeds* feeds, uint32_t feedID)
{
    HDBFeed* feed = feeds ? feeds->GetFeed(feedID) : nullptr;
    if (!feed)
        HTHROW(HServerException, kMissingObject);
    return feed;
}

bool IsDeniedToUser(HDBFeed* feed)
{
    HDBAccess* access = FindAccess(feed);
    // A feed without an access object is denied to nobody.
    return access && access->IsDenied(HDBBaseAccess::kAll);
}

} // namespace

void SetFeedSettings(HDBFeed* feed, const HProperties& parameters)
{
    RequireDesignRightOf(feed);
    HObject* inner = GetDatabaseInnerOf(feed);
    const HValue mtimeField = ItemField(parameters, "ItemMTimeFID");
    HDBField* timeField = nullptr;
    // A word such as "c" has a string tag and skips the lookup, leaving timeField null, so no
    // index is built at the end.
    if (mtimeField.GetTag() == HValue::kInteger) {
        timeField = FindField(inner, mtimeField.GetDWord());
        if (!timeField)
            HTHROW(HServerException, kMissingObject);
    }
    // A query the designer may not use publishes nothing of his; one that is
    // gone only leaves the feed unusable.
    const uint32_t qid = ArgumentValue(parameters, "QID").GetDWord();
    // The right is required only for a query that exists; an id of 0 or of a deleted query is
    // stored without this check.
    if (HDBQueries* queries = FindQueries(inner); qid != 0 && queries && queries->GetQuery(qid))
        RequireUsableQuery(GetDatabaseIDOf(feed), qid);
    // The name is the first thing written because it can still be refused; the checks that need no
    // write have all run by now.
    feed->SetName(inner->GetObject("Feeds"), ArgumentValue(parameters, "Name").GetText());
    for (const char* text : {"Type", "HomepageURL", "Desc"}) {
        const char* value = ArgumentValue(parameters, text).GetText();
        // A parameter without text is stored as an empty text, so saving again without it clears
        // the earlier setting.
        feed->SetProperty(text, value ? value : "");
    }
    feed->SetQID(qid);
    for (const char* item : {"ItemTitleFID", "ItemURLFID", "ItemDescFID"})
        feed->SetProperty(item, ItemField(parameters, item));
    feed->SetProperty("ItemMTimeFID", mtimeField);
    feed->SetProperty("ItemDescLimit", HValue().SetInt(ArgumentValue(parameters, "ItemDescLimit").GetInt()));
    feed->SetMaxViewItem(ArgumentValue(parameters, "MaxViewItem").GetInt());
    // Runs last, once the settings are stored, and only when the time field is a real field that
    // has no index yet.
    if (timeField && !IsIndexedField(timeField))
        RebuildFieldIndex(GetDatabaseIDOf(feed), timeField->GetID());
}

uint32_t AddFeed(uint32_t did, const HProperties& parameters)
{
    // Checked here as well as in SetFeedSettings, because making the list and the new feed already
    // changes the database.
    RequireDesignRight(did);
    HDBFeeds* feeds = GetFeedsByDID(did);
    HDBFeed* feed = feeds->NewFeed();
    try {
        SetFeedSettings(feed, parameters);
    } catch (...) {
        // A refused name or time field leaves no nameless feed behind.
        feeds->Remove(feed);
        throw;
    }
    return feed->GetID();
}

void ModifyFeed(uint32_t did, uint32_t feedID, const HProperties& parameters)
{
    RequireDesignRight(did);
    SetFeedSettings(RequireFeed(FindFeeds(GetDatabaseInner(did, 0)), feedID), parameters);
}

uint32_t CopyFeed(uint32_t did, uint32_t feedID)
{
    RequireDesignRight(did);
    HDBFeeds* feeds = FindFeeds(GetDatabaseInner(did, 0));
    // The source is required before NewFeed, so an unknown id leaves no blank feed behind. It also
    // proves the list is not null for the calls that follow.
    HDBFeed* source = RequireFeed(feeds, feedID);
    HDBFeed* copy = feeds->NewFeed();
    source->CopyTo(feeds, *copy);
    return copy->GetID();
}

void DeleteFeed(uint32_t did, uint32_t feedID)
{
    RequireDesignRight(did);
    HDBFeeds* feeds = FindFeeds(GetDatabaseInner(did, 0));
    if (!feeds)
        HTHROW(HServerException, kMissingObject);
    // Deleting the same feed twice is accepted; the second call finds no such id and does nothing.
    if (feeds->ContainsID(feedID))
        feeds->RemoveByID(feedID);
}

void SetFeedAccess(uint32_t did, uint32_t feedID, const HProperties& parameters)
{
    RequireDesignRight(did);
    HDBFeeds* feeds = FindFeeds(GetDatabaseInner(did, 0));
    HDBFeed* feed = feeds ? feeds->GetFeed(feedID) : nullptr;
    if (!feed)
        return;
    // Before the setting is made, so that a request without the form key
    // writes nothing.
    RequireFormPost();
    SetAccessFromParameters(GetOrCreateAccess(feed), parameters);
}

bool GetFeedURL(HBasicString<>& out, uint32_t did, uint32_t feedID)
{
    // Cleared before the tests, so a false result never leaves an earlier address in the caller's
    // string.
    out = "";
    HDBFeeds* feeds = FindFeedsByDID(did);
    HDBFeed* feed = feeds ? feeds->GetFeed(feedID) : nullptr;
    if (!feed || !GetGeneralSystem()->IsLoggedIn() || IsDeniedToUser(feed))
        return false;
    HGeneralServer* server = GetGeneralServer();
    // The qualified call runs HTarget's own GetProperty and bypasses any override in a derived
    // class.
    const char* key = feed->HTarget::GetProperty("Key")->GetText();
    // Widened to unsigned long because %lu expects that type, and variable arguments are not
    // converted to match the format.
    const unsigned long database = did, id = feedID;
    // Database 3 and feed 7 give "db3_7.rdf?page=DBRSS10&did=3&fdid=7" followed by the key. Both
    // ids appear twice in the format, so they are passed twice and in the same order.
    out.Format("%s%s/db%lu_%lu.rdf?page=%s&did=%lu&fdid=%lu&key=%s&ct=1&ext=.rdf", server->GetConfiguredBaseURL(),
               server->GetScriptFileName(), database, id, "DBRSS10", database, id, key ? key : "");
    return true;
}

void GetInitialFeedName(HBasicString<>& out, uint32_t did)
{
    HDBDatabase* database = GetDatabase(did);
    const char* name = database->GetProperty("Name")->GetText();
    out = name ? name : "";
    HDBFeeds* feeds = FindFeedsByDID(did);
    // The plain database name is kept unless a feed already uses it; without a feed list there is
    // nothing to collide with.
    if (feeds && FindItemByProperty(feeds, out.GetText(), nullptr, 0))
        MakeUniqueName(database, feeds, out);
}

bool CanSetToDescField(uint32_t did, uint32_t fid)
{
    return CanSetTo(did, fid, IsDescType);
}

bool CanSetToTitleField(uint32_t did, uint32_t fid)
{
    return CanSetTo(did, fid, IsTitleType);
}

bool CanSetToURLField(uint32_t did, uint32_t fid)
{
    return CanSetTo(did, fid, IsURLType);
}

bool ExistFieldForDesc(uint32_t did)
{
    HObject* inner = GetDatabaseInner(did, 1);
    // Enabled record comments are enough by themselves, so the fields are not walked in that case.
    return IsRecordCommentEnabled(inner) || ExistFieldOfKind(inner, IsDescType);
}

bool ExistFieldForTitle(uint32_t did)
{
    return ExistFieldOfKind(GetDatabaseInner(did, 1), IsTitleType);
}

bool ExistFieldForURL(uint32_t did)
{
    return ExistFieldOfKind(GetDatabaseInner(did, 1), IsURLType);
}

bool IsValidDescField(uint32_t did, uint32_t feedID)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBFeeds* feeds = FindFeeds(inner);
    HDBFeed* feed = feeds ? feeds->GetFeed(feedID) : nullptr;
    if (!feed)
        return false;
    const HValue* item = feed->HTarget::GetProperty("ItemDescFID");
    // "Comment" is the one text accepted, in exactly this letter case; a field id arrives as an
    // integer and goes to the type test below.
    if (item->GetTag() == HValue::kString)
        return std::strcmp(item->GetText(), "Comment") == 0 && IsRecordCommentEnabled(inner);
    return IsFieldOfKind(inner, item, IsDescType);
}

bool IsValidTitleField(uint32_t did, uint32_t feedID)
{
    HObject* inner = GetDatabaseInner(did, 1);
    HDBFeeds* feeds = FindFeeds(inner);
    HDBFeed* feed = feeds ? feeds->GetFeed(feedID) : nullptr;
    return feed && IsFieldOfKind(inner, feed->HTarget::GetProperty("ItemTitleFID"), IsTitleType);
}

bool IsFeedUsable(HObject* inner, HDBFeed* feed)
{
    // The time source, the query and the link are tested in that order, and the first failure
    // makes the feed unusable. They are tested again on each call because a field or query may
    // have been deleted since the feed was saved.
    const HValue* time = feed->HTarget::GetProperty("ItemMTimeFID");
    if (time->GetTag() == HValue::kString) {
        const char* text = time->GetText();
        // The words are the page's, in either letter case.
        const bool known = StrICmp(text, "c") == 0 || StrICmp(text, "m") == 0
                           || (StrICmp(text, "k") == 0 && IsRecordCommentEnabled(inner));
        if (!known)
            return false;
    } else if (!IsFieldOfKind(inner, time, [](int32_t type) { return type == Type::kDateTime; })) {
        // Reached for a field id that is missing or not of type DateTime, and also for an unset
        // value, since IsFieldOfKind accepts integers only.
        return false;
    }
    // An id of 0 means the feed names no query, so there is nothing to look up.
    if (const uint32_t qid = feed->HTarget::GetProperty("QID")->GetDWord(); qid != 0) {
        HDBQueries* queries = FindQueries(inner);
        if (!queries || !queries->GetQuery(qid))
            return false;
    }
    const char* type = feed->HTarget::GetProperty("Type")->GetText();
    // A "record" feed needs no link field. A "url" feed also needs a URL or Image field, and a
    // missing or different type ends as unusable.
    if (type && std::strcmp(type, "record") == 0)
        return true;
    return type && std::strcmp(type, "url") == 0
           && IsFieldOfKind(inner, feed->HTarget::GetProperty("ItemURLFID"), IsURLType);
}

bool IsValidFeed(uint32_t did, uint32_t feedID)
{
    HObject* inner = GetDatabaseInner(did, 1);
    // An unknown feed throws here, whereas the title and description tests answer false for it.
    return IsFeedUsable(inner, RequireFeed(FindFeeds(inner), feedID));
}

bool HasUsableFeed(uint32_t did)
{
    HObject* inner = GetDatabaseInner(did, 1);
    bool usable = false;
    EveryCollectionMember(FindFeeds(inner), [&](HObject* member) {
        auto* feed = dynamic_cast<HDBFeed*>(member);
        // One feed that is both open to the user and usable settles the answer; once usable is
        // true, the remaining members are no longer tested.
        usable = usable || (feed && !IsDeniedToUser(feed) && IsFeedUsable(inner, feed));
    });
    return usable;
}
