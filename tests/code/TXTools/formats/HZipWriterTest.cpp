// Tests of the streaming zip writer. Archives are checked by Python's
// zipfile (fixtures/zip_reference.py: names, contents, dates and the raw
// records), by `unzip -t`, and by reading them back with our extractor.
#include "TXTools/formats/HZipWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "ScratchDirectory.h"
#include "DigestReference.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HRequestServices.h"
#include "TXTools/formats/ZipExtractor.h"
#include "ZipReference.h"

namespace {

namespace fs = std::filesystem;
using digesttest::PatternBytes;
using digesttest::ToHex;

// The request time every test archive is stamped with; the odd second is
// stored halved, so the archives carry 07:08:10.
class FixedRequestTime : public HRequestServices {
public:
    // The second is odd on purpose: zip times count in two-second units, so 11 is stored as 11 / 2
    // = 5 and reads back as 10. An even second would not show the rounding.
    HDateTime GetRequestDateTime() const override
    {
        HDateTime time;
        time.Set(2024, 5, 6, 7, 8, 11, 0);
        return time;
    }
    // Both lookups report that there is nothing to give and leave their output arguments
    // untouched. These tests depend on the time alone.
    bool GetLoginUser(uint32_t&, HBasicString<>&) const override { return false; }
    bool GetRemoteAddress(HBasicString<>&) const override { return false; }
};

// picojson keeps numbers as double, so the expected parts are doubles too. The array compares
// equal only if all six parts match in order: year, month, day, hour, minute, second.
const picojson::array kStampedDateTime = {picojson::value(2024.0), picojson::value(5.0), picojson::value(6.0),
                                          picojson::value(7.0),    picojson::value(8.0), picojson::value(10.0)};

// Reads a numeric member of a JSON object. A double holds integers exactly up to 2^53, so 32-bit
// CRCs, signatures and the offsets seen here survive the cast unchanged. A missing key yields a
// null value, on which get<double> fails instead of passing as 0.
int64_t Number(const picojson::value& object, const char* key)
{
    return static_cast<int64_t>(object.get(key).get<double>());
}

bool UnzipTestPasses(const std::string& path)
{
    // The -t option unpacks each entry in memory and checks its CRC. The path sits between single
    // quotes in a shell command, so it must not contain one itself.
    const std::string command = "unzip -tq '" + path + "' > /dev/null 2>&1";
    // Zero means that the shell ran and unzip exited without errors or warnings. If unzip is not
    // installed the shell exits with 127, so the check fails rather than passing silently.
    return std::system(command.c_str()) == 0;
}

// Installs a fixed clock around each test and supplies the scratch folder. Tests that need a
// writer without request services clear the pointer themselves, after SetUp has run.
class HZipWriterTest : public ::testing::Test {
protected:
    void SetUp() override { SetRequestServices(&requestTime); }
    // The pointer refers to a member of this fixture, which is destroyed after each test, so it
    // must be cleared before then.
    void TearDown() override { SetRequestServices(nullptr); }

    // Writes an archive to the scratch folder: add queues entries on the
    // writer, then the writer is closed.
    std::string WriteArchive(bool zip64, const std::function<void(HZipWriter&)>& add)
    {
        // The two formats get different names, so a test that loops over both keeps both archives.
        // A second call with the same flag in one test overwrites the first archive.
        const std::string path = scratch / (zip64 ? "out64.zip" : "out.zip");
        std::FILE* output = std::fopen(path.c_str(), "wb");
        {
            // The writer borrows the stream and the caller closes it. The inner block destroys the
            // writer first, so it never outlives the open stream.
            HZipWriter writer(zip64, output);
            add(writer);
            // The queued sources are read here, not in AddFile, so the files that add creates must
            // still exist at this point.
            writer.Close();
        }
        // Closing pushes out whatever stdio still buffers. The archive must be complete on disk
        // before Python, unzip or the extractor opens it.
        std::fclose(output);
        return path;
    }

