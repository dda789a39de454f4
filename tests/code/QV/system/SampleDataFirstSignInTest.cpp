// The sample conversion's use of the request's stores and file actions,
// through the program's bindings on a real installation: a bulletin
// template's files become draft files of its user, written at once with
// their bytes and left in the sample folder; names that would leave the
// file folder, name a sub folder or no file are refused before anything is
// written; and the hosted first sign-in's conversion commits what it made
// and lets the signing-in user go on.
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
#include "TXTools/HValue.h"
#include "objects/HGeneralSystem.h"
#include "objects/HVector.h"
#include "objects/ObjectLookup.h"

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
        HSQLiteDatabase calendar;
        ASSERT_TRUE(calendar.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(calendar.SetObject("Calendar", calendar.CreateObject("Object")), 1);
        ASSERT_TRUE(calendar.Commit(1));
        ASSERT_TRUE(calendar.Close(nullptr));
        std::filesystem::create_directories(scratch / "tx5/file/sub");
        std::ofstream(scratch / "tx5/file/手順書.txt", std::ios::binary) << "manual\r\n";
        std::ofstream(scratch / "tx5/file/plan.pdf", std::ios::binary) << std::string("%PDF\0\x01\xff", 7);
        std::ofstream(scratch / "tx5/file/sub/inner.txt") << "inner";
        std::ofstream(scratch / "tx5/outside.txt") << "outside";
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
                             "missing.txt", "sub"};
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
    ASSERT_EQ(RunRequest(HServer::kPost, {},
                         [&](TestRootSystem& system) {
                             system.LogIn(userIDs["taro"]);
                             system.OpenForWriting("Quaden");
                             system.GetLoginUser()->SetProperty("Name", "山田 太郎");
                             system.admin = true;
                             ASSERT_EQ(ImportUserMemoRow({"佐藤", "", "折り返し", "山田様", "03-0000", "至急",
                                                          "山田 太郎"}),
                                       0);
                         }),
              0);
    // A plain sign-in request: neither administrator nor posted form.
    EXPECT_EQ(RunRequest(HServer::kGet, {},
                         [&](TestRootSystem& system) {
                             system.LogIn(userIDs["taro"]);
                             // The sign-in that runs it has the main store open for writing.
                             system.OpenForWriting("Quaden");
                             ConvertSampleDataForCloudUser();
                             HObject* user = system.GetLoginUser();
                             Note(user && user->GetID() == userIDs["taro"] ? "taro goes on" : "nobody");
                             Note(GetGeneralSystem()->GetObject("Quaden")->GetObject("Sample") ? "templates kept"
                                                                                                : "templates gone");
                         }),
              0);
    EXPECT_EQ(RunRequest(HServer::kGet, {},
                         [&](TestRootSystem& system) {
                             system.LogIn(userIDs["taro"]);
                             HObject* memos = GetCalendarUserData(userIDs["taro"])->GetObject("Memos");
                             HCollection* list = InterfaceOf<HCollection>(memos);
                             Note(list && list->GetCount() == 1 ? list->GetHead()->GetProperty("Tel")->GetString()
                                                                : "no memo");
                             Note(GetGeneralSystem()->GetObject("Quaden")->GetObject("Sample") ? "templates kept"
                                                                                                : "templates gone");
                         }),
              0);
    EXPECT_EQ(Notes(), "taro goes on\ntemplates gone\n03-0000\ntemplates gone\n");
}

} // namespace
