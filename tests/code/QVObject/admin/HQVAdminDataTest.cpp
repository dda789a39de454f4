// The admin data file: how its lines read, what a save writes (read back by
// the reader itself), and that a file that
// is there but cannot be read is neither trusted nor written over.
#include "QVObject/admin/HQVAdminData.h"
#include "QVObject/admin/HQVAdminIDs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "TXTools/files/UserDirectory.h"

namespace {

// Each test gets its own scratch user directory with an empty tx5/data folder, so no admin file
// exists until the test writes one. The user directory is set for the whole process, which is why
// the destructor takes it back; otherwise later tests would look in a deleted folder.
class AdminData : public testing::Test {
protected:
    AdminData()
    {
        SetUserDirectory(scratch.Path().c_str());
        std::filesystem::create_directories(scratch / "tx5/data");
    }
    ~AdminData() override { SetUserDirectory(nullptr); }

    std::filesystem::path File() const { return scratch / "tx5/data/admin"; }
    // Binary mode keeps "\r\n" and "\n" exactly as the test spells them. The temporary stream
    // closes at the end of the statement, so the text is on disk before a reader opens the file.
    void Write(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }
    std::string Read() const
    {
        std::ifstream file(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    static std::vector<uint32_t> Walk(HQVAdminIDs& ids)
    {
        std::vector<uint32_t> walked;
        for (HVectorIterator* it = ids.GetIterator(); it->HasNext();)
            walked.push_back(it->GetNext()->GetDWord());
        return walked;
    }

    ScratchDirectory scratch;
};

} // namespace

TEST_F(AdminData, LinesReadAsWritten)
{
    // The first line splits at its first colon, and the time ends at the next one: "d:12:34" gives
    // digest "d" and time 12. Without a colon the whole line is the digest and the time is 0.
    // Below it, only lines made wholly of digits count as ids, so "1a" and " 7" are dropped, "007"
    // is 7, and 0 is no id.
    const struct {
        const char* text;
        const char* digest;
        int32_t setTime;
        bool all, user, guest;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"d1:1700000000\r\n", "d1", 1700000000, false, false, false, {}},
        {"wholeline\r\nALL\r\n", "wholeline", 0, true, false, false, {}},
        {"d:12:34\nuser\nGuest\n", "d", 12, false, true, true, {}},
        {"d:\r\n12\r\n0\r\n1a\r\n 7\r\n007\r\nAlle\r\n4294967295\r\n", "d", 0, false, false, false, {12, 7, 4294967295u}},
        {"\r\nAll\r\n", "", 0, true, false, false, {}},
        {"", "", 0, false, false, false, {}},
    };
    for (const auto& c : cases) {
        Write(c.text);
        HQVAdminData data;
        EXPECT_EQ(std::string(data.GetPasswordDigest().GetText()), c.digest) << c.text;
        EXPECT_EQ(data.GetPasswordTime(), c.setTime) << c.text;
        EXPECT_EQ(data.IsAll(), c.all) << c.text;
        EXPECT_EQ(data.IsUser(), c.user) << c.text;
        EXPECT_EQ(data.IsGuest(), c.guest) << c.text;
        EXPECT_EQ(data.GetIDs(), c.ids) << c.text;
    }
}

TEST_F(AdminData, AMissingFileHoldsNothing)
{
    HQVAdminData data;
    EXPECT_TRUE(data.GetPasswordDigest().IsEmpty());
    EXPECT_FALSE(data.IsAll() || data.IsUser() || data.IsGuest());
    EXPECT_TRUE(data.GetIDs().empty());
}

TEST_F(AdminData, SaveWritesTheWordsThenTheIdsInOrder)
{
    Write("old:5\r\nGuest\r\n30\r\nnoise\r\n10\r\nall\r\n");
    HQVAdminData data;
    data.Save();
    // "all" is recognised in any case but written back as "All", "noise" is lost, and the ids keep
    // their file order of 30 before 10 instead of being sorted.
    EXPECT_EQ(Read(), "old:5\r\nAll\r\nGuest\r\n30\r\n10\r\n");
    data.SetPassword("new", 77);
    data.Reset();
    data.SetUser(true);
    // An id of 0 is ignored on adding, just as it is on reading, so only 9 reaches the file.
    data.AddID(0);
    data.AddID(9);
    data.Save();
    EXPECT_EQ(Read(), "new:77\r\nUser\r\n9\r\n") << "Reset keeps the password";
    HQVAdminData again;
    EXPECT_EQ(std::string(again.GetPasswordDigest().GetText()), "new");
    EXPECT_EQ(again.GetIDs(), std::vector<uint32_t>{9});
    EXPECT_TRUE(again.IsUser() && again.IsIdListed(9) && !again.IsIdListed(0));
}

// Reset counts as the reading: the file is not read over what the caller
// fills in afterwards.
TEST_F(AdminData, ResetIsTheReading)
{
    HQVAdminData data;
    data.Reset();
    // Written after Reset on purpose: if a getter still read the file, the digest "late" and the
    // All flag would show up below.
    Write("late:1\r\nAll\r\n");
    EXPECT_FALSE(data.IsAll());
    EXPECT_TRUE(data.GetPasswordDigest().IsEmpty());
}

TEST_F(AdminData, SaveFailuresAreReported)
{
    std::filesystem::remove_all(scratch / "tx5/data");
    HQVAdminData noFolder;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { noFolder.Save(); }), 3);
}

// Something at the path that cannot be read (here a folder) is no password
// and no list, and a save would lose what it holds.
TEST_F(AdminData, AnUnreadableFileIsNeitherTrustedNorReplaced)
{
    // A folder at the file's path exists but cannot be opened as a file, which separates this case
    // from a missing file, where saving is allowed.
    std::filesystem::create_directory(File());
    HQVAdminData data;
    EXPECT_TRUE(data.GetPasswordDigest().IsEmpty());
    data.SetPassword("d", 1);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { data.Save(); }), 3);
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(AdminData, TheIdsAsAValueVector)
{
    Write("d:1\r\n5\r\nUser\r\n3\r\n");
    HQVAdminData data;
    HQVAdminIDs ids(data);
    EXPECT_EQ(InterfaceOf<HVector>(&ids), static_cast<HVector*>(&ids));
    EXPECT_EQ(ids.GetInterface(IFACE_COLLECTION), nullptr);
    EXPECT_EQ(ids.GetCount(), 2);
    EXPECT_EQ(Walk(ids), (std::vector<uint32_t>{5, 3}));
    EXPECT_EQ(Walk(ids), (std::vector<uint32_t>{5, 3})) << "each walk starts at the first";
    // Past the two complete walks, GetNext on the vector itself throws instead of handing out a
    // value.
    EXPECT_THROW(ids.GetNext(), HInvalidArgumentException);
}