    FixedRequestTime requestTime;
    ScratchDirectory scratch;
};

// One entry to archive, which also serves as the expected result: name and contents are compared
// with what comes back, and compress selects the expected method.
struct SourceFile {
    std::string name;
    std::string contents;
    bool compress;
};

// Contents that cross the 8192-byte buffers: several output buffers, an
// exact multiple of the input chunk, and nothing at all.
std::vector<SourceFile> MixedSources()
{
    // 16384 is exactly two chunks of 8192, so the input ends on a chunk boundary, while 9000 is
    // one chunk plus 808 bytes. The 50000 equal bytes compress strongly after the pattern. Each
    // empty case runs once stored and once deflated, since deflate still emits a few bytes for no
    // input.
    return {
        {"stored.txt", "plain stored text\n", false},
        {"deflated.bin", PatternBytes(100000) + std::string(50000, 'z'), true},
        {"exact.bin", PatternBytes(16384), true},
        {"stored-big.bin", PatternBytes(9000), false},
        {"empty-stored", "", false},
        {"empty-deflated", "", true},
    };
}

// Queues the sources in vector order, which the tests rely on when they match entries by index.
// The name becomes part of a scratch file name as well, so it should hold no folder separator.
void AddSources(HZipWriter& writer, const ScratchDirectory& scratch, const std::vector<SourceFile>& sources)
{
    for (const SourceFile& source : sources)
        writer.AddFile(scratch.Write("src-" + source.name, source.contents).c_str(), source.name.c_str(),
                       source.compress);
}

TEST_F(HZipWriterTest, EntriesAreReadByPythonAndPassUnzip)
{
    const std::vector<SourceFile> sources = MixedSources();
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "zip64" : "plain");
        const std::string path = WriteArchive(zip64, [&](HZipWriter& w) { AddSources(w, scratch, sources); });
        EXPECT_TRUE(UnzipTestPasses(path));
        const picojson::value archive = DescribeZip(path);
        ASSERT_TRUE(archive.is<picojson::object>());
        // Python's testzip returns the name of the first damaged entry, or None when all CRCs
        // match; None arrives here as JSON null.
        EXPECT_TRUE(archive.get("testzip").is<picojson::null>());
        const picojson::array& entries = archive.get("entries").get<picojson::array>();
        ASSERT_EQ(sources.size(), entries.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            const SourceFile& source = sources[i];
            const picojson::value& entry = entries[i];
            SCOPED_TRACE(source.name);
            // Names and contents travel as hex because JSON strings cannot carry arbitrary bytes.
            EXPECT_EQ(ToHex(source.name), entry.get("name_hex").to_str());
            EXPECT_EQ(ToHex(source.contents), entry.get("data_hex").to_str());
            // Method 8 is deflate and 0 is stored. The empty deflated source must keep method 8
            // too, rather than falling back to stored.
            EXPECT_EQ(source.compress ? 8 : 0, Number(entry, "method"));
            // Bit 3 announces a data descriptor after the data. Comparing the whole field also
            // proves that the other flags, such as encryption and UTF-8 names, are off.
            EXPECT_EQ(0x0008, Number(entry, "flag_bits"));
            EXPECT_EQ(kStampedDateTime, entry.get("date_time").get<picojson::array>());
            EXPECT_EQ(static_cast<int64_t>(source.contents.size()), Number(entry, "uncompressed"));
        }
    }
}

