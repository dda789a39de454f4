// Database link lists on real stores: which addresses a list may hold, links
// to databases made once and dropped when their database goes, what reads
// back after a reload, and the design right of every change.
#include <gtest/gtest.h>

#include <string>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/catalogue/DBCustomize.h"
#include "QVObject/db/links/HDBMyLinks.h"
#include "QVObject/db/search/DBCollectionWalk.h"

namespace {

// Fixture on top of the design-right store. List is null until the first link or GetLinks makes
// the list, and InnerMTime tells whether a call counted as a change: tests move requestTime on and
// see if the stamp follows.
class HDBMyLinksTest : public DBDesignRightTest {
protected:
    HDBMyLinks* List() { return FindLinks(inner); }
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetText();
        return text ? text : "";
    }
    int32_t InnerMTime() { return static_cast<int32_t>(inner->GetProperty("MTime")->GetInt()); }
};

// What a browser does with the address decides: only http, https, mailto
// and links that stay on this installation may be kept.
TEST_F(HDBMyLinksTest, OnlyWebAndMailAddressesAndLinksWithinTheInstallationAreKept)
{
    struct Case {
        const char* url;
        int code;  // 0: kept
    } cases[] = {
        {"https://example.com/a", 0},
        {"http://example.com/", 0},
        {"HTTPS://EXAMPLE.COM", 0},
        {"mailto:someone@example.com", 0},
        {"https:", 0},
        {"mailto:", 0},
        {"?page=DBView&did=3", 0},
        {"/qv.cgi?page=DBView", 0},
        {"docs/index.html", 0},
        {"  https://example.com  ", 0},
        {"javascript:alert(1)", 14005},
        {"JaVaScRiPt:alert(1)", 14005},
        {" javascript:alert(1)", 14005},
        {"\x01javascript:alert(1)", 14005},
        {"java\tscript:alert(1)", 14005},
        {"vbscript:msgbox(1)", 14005},
        {"file:///etc/passwd", 14005},
        {"ftp://example.com/", 14005},
        {"data:text/html,<script>alert(1)</script>", 14005},
        {"//evil.example/", 14005},
        {"\\\\evil.example/", 14005},
        {"/\\evil.example/", 14005},
        {" //evil.example/", 14005},
        {"/\t/evil.example/", 14005},
        {"http://", 10204},
        {"HTTP://", 10204},
        {" http:// ", 10204},
        {"\xe3\x81", 10204},
    };
    for (const Case& c : cases) {
        // No list exists before the first case. That case is a kept one, so from then on the list
        // must be there.
        const int32_t count = List() ? List()->GetCount() : 0;
        // Stays 0 when the call throws, and is used below only for kept addresses.
        uint32_t id = 0;
        EXPECT_EQ(ThrownCode([&] { id = AddURLLink(did, c.url, "Alias"); }), c.code) << c.url;
        ASSERT_NE(List(), nullptr);
        // A refused address must leave the count as it was; a kept one adds exactly one link, even
        // if a similar address is already there.
        EXPECT_EQ(List()->GetCount(), count + (c.code == 0 ? 1 : 0)) << c.url;
        if (c.code == 0) {
            HBasicString<> trimmed(c.url);
            trimmed.Trim();
            EXPECT_EQ(Text(List()->GetByID(id), "URL"), trimmed.GetText());
        }
        EXPECT_EQ(IsAllowedMyLinkURL(c.url), c.code != 14005) << c.url;
    }
    // The address is a good one, so the code can only come from the alias; the byte 0xFF never
    // occurs in UTF-8.
    EXPECT_EQ(ThrownCode([&] { AddURLLink(did, "https://example.com", "\xff"); }), 10204) << "alias";
}

TEST_F(HDBMyLinksTest, ADatabaseIsLinkedOnceAndItsLinkGoesWithIt)
{
    const uint32_t otherID = NewDatabase("Customers")->GetID();
    HDBDatabase* gone = NewDatabase("Old");
    system.requestTime = 1700000100;
    const uint32_t first = AddDatabaseLink(did, otherID);
    const uint32_t toGone = AddDatabaseLink(did, gone->GetID());
    const uint32_t web = AddURLLink(did, "https://example.com", "Example");
    EXPECT_EQ(InnerMTime(), 1700000100);
    // The clock moves on so that a write would show: the repeated add returns the first link's id,
    // and the stamp stays at 1700000100.
    system.requestTime = 1700000200;
    EXPECT_EQ(AddDatabaseLink(did, otherID), first);
    EXPECT_EQ(InnerMTime(), 1700000100) << "a link already there changes nothing";
    EXPECT_EQ(List()->GetCount(), 3);

    // Removing a database doesn't touch the lists that link to it. The dead link stays, and the
    // count stays at 3, until a call that works on the list drops it.
    databases->Remove(gone);
    CommitAll();
    EXPECT_EQ(List()->GetCount(), 3) << "kept until the list changes";
    // No link has this id, yet the call still drops the dead link and stamps the time: 3 links
    // become 2.
    RemoveLink(did, 999999);
    EXPECT_EQ(InnerMTime(), 1700000200);
    ASSERT_EQ(List()->GetCount(), 2);
    EXPECT_FALSE(List()->ContainsID(toGone));
    // The links that remain keep their ids and contents when another one is dropped.
    EXPECT_EQ(List()->GetByID(first)->GetProperty("DID")->GetDWord(), otherID);
    EXPECT_EQ(Text(List()->GetByID(web), "Alias"), "Example");
    RemoveLink(did, first);
    CommitAll();
    ASSERT_EQ(List()->GetCount(), 1);
    EXPECT_TRUE(List()->ContainsID(web));
    EXPECT_EQ(Text(GetCustomize(inner), "Logo"), "Default") << "made with its defaults";
}

