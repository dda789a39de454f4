// The status-file base in a scratch file folder: path components and their
// rules, the flush order, existing files, folder removals, listings, file
// times and the two name parsers (the time stamp checked against the C
// library's mktime).
#include "QVObject/common/HStatusFileManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "CLibraryLocalTime.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace {

// Gives each test its own file folder, which the manager is pointed at before the test body runs.
// The helpers go round the manager and use the disk directly, so they can check its work and play
// the part of another writer.
class StatusFileBase : public testing::Test {
protected:
    StatusFileBase() { files.SetFileFolder(scratch.Path().c_str()); }

    // The error_code form makes a missing folder read as an empty set instead of throwing.
    // Subfolders are named too, but not entered.
    std::set<std::string> Names(const std::string& folder) const
    {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / folder, error))
            names.insert(entry.path().filename().string());
        return names;
    }
    bool Exists(const std::string& path) const { return std::filesystem::exists(scratch / path); }
    // Makes the parent folders first, so a test can name a deep path at once. The last component
    // becomes a plain file, even where the manager would expect a folder.
    void Touch(const std::string& path, const std::string& bytes = "")
    {
        std::filesystem::create_directories(std::filesystem::path(scratch / path).parent_path());
        scratch.Write(path, bytes);
    }

    // Declared before the manager and so destroyed after it: the folder is still there while the
    // manager goes away.
    ScratchDirectory scratch;
    HStatusFileManager files;
};

