// A database's operation-log settings: found only as the stored class,
// which operations they switch on, read back after a reload, and who may
// change them (the system administrator, or the database's designer while
// "LibraryAdmin" lets its administrators).
#include <gtest/gtest.h>

#include <memory>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "objects/model/HProperties.h"

namespace {

// Adds a builder for the settings' arguments to the design-right fixture, which supplies the table
// of users and the change counts used below.
class HDBLibraryLogConfTest : public DBDesignRightTest {
protected:
    // The request's arguments, replaced by each call.
    const HProperties& Arguments(std::initializer_list<std::pair<const char*, int>> values, const char* extend = "")
    {
        // Each call replaces the former set, so the returned reference holds only until the next
        // call. No test may keep two at once.
        HProperties& arguments = *(m_arguments = std::make_unique<HProperties>());
        for (const auto& [name, value] : values)
            arguments.Add(name)->GetValue().SetInt(value);
        // Always present, empty by default, unlike the switches, of which only the listed ones are
        // added.
        arguments.Add("Extend")->GetValue().SetString(extend);
        return arguments;
    }

private:
    std::unique_ptr<HProperties> m_arguments;
};

TEST_F(HDBLibraryLogConfTest, OnlyTheStoredClassCountsAsSettings)
{
    EXPECT_EQ(FindLibraryLogConf(inner), nullptr);
    EXPECT_FALSE(IsLibraryLogEnabled(did, "AddRecord")) << "a database without \"Log\" logs nothing";
    // Puts a plain object under the name "Log", to show that the name alone isn't enough.
    static_cast<HTarget*>(inner)->SetObject("Log", store->CreateObject("Object"));
    EXPECT_EQ(FindLibraryLogConf(inner), nullptr);
    // The foreign object is reported with 502 and not replaced, so creation works only after it
    // has been removed.
    EXPECT_EQ(ThrownCode([&] { GetOrCreateLibraryLogConf(inner); }), 502);
    inner->RemoveObject("Log");
    HDBLibraryLogConf* made = GetOrCreateLibraryLogConfByDID(did);
    // Lookup by database id and by inner object must reach the same stored object, not a second
    // one.
    EXPECT_EQ(FindLibraryLogConfByDID(did), made);
    EXPECT_EQ(GetOrCreateLibraryLogConf(inner), made);
}

TEST_F(HDBLibraryLogConfTest, TheStoredSwitchesSayWhichOperationsAreLogged)
{
    SetLibraryLogSettings(did, false, Arguments({{"AddRecord", 1}, {"EditRecord", 0}, {"ReLookup", 1}}, "%12F"));
    CommitAll();
    struct Case {
        const char* key;
        bool logged;
    } cases[] = {{"AddRecord", true}, {"EditRecord", false}, {"ReLookup", true}, {"DeleteRecord", false},
                 {"FileDownload", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsLibraryLogEnabled(did, c.key), c.logged) << c.key;
    HDBLibraryLogConf* settings = FindLibraryLogConf(inner);
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(settings->GetProperty("Extend")->GetString(), "%12F");
    EXPECT_EQ(settings->GetProperty("LibraryAdmin")->GetInt(), 1) << "first settings by a designer";
    // FileIO isn't among the arguments, yet it is stored as an integer: a save writes the switches
    // it wasn't given as 0.
    EXPECT_EQ(settings->GetProperty("FileIO")->GetTag(), HValue::kInteger) << "a missing argument stores 0";
}

// The two inputs are system.admin, whether the user is the administrator, and the call's flag,
// whether it comes from the administration. The steps build on each other's stored state.
TEST_F(HDBLibraryLogConfTest, DesignersChangeTheSettingsOnlyWhileTheAdministratorLetsThem)
{
    ExpectDesignRightTable({{"SetLibraryLogSettings", [&] {
                                 SetLibraryLogSettings(did, false, Arguments({{"AddRecord", 1}}));
                             }}});
    // The system administration switches the designers out.
    system.admin = true;
    SetLibraryLogSettings(did, true, Arguments({{"LibraryAdmin", 0}, {"AddRecord", 1}}));
    CommitAll();
    system.admin = false;
    // Taken after the commit, so the refused calls are compared with the settled state and must
    // leave the stores untouched.
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(ThrownCode([&] { SetLibraryLogSettings(did, false, Arguments({{"AddRecord", 0}})); }), 13690);
    EXPECT_FALSE(AnyStoreChanged(before));
    EXPECT_TRUE(IsLibraryLogEnabled(did, "AddRecord"));
    // Asking as the administration without being the administrator is refused with a code of its
    // own, 10104, before LibraryAdmin can be set back to 1.
    EXPECT_EQ(ThrownCode([&] { SetLibraryLogSettings(did, true, Arguments({{"LibraryAdmin", 1}})); }), 10104);
    As(nullptr);
    EXPECT_EQ(ThrownCode([&] { SetLibraryLogSettings(did, true, Arguments({{"LibraryAdmin", 1}})); }), 10102);
    EXPECT_FALSE(AnyStoreChanged(before));
    // The administrator outside the administration pages lets them in again.
    As(owner);
    system.admin = true;
    SetLibraryLogSettings(did, false, Arguments({{"EditRecord", 1}}));
    // LibraryAdmin wasn't in the arguments; a save with the flag false sets it to 1 by itself,
    // which lets the designer's save below through.
    EXPECT_EQ(FindLibraryLogConf(inner)->GetProperty("LibraryAdmin")->GetInt(), 1);
    system.admin = false;
    SetLibraryLogSettings(did, false, Arguments({{"DeleteRecord", 1}}));
    EXPECT_TRUE(IsLibraryLogEnabled(did, "DeleteRecord"));
    // The former save had set EditRecord to 1. This one didn't list it, so it went back to 0: a
    // save replaces the whole set and doesn't merge.
    EXPECT_FALSE(IsLibraryLogEnabled(did, "EditRecord"));
}

} // namespace