// The sizes and CRC go out after the data: zeros (or the zip64 markers) in
// the local header, the real values in the descriptor.
TEST_F(HZipWriterTest, LocalHeaderDefersSizesToTheDataDescriptor)
{
    const struct {
        bool zip64;
        // In zip64 form 0xFFFFFFFF tells a reader to look for the sizes in the extra field
        // instead.
        int64_t headerSize;
        // Little-endian: tag 0x0001, length 0x0010 = 16, then two 8-byte sizes, both still zero
        // because they are unknown when the header goes out. That makes 4 + 16 = 20 bytes.
        const char* extraHex;
        // Signature, CRC and two 4-byte sizes make 4 + 4 + 8 = 16 bytes; zip64 widens each size to
        // 8 bytes, giving 4 + 4 + 16 = 24.
        int64_t descriptorSize;
        int64_t centralVersion;
    } cases[] = {
        {false, 0, "", 16, 20},
        {true, 0xFFFFFFFF, "0100100000000000000000000000000000000000", 24, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zip64);
        const std::string path = WriteArchive(c.zip64, [&](HZipWriter& w) { AddSources(w, scratch, MixedSources()); });
        const picojson::value archive = DescribeZip(path);
        ASSERT_TRUE(archive.is<picojson::object>());
        // Tracks where the next local header must begin. Each entry has to start where the
        // previous descriptor ended, and the central directory where the last one ended, so a gap
        // or a miscounted byte shows up at once.
        int64_t nextOffset = 0;
        for (const picojson::value& entry : archive.get("entries").get<picojson::array>()) {
            const picojson::value& local = entry.get("local");
            const picojson::value& descriptor = entry.get("descriptor");
            EXPECT_EQ(nextOffset, Number(entry, "header_offset"));
            EXPECT_EQ(20, Number(local, "version"));
            EXPECT_EQ(0, Number(local, "crc"));
            EXPECT_EQ(c.headerSize, Number(local, "compressed"));
            EXPECT_EQ(c.headerSize, Number(local, "uncompressed"));
            EXPECT_EQ(c.extraHex, local.get("extra_hex").to_str());
            EXPECT_EQ(0x08074B50, Number(descriptor, "signature"));
            EXPECT_EQ(Number(entry, "crc"), Number(descriptor, "crc"));
            EXPECT_EQ(Number(entry, "compressed"), Number(descriptor, "compressed"));
            EXPECT_EQ(Number(entry, "uncompressed"), Number(descriptor, "uncompressed"));
            // Places the descriptor directly behind the data and checks its width: a reader that
            // expects 16 bytes would lose its place if 24 were written.
            EXPECT_EQ(Number(local, "data_start") + Number(entry, "compressed") + c.descriptorSize,
                      Number(descriptor, "end"));
            EXPECT_EQ(c.centralVersion, Number(entry.get("central"), "made_by"));
            EXPECT_EQ(c.zip64 ? 45 : 10, Number(entry.get("central"), "needed"));
            EXPECT_EQ(0x20, Number(entry.get("central"), "external"));
            // The central header has no extra field even in zip64 form, so sizes and offset are
            // held in its own 32-bit fields.
            EXPECT_EQ(0, Number(entry.get("central"), "extra_length"));
            nextOffset = Number(descriptor, "end");
        }
        EXPECT_EQ(nextOffset, Number(archive.get("end"), "directory_offset"));
    }
}

