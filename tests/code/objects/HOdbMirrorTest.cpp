// The mirror of block-format stores: after each mirrored commit it equals the
// store byte for byte (but for its own flag); a writer killed with SIGKILL at
// any moment of a mirrored commit leaves either a store that opens whole or a
// store that refuses to open next to a mirror that holds the last commit.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "ChildProcesses.h"
#include "OdbStoreFixture.h"
#include "objects/model/HObjectRegistry.h"

namespace {

std::string Generation(int generation, int index)
{
    return "generation " + std::to_string(generation) + " of " + std::to_string(index) +
           std::string(static_cast<size_t>((generation * 7 + index * 31) % 700), '.');
}

// Stops the process in the middle of writing its record, after telling the
// test through a pipe, so that the test can kill it at that very moment.
class StallingBlob : public BlockTestBlob {
public:
    static constexpr const char* kClassName = "BlockTestStall";
    static inline int signalFd = -1;

    using BlockTestBlob::BlockTestBlob;
    const char* ClassName() const override { return kClassName; }
    void Write(HDatabaseBuffer& stream) override
    {
        BlockTestBlob::Write(stream);
        if (write(signalFd, "w", 1) == 1)
            pause();
    }
};

const HObjectRegister<StallingBlob> g_stallingBlob;

class OdbMirrorTest : public OdbStoreTest {
protected:
    static constexpr int kBlobs = 30;

    // A store of kBlobs children at generation 0 and a mirror copied from it.
    void MakeStoreWithMirror()
    {
        CreateStore();
        for (int i = 0; i < kBlobs; ++i)
            AddBlob(store, "B" + std::to_string(i), Generation(0, i));
        ASSERT_TRUE(store.Commit(0));
        ASSERT_TRUE(store.Close());
        dir.Write("store.odb.mrr", Bytes());
    }
    // Rewrites every child to a new generation (and, for variety, adds one).
    static void WriteGeneration(HDatabase& db, int generation)
    {
        for (int i = 0; i < kBlobs; ++i)
            Blob(db, "B" + std::to_string(i))->Set(Generation(generation, i));
        AddBlob(db, "G" + std::to_string(generation), std::string(static_cast<size_t>(generation % 5) * 900, 'g'));
    }
    // The generation every child of the store at path holds; -1 when the
    // store does not open, -2 when the children disagree.
    static int GenerationOf(const std::string& path)
    {
        HOdbDatabase reader(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
        if (!reader.Open(path.c_str(), 1, nullptr))
            return -1;
        int found = -3;
        for (int i = 0; i < kBlobs; ++i) {
            BlockTestBlob* blob = Blob(reader, "B" + std::to_string(i));
            if (!blob)
                return -2;
            const int generation = std::stoi(blob->Data().substr(11));
            if (found == -3)
                found = generation;
            if (generation != found || blob->Data() != Generation(generation, i))
                return -2;
        }
        return found;
    }
    uint32_t MirrorFlag() const { return WordAt(ScratchDirectory::Read(MirrorPath()), 0); }
    // The store and its mirror agree on every byte but the first four.
    void ExpectMirrorEqualsStore() const
    {
        const std::string storeBytes = Bytes();
        const std::string mirrorBytes = ScratchDirectory::Read(MirrorPath());
        EXPECT_EQ(WordAt(mirrorBytes, 0), 0u);
        EXPECT_EQ(WordAt(storeBytes, 0), 0u);
        ASSERT_EQ(mirrorBytes.size(), storeBytes.size());
        EXPECT_TRUE(mirrorBytes.compare(4, std::string::npos, storeBytes, 4, std::string::npos) == 0);
    }
};

TEST_F(OdbMirrorTest, MirroredCommitsKeepTheMirrorEqualToTheStore)
{
    MakeStoreWithMirror();
    ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr));
    for (int generation = 1; generation <= 6; ++generation) {
        SCOPED_TRACE(generation);
        WriteGeneration(store, generation);
        if (generation == 4)
            store.RemoveObject("G2");
        ASSERT_TRUE(store.Commit(1));
        ExpectMirrorEqualsStore();
    }
    store.Close();
    EXPECT_EQ(GenerationOf(MirrorPath()), 6);
    EXPECT_EQ(ReadBlob(MirrorPath(), "G2"), "!missing");
}

TEST_F(OdbMirrorTest, OnlyMirroredCommitsOfAMatchingMirrorTouchIt)
{
    MakeStoreWithMirror();
    struct Case {
        const char* what;
        uint32_t flag;
        int commitFlag;
    } cases[] = {
        {"commit without the mirror", 0, 0},
        {"earlier update unfinished", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string mirror = ScratchDirectory::Read(MirrorPath());
        PutWordAt(mirror, 0, c.flag);
        dir.Write("store.odb.mrr", mirror);
        ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr));
        WriteGeneration(store, 1);
        ASSERT_TRUE(store.Commit(c.commitFlag));
        store.Close();
        EXPECT_EQ(ScratchDirectory::Read(MirrorPath()), mirror);
        EXPECT_EQ(WordAt(Bytes(), 0), 0u);
    }
}

TEST_F(OdbMirrorTest, TheStoreNeverMakesAMirror)
{
    CreateStore();
    AddBlob(store, "B", "data");
    ASSERT_TRUE(store.Commit(1));
    store.Close();
    struct stat status;
    EXPECT_NE(stat(MirrorPath().c_str(), &status), 0);
    EXPECT_EQ(WordAt(Bytes(), 0), 0u);
}

