// The sample conversion's use of the request's stores and file actions,
// through the program's bindings on a real installation: a bulletin
// template's files become draft files of its user, written at once with
// their bytes and left in the sample folder; names that would leave the
// file folder, name a sub folder, a link or no file are refused before
// anything is written; the hosted first sign-in's conversion commits what
// it made (in a GET request, whose stores would open read-only) and lets
// the signing-in user go on; and a sign-in converts only while the
// installation's flag asks for it, once, with the placeholder's part
// handed to the user.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DataSystemFixture.h"
#include "QV/program/AdminHooks.h"
#include "QVObject/admin/SampleDataConvert.h"
#include "QVObject/admin/SampleDataFiles.h"
#include "QVObject/admin/SampleDataTemplates.h"
#include "QVObject/admin/UserSwitchHooks.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SampleDataFirstSignIn : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        InstallAdminHooks();
        MakeMainStore({}, {"taro", "hanako"});
        MakeCalendarStore();
        std::filesystem::create_directories(scratch / "tx5/file/sub");
        std::ofstream(scratch / "tx5/file/手順書.txt", std::ios::binary) << "manual\r\n";
        std::ofstream(scratch / "tx5/file/plan.pdf", std::ios::binary) << std::string("%PDF\0\x01\xff", 7);
        std::ofstream(scratch / "tx5/file/sub/inner.txt") << "inner";
        std::ofstream(scratch / "tx5/outside.txt") << "outside";
        std::filesystem::create_symlink(scratch / "tx5/outside.txt", scratch / "tx5/file/link.txt");
    }
    void MakeCalendarStore()
    {
        HSQLiteDatabase calendar;
        ASSERT_TRUE(calendar.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(calendar.SetObject("Calendar", calendar.CreateObject("Object")), 1);
        ASSERT_TRUE(calendar.Commit(1));
        ASSERT_TRUE(calendar.Close(nullptr));
    }
    // A phone-memo template for the user of that name, imported by taro as
    // the administrator from a posted form.
    void ImportMemoTemplate(const char* forName, const std::map<std::string, const char*>& names)
    {
        ASSERT_EQ(RunRequest(HServer::kPost, {},
                             [&](TestRootSystem& system) {
                                 system.LogIn(userIDs["taro"]);
                                 system.OpenForWriting("Quaden");
                                 HCollection* users = InterfaceOf<HCollection>(system.GetUsers());
                                 for (const auto& [account, name] : names)
                                     users->GetByID(userIDs[account])->SetProperty("Name", name);
                                 system.admin = true;
                                 system.formPost = true;
                                 ASSERT_EQ(ImportUserMemoRow({"佐藤", "", "折り返し", "山田様", "03-0000", "至急",
                                                              forName}),
                                           0);
                             }),
                  0);
    }
    // In a request of taro: the Tel of his one phone memo ("no memo"), and
    // whether the templates are still there.
    void NoteMemoAndTemplates()
    {
        EXPECT_EQ(RunRequest(HServer::kGet, {},
                             [&](TestRootSystem& system) {
                                 system.LogIn(userIDs["taro"]);
                                 HObject* data = FindCalendarUserEntry(userIDs["taro"]);
                                 HCollection* list = data ? InterfaceOf<HCollection>(data->GetObject("Memos")) : nullptr;
                                 Note(list && list->GetCount() == 1
                                          ? list->GetHead()->GetProperty("Tel")->GetString()
                                          : "no memo");
                                 Note(GetGeneralSystem()->GetObject("Quaden")->GetObject("Sample") ? "templates kept"
                                                                                                    : "templates gone");
                             }),
                  0);
    }
    void TearDown() override
    {
        SetUserSwitchHooks({});
        DataSystemFixture::TearDown();
    }
    // A bulletin template of the main store holding the names as its "Files".
    static HObject* Template(std::initializer_list<const char*> names)
    {
        HObject* entry = GetChildObject(GetGeneralSystem()->GetObject("Quaden"), "Template", IFACE_TARGET, "Object");
        auto* files = InterfaceOf<HVector>(GetChildObject(entry, "Files", IFACE_VECTOR, "Items"));
        for (const char* name : names)
            files->Add(HValue().SetString(name));
        return entry;
    }
    std::filesystem::path DraftFile(const char* account, uint32_t id)
    {
        return scratch / ("tx5/file/Personal/" + std::to_string(userIDs[account]) + "/" + std::to_string(id));
    }
};