TEST_F(HZipWriterTest, Zip64RecordsPrecedeTheEndRecordWithRealCounts)
{
    const std::string path = WriteArchive(true, [&](HZipWriter& w) {
        w.AddFile(scratch.Write("one", PatternBytes(3000)).c_str(), "data.dbmx", true);
        w.AddFile(scratch.Write("two", "second").c_str(), "two.txt", false);
    });
    EXPECT_TRUE(UnzipTestPasses(path));
    const picojson::value archive = DescribeZip(path);
    ASSERT_TRUE(archive.is<picojson::object>());
    const picojson::value& end = archive.get("end");
    const picojson::value& zip64End = archive.get("zip64_end");
    const picojson::value& locator = archive.get("zip64_locator");
    ASSERT_TRUE(zip64End.is<picojson::object>());
    EXPECT_EQ(0x06064B50, Number(zip64End, "signature"));
    // This record's size field leaves out the signature and itself: 56 - 4 - 8 = 44.
    EXPECT_EQ(44, Number(zip64End, "rest"));
    EXPECT_EQ(45, Number(zip64End, "made_by"));
    EXPECT_EQ(45, Number(zip64End, "needed"));
    EXPECT_EQ(2, Number(zip64End, "entries"));
    EXPECT_EQ(2, Number(zip64End, "entries_on_disk"));
    // Two entries fit the 16-bit fields, so the ordinary end record repeats the real count rather
    // than the 0xFFFF marker.
    EXPECT_EQ(2, Number(end, "entries"));
    EXPECT_EQ(2, Number(end, "entries_on_disk"));
    EXPECT_EQ(Number(end, "directory_offset"), Number(zip64End, "directory_offset"));
    EXPECT_EQ(Number(end, "directory_size"), Number(zip64End, "directory_size"));
    // From here the checks walk the tail of the archive: directory, 56-byte zip64 record, 20-byte
    // locator, 22-byte end record, and then the end of the file with nothing behind it.
    EXPECT_EQ(Number(end, "directory_offset") + Number(end, "directory_size"), Number(locator, "record_offset"));
    EXPECT_EQ(Number(locator, "record_offset") + 56, Number(locator, "offset"));
    EXPECT_EQ(1, Number(locator, "disks"));
    EXPECT_EQ(Number(locator, "offset") + 20, Number(end, "offset"));
    EXPECT_EQ(Number(end, "offset") + 22, Number(archive, "size"));
}

TEST_F(HZipWriterTest, NamesAreShiftJISWithReferencesForMissingCharacters)
{
    const char* const names[] = {"plain.txt", "資料/報告書.txt", "絵文字😀.txt", "한글 이름.txt", "Ωmega–dash.txt"};
    const std::string source = scratch.Write("source", "x");
    const std::string path = WriteArchive(false, [&](HZipWriter& w) {
        for (const char* name : names)
            w.AddFile(source.c_str(), name, false);
    });
    const picojson::value archive = DescribeZip(path);
    ASSERT_TRUE(archive.is<picojson::object>());
    const picojson::array& entries = archive.get("entries").get<picojson::array>();
    ASSERT_EQ(std::size(names), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ShiftJISHexWithReferences(names[i]), entries[i].get("name_hex").to_str());
        EXPECT_EQ(0, Number(entries[i], "flag_bits") & 0x0800);  // the UTF-8 flag stays off
    }
}

TEST_F(HZipWriterTest, EmptyArchiveHoldsOnlyTheEndRecords)
{
    const std::string plain = WriteArchive(false, [](HZipWriter&) {});
    // An end record without entries or comment is its 4-byte signature and 18 zero bytes, 22 in
    // all.
    EXPECT_EQ(std::string("PK\x05\x06", 4) + std::string(18, '\0'), ScratchDirectory::Read(plain));

    const std::string zip64 = WriteArchive(true, [](HZipWriter&) {});
    const picojson::value archive = DescribeZip(zip64);
    ASSERT_TRUE(archive.is<picojson::object>());
    // 56 for the zip64 record, 20 for the locator and 22 for the end record make 98.
    EXPECT_EQ(98, Number(archive, "size"));
    EXPECT_TRUE(archive.get("entries").get<picojson::array>().empty());
    EXPECT_EQ(0, Number(archive.get("zip64_locator"), "record_offset"));
    EXPECT_EQ(0, Number(archive.get("zip64_end"), "entries"));
    EXPECT_EQ(0, Number(archive.get("zip64_end"), "directory_offset"));
    EXPECT_EQ(0, Number(archive.get("end"), "entries"));
    EXPECT_EQ(0, Number(archive.get("end"), "directory_offset"));
    EXPECT_EQ(1, UnzipToDirectory(zip64.c_str(), (scratch / "unpacked").c_str()));
}

