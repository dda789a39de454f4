// The request's queue of file actions: what queueing accepts and refuses,
// that actions run in queueing order only when asked, that a file made by
// an earlier action counts as a source, and that a failing action stops the
// rest and empties the queue.
#include "QV/server/HServerFileActions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "QV/server/HFileItem.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"

namespace {

// Every test starts with its own scratch folder and an empty queue. Queueing checks an action and
// records it without touching the disk; RunFileActions then carries the actions out in order. A
// source may be a file on disk or the target of an action already queued, which
// IsPendingFileTarget reports. Refusals and failures arrive as HServerException, and the tests
// compare their codes.
class FileActions : public testing::Test {
protected:
    std::string Read(const std::string& name) const
    {
        std::ifstream file(scratch / name, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        // The state of the file stream tells a missing file from an empty one, which reads as "".
        return file ? bytes.str() : "(missing)";
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(scratch / name); }
    std::string Path(const std::string& name) const { return scratch / name; }

    ScratchDirectory scratch;
    HServerFileActions actions;
};

// Gives the code of the exception thrown by the call, or -1 when it throws none.
int QueueCode(const std::function<void()>& queue)
{
    return ThrownCode<HServerException>(queue);
}

} // namespace

TEST_F(FileActions, NothingHappensUntilTheQueueRuns)
{
    scratch.Write("a", "alpha");
    // All three actions name "a", so their order matters: the copy reads it, the move takes it
    // away, and the removal finds nothing left. The copy also has to make the folders deep/er.
    actions.QueueFileCopy(Path("a").c_str(), Path("deep/er/b").c_str());
    actions.QueueFileMove(Path("a").c_str(), Path("c").c_str(), false);
    actions.QueueFileRemove(Path("a").c_str());
    EXPECT_FALSE(Exists("deep/er/b"));
    EXPECT_EQ(Read("a"), "alpha");

    actions.RunFileActions();
    EXPECT_EQ(Read("deep/er/b"), "alpha");
    EXPECT_EQ(Read("c"), "alpha");
    EXPECT_FALSE(Exists("a"));
    EXPECT_TRUE(actions.IsEmpty());
}

TEST_F(FileActions, AnUploadSavedEarlierIsASourceForACopy)
{
    HFileItem upload;
    ASSERT_EQ(upload.SetFile("text/plain", scratch.Write("upload.tmp", "uploaded").c_str()), 1);
    ASSERT_TRUE(actions.QueueUploadSave(&upload, Path("files/A").c_str()));
    // Pending targets are matched without regard to letter case.
    EXPECT_TRUE(actions.IsPendingFileTarget(Path("FILES/a").c_str()));
    // files/A is not on disk yet; the copy is accepted only because the save before it will make
    // that file.
    ASSERT_TRUE(actions.QueueFileCopy(Path("files/A").c_str(), Path("files/B").c_str()));

    actions.RunFileActions();
    EXPECT_EQ(Read("files/A"), "uploaded");
    EXPECT_EQ(Read("files/B"), "uploaded");
    EXPECT_FALSE(Exists("upload.tmp"));
}

TEST_F(FileActions, AForcedMoveNeedsItsSourceNow)
{
    scratch.Write("a", "alpha");
    actions.QueueFileCopy(Path("a").c_str(), Path("b").c_str());
    // At this point "b" is only promised by the copy. With true as the last argument the move
    // insists on a file on disk and is refused; with false the promise is enough.
    EXPECT_EQ(QueueCode([&] { actions.QueueFileMove(Path("b").c_str(), Path("c").c_str(), true); }), 10302);
    EXPECT_EQ(QueueCode([&] { actions.QueueFileMove(Path("b").c_str(), Path("c").c_str(), false); }), -1);
    actions.RunFileActions();
    EXPECT_EQ(Read("c"), "alpha");
}

TEST_F(FileActions, QueueingRefusesWhatCannotSucceed)
{
    scratch.Write("a", "alpha");
    std::filesystem::create_directory(scratch / "folder");
    HFileItem upload;
    // A source that is missing or is a folder gives 10302 for both copy and move. A folder as
    // target gives a code for the kind of action: 201 for an upload, 202 for a copy, 203 for a
    // move. The upload item is still empty here, so the target is checked without needing its
    // file.
    struct Case {
        const char* what;
        std::function<void()> queue;
        int code;
    } cases[] = {
        {"copy of a missing file", [&] { actions.QueueFileCopy(Path("none").c_str(), Path("b").c_str()); }, 10302},
        {"move of a missing file", [&] { actions.QueueFileMove(Path("none").c_str(), Path("b").c_str(), false); },
         10302},
        {"copy of a folder", [&] { actions.QueueFileCopy(Path("folder").c_str(), Path("b").c_str()); }, 10302},
        {"copy over a folder", [&] { actions.QueueFileCopy(Path("a").c_str(), Path("folder").c_str()); }, 202},
        {"move over a folder", [&] { actions.QueueFileMove(Path("a").c_str(), Path("folder").c_str(), false); }, 203},
        {"upload over a folder", [&] { actions.QueueUploadSave(&upload, Path("folder").c_str()); }, 201},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueueCode(c.queue), c.code) << c.what;
    // A refused action must leave nothing behind in the queue.
    EXPECT_TRUE(actions.IsEmpty());

    // An empty or null path is no error: nothing is thrown and nothing is queued, and the calls
    // with a result return false.
    EXPECT_FALSE(actions.QueueFileCopy("", Path("b").c_str()));
    EXPECT_FALSE(actions.QueueFileCopy(Path("a").c_str(), ""));
    EXPECT_FALSE(actions.QueueUploadSave(&upload, ""));
    actions.QueueFileMove(Path("a").c_str(), nullptr, false);
    actions.QueueFileRemove("");
    EXPECT_TRUE(actions.IsEmpty());
}

TEST_F(FileActions, OnlyFilesThatActionsMakeArePending)
{
    scratch.Write("a", "alpha");
    actions.QueueFileRemove(Path("gone").c_str());
    actions.QueueFileMove(Path("a").c_str(), Path("moved").c_str(), false);
    // Neither a file to be removed nor the source of a move will exist after the run, so neither
    // counts as pending.
    EXPECT_FALSE(actions.IsPendingFileTarget(Path("gone").c_str()));
    EXPECT_FALSE(actions.IsPendingFileTarget(Path("a").c_str()));
    EXPECT_TRUE(actions.IsPendingFileTarget(Path("MOVED").c_str()));
    EXPECT_FALSE(actions.IsPendingFileTarget(nullptr));
}

TEST_F(FileActions, AFailingActionStopsTheRestAndEmptiesTheQueue)
{
    // The move runs first, so the copy from the same source finds nothing.
    scratch.Write("a", "alpha");
    // All three are accepted because "a" exists while they are queued. At the run the move takes
    // it, the copy throws 10302, and the removal of "b" is never reached.
    actions.QueueFileMove(Path("a").c_str(), Path("b").c_str(), false);
    actions.QueueFileCopy(Path("a").c_str(), Path("c").c_str());
    actions.QueueFileRemove(Path("b").c_str());
    EXPECT_EQ(QueueCode([&] { actions.RunFileActions(); }), 10302);
    EXPECT_EQ(Read("b"), "alpha");
    EXPECT_FALSE(Exists("c"));
    EXPECT_TRUE(actions.IsEmpty());
    // The second run must do nothing; a removal left in the queue would delete "b" now.
    actions.RunFileActions();
    EXPECT_EQ(Read("b"), "alpha");
}

TEST_F(FileActions, RemovingAMissingFileIsNoError)
{
    actions.QueueFileRemove(Path("never-there").c_str());
    EXPECT_EQ(QueueCode([&] { actions.RunFileActions(); }), -1);
}

TEST_F(FileActions, AnUploadWithoutItemFailsWhenRun)
{
    // Queueing accepts a null item, so the failure shows only when the action runs.
    ASSERT_TRUE(actions.QueueUploadSave(nullptr, Path("x").c_str()));
    EXPECT_EQ(QueueCode([&] { actions.RunFileActions(); }), 201);
}
