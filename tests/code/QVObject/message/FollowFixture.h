// Test fixture for follows, reactions and message removal: the message
// store fixture plus messages of the ordinary stores made directly, follows
// as older releases stored them (without numbers), and every late-bound
// service of MessageFollowHooks and MessageHooks recorded as a line of text
// so that a test compares what would have been queued.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MessageStoreFixture.h"
#include "QVObject/common/PropertyText.h"

class FollowTest : public MessageStoreTest {
public:
    // Every service call, in order, as one line each.
    static std::vector<std::string> calls;

protected:
    FollowTest();
    ~FollowTest() override;

    // A message of the ordinary store (private "Message" or bulletin
    // "Forum") from the named creator to the named receivers.
    HObject* StoreMessage(bool isPrivate, const char* creator, const std::vector<const char*>& receivers);
    // A follow without number, written by the named user at the time.
    HObject* RawFollow(HObject* message, const char* writer, int32_t time);
    // The follows' ids, newest first.
    std::vector<uint32_t> FollowIDs(HObject* message);
    // The properties that a refused request must leave as they were.
    std::string Snapshot(HObject* message);
    // A draft entry of the login user with a stored file of that size below
    // the system's file directory.
    uint32_t DraftFile(const char* fileName, size_t bytes);
    // The draft entry of that id of the login user; null when none.
    HObject* DraftEntry(uint32_t draftID);
    static std::vector<uint32_t> FileIDs(HObject* owner);
    static void AddFileIDs(HObject* owner, const std::vector<uint32_t>& ids);
    // The cabinet keeps every file, answering ids from 701 and recording
    // "keep <name> <user>:<level>...".
    static void RecordKeptFiles();
};
