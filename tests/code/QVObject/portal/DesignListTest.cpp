// The design lists: from the design service on a real TLS server on
// loopback (fixtures/portal_server.py) or from the data folder, the format
// rules with their codes, a list that declares a document type refused
// without anything fetched for it, the standard ids, and the user's design
// objects with the reset of withdrawn themes.
#include "QVObject/portal/DesignList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PortalServer.h"
#include "PortalTestSystem.h"
#include "ThrownCode.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "script/HHttpClient.h"

namespace {

// These tests run HDesignLogic against a fresh store, with the design list read from a file in the
// scratch folder or from the loopback server. An empty designBase leaves the file as the source,
// and RequireServer sets the address that switches to the server. Each Load fills two new objects,
// so the checks after it see what that one load left behind, even when it threw. The later tests
// need no list: they check the standard ids and the design objects under the signed-in user's
// "Personal".
const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<data format_ver="1">
  <design id="tx-ocean" name="海"/>
  <design id="tx-forest" name="森"/>
  <design id="tx-ocean" name="深い海"/>
</data>
)";

class DesignLists : public PortalStoreTest {
protected:
    // The hook captures this fixture. ~BoundBizServices replaces the whole set of hooks, so
    // getNoCache goes with the others when the test ends.
    DesignLists()
    {
        services.dataFolder = scratch.Path();
        GetBizServices().getNoCache = [this](const char* url) -> HHttpResponse& {
            HHttpClient& client = services.http.GetClient();
            client.AddHeader("Cache-Control", "no-cache");
            client.AddHeader("Pragma", "no-cache");
            client.AddHeader("Expires", "-1");
            return *services.http.RequestString(HHttpClient::kGet, url, nullptr, HHttpClient::kHttp10);
        };
    }
    // Both members are set before the call, so when LoadDesignList throws they already point at
    // the new objects, and a test can still read how far the load came.
    void Load()
    {
        ids = store.CreateObject("Items");
        names = store.CreateObject("Object");
        HDesignLogic::LoadDesignList(ids, names);
    }
    std::vector<std::string> Ids()
    {
        std::vector<std::string> texts;
        HVector* list = InterfaceOf<HVector>(ids);
        for (int32_t index = 0; index < list->GetCount(); ++index)
            texts.push_back(list->GetAt(index)->GetString());
        return texts;
    }
    std::string Name(const char* id) { return names->GetProperty(id)->GetString(); }
    // Has to come before Load, because designBase is empty until this sets it.
    void RequireServer()
    {
        if (!peer.Running())
            GTEST_SKIP() << "the portal server cannot start: " << peer.Failure();
        services.designBase = peer.URL("/design/");
    }

    // Declared before services, so SSL_CERT_FILE is set before the HTTP service is made and unset
    // after that service is gone.
    PortalServer peer;
    BoundBizServices services;
    HObject* ids = nullptr;
    HObject* names = nullptr;
};

// kList names "tx-ocean" twice. The id list keeps both entries, while the names are properties
// under the id, so the second name replaces the first.
TEST_F(DesignLists, TheServicesListGivesTheIdsInOrderAndTheLastNameOfEach)
{
    RequireServer();
    peer.Serve("design/designlist.xml", kList);
    Load();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"tx-ocean", "tx-forest", "tx-ocean"}));
    EXPECT_EQ(Name("tx-ocean"), "深い海");
    EXPECT_EQ(Name("tx-forest"), "森");
    const std::vector<picojson::value> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].get("path").to_str(), "/design/designlist.xml");
    EXPECT_EQ(requests[0].get("version").to_str(), "HTTP/1.0");
    std::string lines;
    for (const picojson::value& line : requests[0].get("headers").get<picojson::array>())
        lines += line.get(0).to_str() + ": " + line.get(1).to_str() + "\n";
    // The whole header block is compared, so one more header, a missing one or another order fails
    // the test.
    EXPECT_EQ(lines, "Host: 127.0.0.1:" + std::to_string(peer.port) +
                         "\nCache-Control: no-cache\nPragma: no-cache\nExpires: -1\n");
}

// The server runs but has no such file and answers 404, while a good list lies in the data folder.
// The second address uses a free port where the test starts no server. Neither load throws; both
// leave the new objects empty.
TEST_F(DesignLists, AFailedDownloadGivesNothingAndTheLocalListIsNotUsed)
{
    RequireServer();
    scratch.Write("designlist.xml", kList);
    Load();
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(services.recorded, std::vector<int>{404});
    services.designBase = "https://127.0.0.1:" + std::to_string(FindFreePort()) + "/";
    Load();
    EXPECT_TRUE(Ids().empty());
    EXPECT_TRUE(names->GetProperty("tx-ocean")->IsEmpty());
}

// The outside files are served over plain HTTP into the same request log, so a single logged path
// proves that none of them was asked for.
TEST_F(DesignLists, AListDeclaringADocumentTypeIsRefusedWithoutFetchingIt)
{
    RequireServer();
    peer.Serve("design/designlist.xml",
               peer.DeclaringOutsideEntities("data", "<data format_ver=\"1\"><design id=\"x\" name=\"&e;\"/></data>"));
    EXPECT_EQ(ThrownCode<HServerException>([&] { Load(); }), 101);
    EXPECT_TRUE(Ids().empty());
    EXPECT_EQ(peer.RequestedPaths(), std::vector<std::string>{"/design/designlist.xml"});
}