// The counterpart of the unchanged stamp above: the add finds its link and returns the old id, but
// the dead link goes in the same call, so 2 links become 1 and the time is stamped.
TEST_F(HDBMyLinksTest, ALinkFoundAgainStillDropsTheLinksToDeletedDatabases)
{
    const uint32_t otherID = NewDatabase("Customers")->GetID();
    HDBDatabase* gone = NewDatabase("Old");
    system.requestTime = 1700000100;
    const uint32_t first = AddDatabaseLink(did, otherID);
    AddDatabaseLink(did, gone->GetID());
    databases->Remove(gone);
    CommitAll();
    system.requestTime = 1700000200;
    EXPECT_EQ(AddDatabaseLink(did, otherID), first);
    ASSERT_EQ(List()->GetCount(), 1);
    EXPECT_EQ(InnerMTime(), 1700000200) << "the list changed";
}

TEST_F(HDBMyLinksTest, AddressesThatAreNoLongerAllowedGoOnImport)
{
    HDBMyLinks* list = GetLinks(did);
    // Set directly on the link and so past the check in AddURLLink, as addresses in imported data
    // would be.
    for (const char* url : {"javascript:alert(1)", "https://example.com", "file:///etc/passwd", "//evil", "rel"})
        NewMyLink(list)->SetProperty("URL", url);
    HDBDatabase* other = NewDatabase("Customers");
    NewMyLink(list)->SetProperty("DID", other->GetID());
    RemoveDisallowedLinks(inner);
    CommitAll();
    std::string kept;
    // Joined in list order, so the one comparison below covers which links stay, that their order
    // holds, and that a link with a DID and no URL is not taken for a refused address.
    EveryCollectionMember(List(), [&](HObject* link) {
        kept += link->GetProperty("DID")->IsEmpty() ? Text(link, "URL") : "db";
        kept += ";";
    });
    EXPECT_EQ(kept, "https://example.com;rel;db;");
    HDBDatabase* bare = NewDatabase("Bare");
    // Cleaning a database without links must not make a list as a side effect.
    RemoveDisallowedLinks(InnerOf(bare));
    EXPECT_EQ(FindLinks(InnerOf(bare)), nullptr);
    // A file from elsewhere is cleaned whatever class its list has.
    HObject* foreign = InnerOf(NewDatabase("Foreign"));
    // A plain "List" of plain "Object" members takes the place of HDBMyLinks, so the cleaning must
    // work through the collection interface and the "URL" property alone.
    HObject* customize = GetChildObject(foreign, "Customize", IFACE_TARGET, "Object");
    auto* plain = InterfaceOf<HCollection>(GetChildObject(customize, "Links", IFACE_COLLECTION, "List"));
    for (const char* url : {"//evil", "https://example.com", "JaVaScRiPt:x"}) {
        HPersist* link = CreateObjectByClassName("Object", customize);
        ASSERT_EQ(plain->Add(link), 1);
        link->SetProperty("URL", url);
    }
    RemoveDisallowedLinks(foreign);
    // Asserted before the walk, because a walk over an empty list would check nothing and pass.
    ASSERT_EQ(plain->GetCount(), 1);
    EveryCollectionMember(customize->GetObject("Links"),
                          [&](HObject* link) { EXPECT_EQ(Text(link, "URL"), "https://example.com"); });
}

TEST_F(HDBMyLinksTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    const uint32_t otherID = NewDatabase("Customers")->GetID();
    const uint32_t link = AddURLLink(did, "https://example.com", "Example");
    ExpectDesignRightTable({
        {"AddDatabaseLink", [&] { AddDatabaseLink(did, otherID); }},
        {"AddURLLink", [&] { AddURLLink(did, "https://example.org", "Org"); }},
        {"RemoveLink", [&] { RemoveLink(did, link); }},
        {"NewMyLink", [&] { NewMyLink(GetLinks(did)); }},
    });
    // The first database has had its list since the link above, where GetLinks changes nothing; on
    // a new one the same call makes the list and needs the right.
    HDBDatabase* fresh = NewDatabase("Fresh");
    Entry(Grant(fresh, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    const uint32_t freshID = fresh->GetID();
    ExpectDesignRightTable({{"GetLinks makes the list", [&] { GetLinks(freshID); }}});
}

} // namespace
