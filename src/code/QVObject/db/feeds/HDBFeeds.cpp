// Feeds (see HDBFeeds.h).
#include "QVObject/db/feeds/HDBFeeds.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "platform/SystemRandom.h"

namespace {

// Creates, names, copies and looks up feeds, and gives a feed the random key it is fetched by.
// NewFeed appends the feed to its list and then has EnsureKey draw the key. The setters ask for
// the design right before they store anything, while EnsureKey does not ask, so its caller has to.
// The Get functions for the list throw when there is none of the right class, whereas the Find
// functions hand on what the lookup returns.
constexpr int kDuplicateName = 13630;
constexpr int kWrongClass = 502;
constexpr int kNoRandom = 101;
constexpr char kKeyAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr unsigned kAlphabetSize = sizeof kKeyAlphabet - 1;
// The largest multiple of the alphabet's size a byte holds: bytes from it
// up are drawn again, so every character is equally likely.
constexpr unsigned kUnbiasedLimit = 256 / kAlphabetSize * kAlphabetSize;

// With 36 characters the limit is 7 * 36 = 252, so bytes 252 to 255 are dropped and byte 40 gives
// index 4. Dropped bytes leave the key short, hence the outer loop that draws another 64. If the
// system gives no random bytes it throws, and no weaker source steps in.
std::string RandomKeyCharacters(int32_t count)
{
    std::string key;
    while (static_cast<int32_t>(key.size()) < count) {
        unsigned char bytes[64];
        if (!FillSystemRandom(bytes, sizeof bytes))
            HTHROW(HServerException, kNoRandom);
        for (unsigned char byte : bytes) {
            if (byte < kUnbiasedLimit && static_cast<int32_t>(key.size()) < count)
                key.push_back(kKeyAlphabet[byte % kAlphabetSize]);
        }
    }
    return key;
}

void CopyText(HObject* to, HObject* from, const char* name)
{
    const char* text = from->GetProperty(name)->GetText();
    to->SetProperty(name, text ? text : "");
}

} // namespace

void HDBFeed::EnsureKey()
{
    const char* key = HTarget::GetProperty("Key")->GetText();
    if (key && *key)
        return;
    // The random part has a fixed length, so the id at the end keeps the keys of feeds with
    // different ids apart even if their random parts were equal.
    char id[16];
    std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(GetID()));
    SetProperty("Key", (RandomKeyCharacters(kKeyCharacters) + id).c_str());
}

void HDBFeed::SetName(HObject* list, const char* name)
{
    RequireDesignRightOf(this);
    const char* text = name ? name : "";
    CheckUTF8Input(text);
    // The feed itself is skipped by id, so storing its present name again is no duplicate. The
    // comparison is exact, "News" and "news" may stand side by side, and a throw here leaves the
    // old name in place.
    EveryCollectionMember(list, [&](HObject* member) {
        const char* other = member->GetProperty("Name")->GetText();
        if (member->GetID() != GetID() && std::strcmp(other ? other : "", text) == 0)
            HTHROW(HQVException, kDuplicateName);
    });
    SetProperty("Name", text);
}

// Makes neither the UTF-8 check nor the duplicate check of SetName; a caller that needs them has
// to make them first.
void HDBFeed::SetNameText(const char* name)
{
    RequireDesignRightOf(this);
    SetProperty("Name", name ? name : "");
}

void HDBFeed::SetQID(uint32_t id)
{
    RequireDesignRightOf(this);
    SetProperty("QID", id);
}

void HDBFeed::SetMaxViewItem(int32_t count)
{
    RequireDesignRightOf(this);
    // 3 becomes 5, 250 becomes 100, and 20 stays.
    SetProperty("MaxViewItem", count < 5 ? 5 : count > 100 ? 100 : count);
}

void HDBFeed::CopyTo(HObject* list, HDBFeed& other)
{
    // The right is asked of the feed written to; this feed is only read.
    RequireDesignRightOf(&other);
    HBasicString<> name;
    MakeUniqueName(this, list, name);
    other.SetProperty("Name", name);
    for (const char* text : {"Type", "HomepageURL", "Desc"})
        CopyText(&other, this, text);
    other.SetProperty("QID", *HTarget::GetProperty("QID"));
    other.SetMaxViewItem(HTarget::GetProperty("MaxViewItem")->GetInt());
    for (const char* field : {"ItemTitleFID", "ItemMTimeFID", "ItemDescFID", "ItemURLFID"})
        other.SetProperty(field, *HTarget::GetProperty(field));
    other.SetProperty("ItemDescLimit", HTarget::GetProperty("ItemDescLimit")->GetInt());
    CopyAccess(&other, this);
}

bool HDBFeed::IsAccessRestricted()
{
    HDBAccess* access = FindAccess(this);
    return access && access->IsDenied(HDBBaseAccess::kAll) != 0;
}

HDBFeed* HDBFeeds::NewFeed()
{
    RequireDesignRightOf(this);
    auto* feed = dynamic_cast<HDBFeed*>(CreateObjectByClassName(HDBFeed::kClassName, this));
    if (!feed || !AddTail(feed))
        HTHROW(HServerException, kWrongClass);
    // Comes after AddTail has succeeded, so a feed that could not be appended gets no key.
    feed->EnsureKey();
    return feed;
}

HDBFeed* HDBFeeds::GetFeed(uint32_t id)
{
    // Id 0 stands for no feed and is not looked up; a member of another class also gives null.
    return id != 0 ? dynamic_cast<HDBFeed*>(GetByID(id)) : nullptr;
}

HDBFeeds* GetFeeds(HObject* inner)
{
    auto* feeds = dynamic_cast<HDBFeeds*>(GetChildObject(inner, "Feeds", IFACE_COLLECTION, HDBFeeds::kClassName));
    if (!feeds)
        HTHROW(HServerException, kWrongClass);
    return feeds;
}

HDBFeeds* GetFeedsByDID(uint32_t did)
{
    return GetFeeds(GetDatabaseInner(did, 0));
}

HDBFeeds* FindFeeds(HObject* inner)
{
    return FindChildOfClass<HDBFeeds>(inner, "Feeds");
}

HDBFeeds* FindFeedsByDID(uint32_t did)
{
    return FindFeeds(GetDatabaseInner(did, 1));
}