TEST(StatusFileComponents, EmptyTextsZerosAndEmptyValuesAddNothing)
{
    // A zero passed as the constructor's number is left out, but an HValue holding the integer 0
    // adds the component 0. The largest unsigned 32-bit number must come out without a sign.
    const struct {
        HServerFileItem item;
        std::vector<std::string> expected;
    } cases[] = {
        {HServerFileItem("TimeCard", 0, "x"), {"TimeCard", "x"}},
        {HServerFileItem("TimeCard", 12, ""), {"TimeCard", "12"}},
        {HServerFileItem("", 4294967295u, nullptr), {"4294967295"}},
        {HServerFileItem().AddValue(HValue()).AddValue(HValue().SetInt(0)).AddText("a"), {"0", "a"}},
        {HServerFileItem().AddValue(HValue().SetString("")).AddNumber(3), {"3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item.GetComponents(), c.expected);
}

TEST(StatusFileComponents, PathsStayBelowTheFileFolder)
{
    // A path is refused when a component is or contains a step upwards, when it starts at the
    // root, and when there are no components at all. The dot inside 12.20230226123456 is harmless.
    const struct {
        HServerFileItem item;
        bool built;
    } cases[] = {
        {HServerFileItem("Message", 5, "12.20230226123456"), true},
        {HServerFileItem("Message", 0, ".."), false},
        {HServerFileItem().AddText("..").AddText("x"), false},
        {HServerFileItem().AddText("Message").AddText("a/../../x"), false},
        {HServerFileItem().AddText("/etc").AddText("x"), false},
        {HServerFileItem(), false},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(c.item.MakeFilePath("/files", path, false), c.built) << path;
    }
}

TEST_F(StatusFileBase, AnExistingFileIsNotTouchedAndKeepsItsTimes)
{
    Touch("Message/5/12", "kept");
    const auto written = std::filesystem::last_write_time(scratch / "Message/5/12");
    HFileStatus before;
    ASSERT_TRUE(HStatusFileManager::GetFileStatus((scratch / "Message/5/12").c_str(), before));
    // Lets the clock move on by a full second, so that a rewritten or recreated file would show a
    // different time even at one-second resolution.
    sleep(1);
    files.AddCreateFile("Message", 5, "12");
    files.Flush();
    std::ifstream in(scratch / "Message/5/12");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    EXPECT_EQ(std::filesystem::last_write_time(scratch / "Message/5/12"), written);
    HFileStatus after;
    ASSERT_TRUE(HStatusFileManager::GetFileStatus((scratch / "Message/5/12").c_str(), after));
    // The creation time is compared as well, since deleting the file and making it again would
    // change it.
    EXPECT_EQ(after.creationTime, before.creationTime);
}

TEST_F(StatusFileBase, RemovalsRunBeforeCreationsWhateverTheOrderOfQueueing)
{
    // Run in queue order, the removal on the next line would delete this file again. The file can
    // survive just because the removals come first.
    files.AddCreateFile("Message", 5, "12");
    files.AddRemoveFile("Message", 5, "12");   // missing when the flush runs
    // The empty value and the zero add no component, so this names Message/6. That folder does not
    // exist yet at the flush, which must not count as an error.
    files.AddRemoveFolder("Message", HValue(), 6, 0);
    files.AddCreateFile("Message", 6, "13");
    files.Flush();
    EXPECT_EQ(Names("Message/5"), std::set<std::string>{"12"});
    EXPECT_EQ(Names("Message/6"), std::set<std::string>{"13"});
    EXPECT_FALSE(files.HasPending());
}

TEST_F(StatusFileBase, AFolderRemovalTakesFilesMadeSinceItWasQueued)
{
    Touch("Message/Confirmed/3/9/1");
    // The components give Message/Confirmed/3/9. What lies in it is determined at the flush, not
    // here, so the file added below goes as well.
    files.AddRemoveFolder("Message", HValue().SetString("Confirmed"), 3, 9);
    Touch("Message/Confirmed/3/9/2.20230226123456");  // another request's, after the queueing
    // A sibling folder: removing 9 must not reach 10.
    Touch("Message/Confirmed/3/10/1");
    files.Flush();
    EXPECT_FALSE(Exists("Message/Confirmed/3/9"));
    EXPECT_TRUE(Exists("Message/Confirmed/3/10/1"));
}

TEST_F(StatusFileBase, AFolderNamedByItsFirstComponentAloneIsNeverRemoved)
{
    Touch("TimeCard/7/202303090900.01");
    // Empty value and zeros drop out, leaving TimeCard alone, which would take the files of all
    // users with it.
    files.AddRemoveFolder("TimeCard", HValue(), 0, 0);
    // In the item form the last component is the file name and the folder is what precedes it, as
    // with LoadFolder, so this again means TimeCard alone.
    files.AddRemoveFolder(HServerFileItem().AddText("TimeCard").AddText("0"));
    files.Flush();
    EXPECT_TRUE(Exists("TimeCard/7/202303090900.01"));
}

TEST_F(StatusFileBase, AFailedCreationDoesNotStopTheOthersAndIsRaisedAfterThem)
{
    // With a plain file at this path, Message/5/12 cannot be created. It is queued first, so the
    // good file after it proves that the flush went on.
    Touch("Message/5");  // a file where the message's folder belongs
    files.AddCreateFile("Message", 5, "12");
    files.AddCreateFile("Message", 6, "12");
    // Queueing a refused path must not throw, as this call stands outside the EXPECT_THROW; the
    // refusal surfaces in Flush.
    files.AddCreateFile(HServerFileItem().AddText("Message").AddText(".."));
    EXPECT_THROW(files.Flush(), HFileException);
    EXPECT_TRUE(Exists("Message/6/12"));
    // Failed entries leave the queue too, so a later flush does not try them again.
    EXPECT_FALSE(files.HasPending());
}

TEST_F(StatusFileBase, ClearDropsTheQueuesAndTheListing)
{
    Touch("Message/5/12");
    // Fills the listing first; otherwise the check for an empty one after Clear would prove
    // nothing.
    ASSERT_TRUE(files.LoadFolder(HServerFileItem("Message", 5, "0")));
    files.AddCreateFile("Message", 5, "13");
    files.AddRemoveFile("Message", 5, "12");
    files.AddRemoveFolder("Message", HValue(), 5, 0);
    files.Clear();
    EXPECT_FALSE(files.HasPending());
    EXPECT_TRUE(files.GetListing().empty());
    // A flush after Clear shows on disk that nothing was left over: 13 is not made and 12 is not
    // removed.
    files.Flush();
    EXPECT_EQ(Names("Message/5"), std::set<std::string>{"12"});
}

TEST_F(StatusFileBase, AFolderIsListedOnceUntilTheListingIsReset)
{
    // The working directory belongs to the whole process, so listing a folder must leave it as it
    // was; it is compared again at the end.
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    // The form that takes a path reports a missing folder as false, while the item form below
    // creates it.
    EXPECT_FALSE(files.LoadFolder((scratch / "missing").c_str()));
    ASSERT_TRUE(files.LoadFolder(HServerFileItem("Message", 5, "0")));  // made when missing
    EXPECT_TRUE(Exists("Message/5"));
    EXPECT_TRUE(files.GetListing().empty());

    Touch("Message/5/12");
    Touch("Message/5/sub/13");
    // The call succeeds but returns the old, empty listing: the files made since the first load
    // stay unseen until ResetListing.
    EXPECT_TRUE(files.LoadFolder(HServerFileItem("Message", 5, "0")));
    EXPECT_TRUE(files.GetListing().empty());
    files.ResetListing();
    ASSERT_TRUE(files.LoadFolder(HServerFileItem("Message", 5, "0")));
    ASSERT_EQ(files.GetListing().size(), 1u);  // folders are not listed
    EXPECT_EQ(files.GetListing()[0].name, "12");
    EXPECT_EQ(files.GetListing()[0].path, scratch / "Message/5/12");
    // Five seconds of tolerance allow for a slow machine between making the file and this check.
    EXPECT_NEAR(files.GetListing()[0].creationTime, time(nullptr), 5);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
}

TEST_F(StatusFileBase, AFileStatusNeedsAPlainFile)
{
    Touch("Message/5/12");
    HFileStatus status;
    EXPECT_FALSE(HStatusFileManager::GetFileStatus((scratch / "Message/5/13").c_str(), status));
    EXPECT_FALSE(HStatusFileManager::GetFileStatus((scratch / "Message/5").c_str(), status));
    ASSERT_TRUE(HStatusFileManager::GetFileStatus((scratch / "Message/5/12").c_str(), status));
    EXPECT_EQ(status.name, "12");
    EXPECT_NEAR(status.writeTime, time(nullptr), 5);

    char current[4096];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    // A bare name is completed with the working directory. No file called bare is made here, so
    // SetPath works on the text and does not need the file.
    ASSERT_TRUE(status.SetPath("bare"));
    EXPECT_EQ(status.path, std::string(current) + "/bare");
    EXPECT_EQ(status.name, "bare");
    EXPECT_FALSE(status.SetPath(""));
}

// mktime of the C library is the reference for the local time stamp.
TEST(StatusFileTimeNames, ReadFourteenDigitsAsALocalDateAndTime)
{
    // Fourteen digits are needed and what follows them is ignored, as with .01. The calendar
    // counts as well: 29 February is valid in 2024 but not in 2023, and minute 60 is refused.
    const struct {
        const char* text;
        bool valid;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    } cases[] = {
        {"20230226123456", true, 2023, 2, 26, 12, 34, 56},
        {"20230226123456.01", true, 2023, 2, 26, 12, 34, 56},
        {"20240229000000", true, 2024, 2, 29, 0, 0, 0},
        {"2023022612345", false},
        {"20231326123456", false},
        {"20230229123456", false},
        {"20230226126000", false},
        {"2023-226123456", false},
        {"", false},
    };
    for (const auto& c : cases) {
        HDateTime dateTime;
        int32_t stamp = 0;
        EXPECT_EQ(HStatusFileManager::ParseTimeName(c.text, dateTime), c.valid) << c.text;
        // Both overloads must accept and refuse the same texts, or callers wanting the stamp would
        // see other files than callers wanting the fields.
        EXPECT_EQ(HStatusFileManager::ParseTimeName(c.text, stamp), c.valid) << c.text;
        // After a refusal the outputs are not checked, so callers should rely on the return value
        // alone.
        if (!c.valid)
            continue;
        EXPECT_EQ(dateTime.date.year, c.year);
        EXPECT_EQ(dateTime.date.month, c.month);
        EXPECT_EQ(dateTime.date.day, c.day);
        EXPECT_EQ(dateTime.time.hour, c.hour);
        EXPECT_EQ(dateTime.time.minute, c.minute);
        EXPECT_EQ(dateTime.time.second, c.second);
        EXPECT_EQ(stamp, CLibraryLocalStamp(c.year, c.month, c.day, c.hour, c.minute, c.second)) << c.text;
    }
}

TEST(StatusFileUserIds, Int32TextsFitASigned32BitNumber)
{
    // Leading zeros are allowed without a sign, as in 0123, but not after a minus: -0 and -012 are
    // refused. At ten digits the value decides, so 2147483647 fits and 2147483648 does not, while
    // the negative side reaches one further.
    const struct {
        const char* text;
        bool fits;
    } cases[] = {
        {"2147483647", true},   {"2147483648", false}, {"-2147483648", true}, {"-2147483649", false},
        {"0123", true},         {"-0", false},         {"12a", false},        {"12345678901", false},
        {"-", false},           {"", false},           {"0", true},           {"-1", true},
        {"0000000001", true},   {"9999999999", false}, {"+1", false},         {"1 ", false},
        {"2147483646", true},   {"-012", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HStatusFileManager::IsInt32Text(c.text, static_cast<int32_t>(strlen(c.text))), c.fits) << c.text;
    // A null text is refused even with a positive length, so the pointer must be tested before a
    // byte is read.
    EXPECT_FALSE(HStatusFileManager::IsInt32Text(nullptr, 3));
    EXPECT_TRUE(HStatusFileManager::IsInt32Text("12x", 2));  // only the given bytes count
}

} // namespace