// A mirror held by someone else cannot follow the commit; it must not be
// left matching nothing while its flag says it is whole.
TEST_F(OdbMirrorTest, AMirrorThatCannotBeUpdatedFailsTheCommitAndStillRestores)
{
    MakeStoreWithMirror();
    ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr));
    HFile holder;
    ASSERT_TRUE(holder.Open(MirrorPath().c_str(), 0x8021));
    WriteGeneration(store, 1);
    EXPECT_FALSE(store.Commit(1));
    EXPECT_FALSE(store.IsOpen());
    holder.Close();
    HDatabaseException error(0);
    EXPECT_FALSE(store.Open(Path().c_str(), 3, &error));
    EXPECT_EQ(error.GetCause(), HOdbDatabase::kDamagedStore);
    EXPECT_EQ(MirrorFlag(), 0u);
    EXPECT_EQ(GenerationOf(MirrorPath()), 0);
}

TEST_F(OdbMirrorTest, RebuildRebuildsTheMirrorWithTheStore)
{
    MakeStoreWithMirror();
    ASSERT_TRUE(store.Open(Path().c_str(), 3, nullptr));
    for (int generation = 1; generation <= 4; ++generation) {
        WriteGeneration(store, generation);
        ASSERT_TRUE(store.Commit(1));
    }
    store.Close();
    HOdbDatabase rebuilder(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    ASSERT_TRUE(rebuilder.Rebuild(Path().c_str(), nullptr));
    EXPECT_EQ(ReadBlockLayout(Bytes()).FreeCount(), 1);
    ExpectMirrorEqualsStore();
    EXPECT_EQ(GenerationOf(Path()), 4);
    struct stat status;
    EXPECT_NE(stat((MirrorPath() + ".dup").c_str(), &status), 0);
}

void KillAndReap(pid_t pid)
{
    kill(pid, SIGKILL);
    WaitForChildProcess(pid);
}

TEST_F(OdbMirrorTest, AWriterKilledWhileWritingRecordsLeavesTheMirrorToRestoreFrom)
{
    MakeStoreWithMirror();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = StartChildProcess([&] {
        StallingBlob::signalFd = pipeFds[1];
        HOdbDatabase writer(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
        if (!writer.Open(Path().c_str(), 3, nullptr))
            return 2;
        for (int i = 0; i < kBlobs; ++i) {
            Blob(writer, "B" + std::to_string(i))->Set(Generation(1, i));
            // Half the records are written when the stalling one comes.
            if (i == kBlobs / 2) {
                auto* stall = static_cast<StallingBlob*>(writer.CreateObject(StallingBlob::kClassName));
                writer.SetObject("Stall", stall);
            }
        }
        writer.Commit(1);
        return 3;
    });
    char signal = 0;
    ASSERT_EQ(read(pipeFds[0], &signal, 1), 1);
    KillAndReap(child);
    close(pipeFds[0]);
    close(pipeFds[1]);

    HDatabaseException error(0);
    EXPECT_FALSE(store.Open(Path().c_str(), 3, &error));
    EXPECT_EQ(error.GetCause(), HOdbDatabase::kDamagedStore);
    EXPECT_EQ(MirrorFlag(), 0u);
    EXPECT_EQ(GenerationOf(MirrorPath()), 0);
    // Restoring is copying the mirror over the store.
    dir.Write("store.odb", ScratchDirectory::Read(MirrorPath()));
    EXPECT_EQ(GenerationOf(Path()), 0);
    EXPECT_EQ(ReadBlob(Path(), "Stall"), "!missing");
}

// Killed at random moments of a run of mirrored commits: whatever the moment,
// the store opens holding one whole generation, or it refuses to open and
// the mirror holds the last whole one.
TEST_F(OdbMirrorTest, AWriterKilledAtAnyMomentLosesAtMostItsLastCommit)
{
    MakeStoreWithMirror();
    const std::string pristine = Bytes();
    std::mt19937 random(12345);
    int refused = 0;
    int mirrorBusy = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = StartChildProcess([&] {
            HOdbDatabase writer(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
            if (!writer.Open(Path().c_str(), 3, nullptr))
                return 2;
            for (int generation = 1;; ++generation) {
                WriteGeneration(writer, generation);
                if (!writer.Commit(1))
                    return 3;
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 40000));
        KillAndReap(child);

        const uint32_t flag = MirrorFlag();
        const int inStore = GenerationOf(Path());
        // A mirror caught in its own update (flag set) is half old, half new
        // and is read by nobody: only a settled mirror is compared.
        const int inMirror = flag == 0 ? GenerationOf(MirrorPath()) : -1;
        if (inStore == -1) {
            ++refused;
            HDatabaseException error(0);
            HOdbDatabase probe(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
            EXPECT_FALSE(probe.Open(Path().c_str(), 1, &error));
            EXPECT_EQ(error.GetCause(), HOdbDatabase::kDamagedStore);
            EXPECT_EQ(flag, 0u);
            EXPECT_GE(inMirror, 0);
        } else {
            EXPECT_GE(inStore, 0);
            if (flag == 0) {
                EXPECT_TRUE(inMirror == inStore || inMirror == inStore - 1) << inMirror << " " << inStore;
            } else {
                ++mirrorBusy;
            }
        }
        // Start the next round from a matching pair again.
        dir.Write("store.odb", pristine);
        dir.Write("store.odb.mrr", pristine);
    }
    RecordProperty("refused", refused);
    RecordProperty("mirrorBusy", mirrorBusy);
}

} // namespace