// With designBase empty the file decides: none gives an empty list without an error, and a
// directory under that name counts as none. The file has to be removed first, because the
// directory takes the same path.
TEST_F(DesignLists, TheLocalListIsReadWithoutAService)
{
    Load();
    EXPECT_TRUE(Ids().empty());
    scratch.Write("designlist.xml", kList);
    Load();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"tx-ocean", "tx-forest", "tx-ocean"}));
    EXPECT_EQ(Name("tx-ocean"), "深い海");
    std::filesystem::remove(scratch / "designlist.xml");
    std::filesystem::create_directory(scratch / "designlist.xml");  // no file of that name
    Load();
    EXPECT_TRUE(Ids().empty());
}

TEST_F(DesignLists, TheFormatRules)
{
    // The field qv picks the exception type to catch, HQVException or HServerException. ids is
    // what the list holds after the load: designs before the faulty one stay, so "a" followed by a
    // design without a name throws 10204 and leaves {"a"}.
    struct Case {
        const char* what;
        std::string text;
        int code;  // -1: accepted
        bool qv;
        std::vector<std::string> ids;
    } const cases[] = {
        {"version 01", R"(<data format_ver="01"><design id="a" name="A"/></data>)", -1, false, {"a"}},
        {"version 2", R"(<data format_ver="2"><design id="a" name="A"/></data>)", 14206, true, {}},
        {"no version", R"(<data><design id="a" name="A"/></data>)", 10204, false, {}},
        {"no designs", R"(<data format_ver="1"/>)", 10204, false, {}},
        {"a design without name", R"(<data format_ver="1"><design id="a" name="A"/><design id="b"/></data>)",
         10204, false, {"a"}},
        {"a design without id", R"(<data format_ver="1"><design name="B"/></data>)", 10204, false, {}},
        {"a design with an empty id", R"(<data format_ver="1"><design id="a" name="A"/><design id="" name="B"/></data>)",
         10204, false, {"a"}},
        {"not XML", "designs: a, b", 101, false, {}},
        {"an internal entity", R"(<!DOCTYPE data [<!ENTITY n "N">]><data format_ver="1"><design id="a" name="&n;"/></data>)",
         101, false, {}},
    };
    for (const Case& c : cases) {
        scratch.Write("designlist.xml", c.text);
        const int code = c.qv ? ThrownCode<HQVException>([&] { Load(); })
                              : ThrownCode<HServerException>([&] { Load(); });
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(Ids(), c.ids) << c.what;
    }
}

// Letter case does not matter, but the whole id has to match: "std-flat-blue2" only begins like a
// standard one. Null is an accepted argument and gives false.
TEST(DesignIds, TheThreeStandardDesigns)
{
    struct Case {
        const char* id;
        bool standard;
    } const cases[] = {
        {"std-balvik", true},   {"STD-FLAT-BLUE", true}, {"std-sweets-pink", true},
        {"std-flat-blue2", false}, {"", false},          {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HDesignLogic::IsStandardDesign(c.id), c.standard) << (c.id ? c.id : "(null)");
}

using DesignObjects = PortalStoreTest;

TEST_F(DesignObjects, WithdrawnThemesAreReset)
{
    struct Case {
        const char* design;
        bool reset;
    } const cases[] = {
        {"theme-white", true}, {"THEME-Shocker2", true}, {"theme-silver", true},
        {"std-flat-blue", false}, {"theme-red", false},
    };
    // Kept for the end of the test, which checks that the resets left this same object under
    // TopPage.
    HObject* customDesign = HDesignLogic::GetCustomDesign();
    HObject* topPage = GetChildObject(system.GetObject("Personal"), "TopPage", IFACE_TARGET, nullptr);
    // Both properties are written anew for each case, since the case before may have cleared them.
    // They go together or stay together. "theme-red" is kept, so the prefix "theme-" alone does
    // not cause a reset.
    for (const Case& c : cases) {
        topPage->SetProperty("TX9Design", c.design);
        topPage->SetProperty("LastModified", HValue().SetTimeStamp(1700000000));
        HDesignLogic::ResetOldTheme();
        EXPECT_EQ(topPage->GetProperty("TX9Design")->IsEmpty(), c.reset) << c.design;
        EXPECT_EQ(topPage->GetProperty("LastModified")->IsEmpty(), c.reset) << c.design;
    }
    EXPECT_EQ(GetChildObject(topPage, "CustomDesign", IFACE_TARGET, nullptr), customDesign);
    EXPECT_EQ(HDesignLogic::GetCustomDesign(), customDesign);
}

// ActAs(0) leaves no login user, and both calls then throw instead of returning nothing.
TEST_F(DesignObjects, AGuestHasNone)
{
    ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([] { HDesignLogic::GetCustomDesign(); }), 10102);
    EXPECT_EQ(ThrownCode<HServerException>([] { HDesignLogic::ResetOldTheme(); }), 10102);
}

} // namespace