TEST_F(SampleDataFirstSignIn, TheTemplatesFilesBecomeDraftFilesOfTheActingUser)
{
    EXPECT_EQ(RunRequest(HServer::kPost, {},
                         [&](TestRootSystem& system) {
                             system.LogIn(userIDs["taro"]);
                             system.OpenForWriting("Quaden");
                             const std::vector<uint32_t> drafts = AddSampleDraftFiles(Template({"手順書.txt", "", "plan.pdf"}));
                             // Written already, before the request commits.
                             for (uint32_t id : drafts)
                                 Note(std::filesystem::exists(DraftFile("taro", id)) ? "written" : "missing");
                         }),
              0);
    EXPECT_EQ(Notes(), "written\nwritten\n");
    const std::vector<std::string> files = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(
                 scratch / ("tx5/file/Personal/" + std::to_string(userIDs["taro"]))))
            found.push_back(Bytes(entry.path()));
        std::sort(found.begin(), found.end());
        return found;
    }();
    EXPECT_EQ(files, (std::vector<std::string>{std::string("%PDF\0\x01\xff", 7), "manual\r\n"}));
    // The sample folder keeps its files for the next template.
    EXPECT_EQ(Bytes(scratch / "tx5/file/手順書.txt"), "manual\r\n");
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/plan.pdf"));
}

TEST_F(SampleDataFirstSignIn, NamesOutsideTheFileFolderAreRefusedBeforeAnythingIsWritten)
{
    const char* refused[] = {"../outside.txt", "/etc/hostname", "sub/inner.txt", "sub\\inner.txt", ".", "..",
                             "missing.txt", "sub", "link.txt"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunRequest(HServer::kPost, {},
                             [&](TestRootSystem& system) {
                                 system.LogIn(userIDs["taro"]);
                                 // The good name comes first: it is not written either.
                                 AddSampleDraftFiles(Template({"plan.pdf", name}));
                             }),
                  10302);
        EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/file/Personal"));
    }
    EXPECT_EQ(Bytes(scratch / "tx5/outside.txt"), "outside");
}

TEST_F(SampleDataFirstSignIn, TheHostedConversionKeepsWhatItMadeAndTheUserGoesOn)
{
    ImportMemoTemplate("山田 太郎", {{"taro", "山田 太郎"}});
    // A plain request: neither administrator nor posted form.
    EXPECT_EQ(RunRequest(HServer::kGet, {},
                         [&](TestRootSystem& system) {
                             system.LogIn(userIDs["taro"]);
                             // The sign-in that runs it has the main store open for writing.
                             system.OpenForWriting("Quaden");
                             ConvertSampleDataForCloudUser();
                             HObject* user = system.GetLoginUser();
                             Note(user && user->GetID() == userIDs["taro"] ? "taro goes on" : "nobody");
                         }),
              0);
    NoteMemoAndTemplates();
    EXPECT_EQ(Notes(), "taro goes on\n03-0000\ntemplates gone\n");
}

TEST_F(SampleDataFirstSignIn, TheFirstSignInOfAHostedInstallationConvertsThePlaceholdersTemplatesOnce)
{
    struct Case {
        std::map<std::string, int> config;
        const char* expected;
    } cases[] = {
        {{}, "no memo\ntemplates kept\n"},
        {{{"ToAddCloudSampleData", 1}}, "03-0000\ntemplates gone\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        MakeMainStore(c.config, {"taro", "placeholder"});
        std::filesystem::remove(scratch / "tx5/data/calendar.odbx");
        std::filesystem::remove(scratch / "notes");
        MakeCalendarStore();
        ImportMemoTemplate("CLOUD_LOGINUSER", {{"taro", "山田 太郎"}, {"placeholder", "CLOUD_LOGINUSER"}});
        for (int signIn = 0; signIn < 2; ++signIn) {
            EXPECT_EQ(RunRequest(HServer::kPost, {{"nopostlogin", "1"}},
                                 [&](TestRootSystem& system) {
                                     system.LogIn(userIDs["taro"]);
                                     system.OnLogin(true);
                                 }),
                      0);
        }
        NoteMemoAndTemplates();
        EXPECT_EQ(Notes(), c.expected);
        EXPECT_EQ(ReadStore("quaden.odbx",
                            [](HSQLiteDatabase& store) {
                                return std::to_string(
                                    store.GetObject("Config")->GetProperty("ToAddCloudSampleData")->GetInt());
                            }),
                  "0");
    }
}

} // namespace