TEST_F(HZipWriterTest, PathsThatAreNotFilesAreSkipped)
{
    fs::create_directory(scratch / "folder");
    const std::string path = WriteArchive(false, [&](HZipWriter& w) {
        // Neither path raises an error or leaves an entry. The real file is added last to show
        // that the skipped ones do not disturb what follows.
        w.AddFile((scratch / "missing").c_str(), "missing", false);
        w.AddFile((scratch / "folder").c_str(), "folder", false);
        w.AddFile(scratch.Write("real", "r").c_str(), "real", true);
    });
    const picojson::value archive = DescribeZip(path);
    ASSERT_TRUE(archive.is<picojson::object>());
    const picojson::array& entries = archive.get("entries").get<picojson::array>();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(ToHex("real"), entries[0].get("name_hex").to_str());
}

TEST_F(HZipWriterTest, At65535EntriesOnlyZip64TakesMore)
{
    const std::string source = scratch.Write("source", "");
    const std::string plainPath = scratch / "plain.zip";
    std::FILE* output = std::fopen(plainPath.c_str(), "wb");
    {
        HZipWriter writer(false, output);
        // 65535 is the largest count a 16-bit field holds. Repeating one name is fine: entries are
        // not merged by name.
        for (int i = 0; i < 65535; ++i)
            writer.AddFile(source.c_str(), "e", false);
        try {
            // The limit applies on adding, so the caller learns of it before Close. The writer is
            // then destroyed without Close, which must leave the output empty.
            writer.AddFile(source.c_str(), "one too many", false);
            ADD_FAILURE() << "the 65536th entry was taken";
        } catch (const HServerException& e) {
            EXPECT_EQ(101, e.GetCode());
        }
    }
    std::fclose(output);
    EXPECT_EQ(0, fs::file_size(plainPath));  // nothing written for any entry

    const std::string zip64 = WriteArchive(true, [&](HZipWriter& w) {
        for (int i = 0; i < 65536; ++i)
            w.AddFile(source.c_str(), "e", false);
    });
    const picojson::value counted = CountZipEntries(zip64);
    ASSERT_TRUE(counted.is<picojson::object>());
    EXPECT_EQ(65536, Number(counted, "count"));
    EXPECT_EQ(65536, Number(counted.get("zip64_end"), "entries"));
    // 65536 does not fit 16 bits, so the end record carries the marker and only the zip64 record
    // has the true count.
    EXPECT_EQ(0xFFFF, Number(counted.get("end"), "entries"));
}

TEST_F(HZipWriterTest, ArchiveReadsBackThroughOurExtractor)
{
    const std::string big = PatternBytes(40000);
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64);
        const std::string path = WriteArchive(zip64, [&](HZipWriter& w) {
            w.AddFile(scratch.Write("a", big).c_str(), "dir/sub/big.bin", true);
            w.AddFile(scratch.Write("b", "top").c_str(), "top.txt", false);
        });
        const std::string target = scratch / (zip64 ? "unpacked64" : "unpacked");
        ASSERT_EQ(1, UnzipToDirectory(path.c_str(), target.c_str()));
        EXPECT_EQ(big, ScratchDirectory::Read(target + "/dir/sub/big.bin"));
        EXPECT_EQ("top", ScratchDirectory::Read(target + "/top.txt"));
        struct stat status;
        ASSERT_EQ(0, stat((target + "/top.txt").c_str(), &status));
        // The zip stamp has no time zone and is taken as local time, so the expected value is
        // built from local parts, with the second already rounded to 10.
        EXPECT_EQ(LocalTimeStamp(2024, 5, 6, 7, 8, 10), status.st_mtime);
    }
}

// Returns the code of the exception that Close throws, or 0 if it succeeds, so a Close that
// wrongly succeeds fails the comparison. Other exception types pass through and fail the test.
int CloseCode(HZipWriter& writer)
{
    try {
        writer.Close();
    } catch (const HServerException& e) {
        return e.GetCode();
    }
    return 0;
}

