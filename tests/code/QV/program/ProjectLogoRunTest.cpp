// Project logos through the server's real file-action queue: the upload
// lands in the file area under the logo's id only once the queue runs, and
// the replaced, removed or deleted logo's file goes.
#include <filesystem>
#include <string>

#include "../QVObject/project/ProjectTestSupport.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HServerFileActions.h"
#include "QVObject/project/ProjectChanges.h"
#include "QVObject/project/ProjectEntry.h"
#include "QVObject/project/ProjectLogo.h"

namespace {

using namespace HProjectLogic;

class ProjectLogoRunTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        system.fileDirectory = scratch / "files";
        std::filesystem::create_directories(system.fileDirectory + "/Project");
        // File actions go to the fixture's own queue and stay pending until the test calls
        // RunFileActions, so the test can look at the disk before and after.
        system.runner = &queue;
        As(creator);
    }
    void TearDown() override
    {
        // The items are deleted here and not in the test body, so they outlive the project calls
        // and queue runs that use them.
        for (HFileItem* upload : uploads)
            delete upload;
    }

    HFileItem* Upload(const std::string& name, const std::string& bytes)
    {
        auto* upload = new HFileItem;
        uploads.push_back(upload);
        upload->SetName("File");
        upload->GetValue().SetString(name.c_str());
        // The item is already in the list, so numbering starts at upload1 and two uploads of one
        // test do not overwrite each other's bytes.
        const std::string path = scratch.Write("upload" + std::to_string(uploads.size()), bytes);
        EXPECT_EQ(upload->SetFile("image/png", path.c_str()), 1);
        return upload;
    }
    std::string LogoFile(HObject* project) const
    {
        // The file is named after the logo's own id, not the project's, so a replacement gets a
        // new path. Without a logo the result is an empty string.
        HObject* logo = project->GetObject("Logo");
        return logo ? system.fileDirectory + "/Project/" + std::to_string(logo->GetID()) : "";
    }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    HServerFileActions queue;
    std::vector<HFileItem*> uploads;
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "first";
};

TEST_F(ProjectLogoRunTest, TheLogoFileFollowsTheProject)
{
    HProperties args;
    args.Add("Name")->GetValue().SetString("With logo");
    args.Add("UID")->GetValue().SetString(std::to_string(leader->GetID()).c_str());
    const uint32_t pid = EntryProject(args, Day(2025, 1, 1), Day(2025, 2, 1), Upload("a.png", png));
    args.DeleteAll();
    HProject* project = GetProject(pid, false);
    const std::string first = LogoFile(project);
    EXPECT_FALSE(Exists(first));
    queue.RunFileActions();
    EXPECT_EQ(ScratchDirectory::Read(first), png);

    const std::string gif = "GIF89a second";
    SetLogo(pid, Upload("b.gif", gif));
    const std::string second = LogoFile(project);
    EXPECT_NE(second, first);
    // Replacing the logo only queues the work as well: the old file stays until the next run,
    // which removes it and writes the new one.
    EXPECT_TRUE(Exists(first));
    queue.RunFileActions();
    EXPECT_FALSE(Exists(first));
    EXPECT_EQ(ScratchDirectory::Read(second), gif);

    DeleteProject(pid);
    queue.RunFileActions();
    EXPECT_FALSE(Exists(second));
    // An empty directory also rules out leftovers under other names, which the check on the second
    // path would miss.
    EXPECT_TRUE(std::filesystem::is_empty(system.fileDirectory + "/Project"));
}

} // namespace