TEST_F(HZipWriterTest, SourceGoneBeforeCloseThrows)
{
    std::FILE* output = std::fopen("/dev/null", "wb");
    HZipWriter writer(false, output);
    const std::string source = scratch.Write("vanishing", "v");
    writer.AddFile(source.c_str(), "vanishing", false);
    // The file existed when it was added, so it is queued. Losing it afterwards is an error,
    // unlike a path that was missing from the start and is skipped.
    fs::remove(source);
    EXPECT_EQ(101, CloseCode(writer));
    std::fclose(output);
}

// A stream that refuses bytes fails the archive, whether the refusal comes
// while entries are written or only at the final flush.
TEST_F(HZipWriterTest, RefusedOutputThrows)
{
    const std::string large = scratch.Write("large", PatternBytes(200000));
    for (bool withEntry : {false, true}) {
        SCOPED_TRACE(withEntry);
        // Writes to /dev/full fail for lack of space, but only once stdio hands its buffer over.
        // The 200000-byte entry overflows that buffer during writing; the bare 22-byte end record
        // stays in it until a flush. Close must therefore flush and check, since the result of
        // fclose is ignored below.
        std::FILE* output = std::fopen("/dev/full", "wb");
        ASSERT_NE(nullptr, output);
        {
            HZipWriter writer(false, output);
            if (withEntry)
                writer.AddFile(large.c_str(), "large", false);
            EXPECT_EQ(101, CloseCode(writer));
        }
        std::fclose(output);
    }
}

// An endless source (/dev/zero) runs the stored entry up to the 32-bit
// counters' limit without a 4 GiB file on disk.
TEST_F(HZipWriterTest, ArchivePast4GiBThrowsInsteadOfWrapping)
{
    std::FILE* output = std::fopen("/dev/null", "wb");
    // A larger buffer means fewer system calls for some 4 GiB of output. setvbuf must come before
    // any other operation on the stream.
    std::setvbuf(output, nullptr, _IOFBF, 1 << 20);
    HZipWriter writer(false, output);
    writer.AddFile("/dev/zero", "endless", false);
    // The source never reports an end, so only the writer's own limit check ends this call.
    EXPECT_EQ(101, CloseCode(writer));
    std::fclose(output);
}

TEST_F(HZipWriterTest, NeedsTheSystemObjectForItsTimeStamp)
{
    SetRequestServices(nullptr);
    try {
        // The time is fetched in the constructor, so that is where the exception comes from.
        // stdout merely serves as an open stream here.
        HZipWriter writer(false, stdout);
        ADD_FAILURE() << "made without a system object";
    } catch (const HServerException& e) {
        EXPECT_EQ(501, e.GetCode());
    }
}

// A caller that gives the time stamp itself needs no system object.
TEST_F(HZipWriterTest, AGivenTimeStampNeedsNoSystemObject)
{
    SetRequestServices(nullptr);
    HDateTime stamp = HDateTime::None();
    // Second 44 is even, so it survives the two-second units unchanged and the archive must return
    // exactly this stamp.
    ASSERT_TRUE(stamp.Set(2031, 12, 30, 23, 58, 44, 0));
    const std::string path = scratch / "given.zip";
    std::FILE* output = std::fopen(path.c_str(), "wb");
    {
        HZipWriter writer(false, output, stamp);
        writer.AddFile(scratch.Write("src-given", "given").c_str(), "given.txt", true);
        writer.Close();
    }
    std::fclose(output);
    const picojson::value archive = DescribeZip(path);
    const picojson::array& entries = archive.get("entries").get<picojson::array>();
    ASSERT_EQ(entries.size(), 1u);
    const picojson::array expected = {picojson::value(2031.0), picojson::value(12.0), picojson::value(30.0),
                                      picojson::value(23.0),   picojson::value(58.0), picojson::value(44.0)};
    EXPECT_EQ(expected, entries[0].get("date_time").get<picojson::array>());
    EXPECT_EQ(ToHex("given"), entries[0].get("data_hex").to_str());
}

}  // namespace
