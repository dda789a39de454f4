// Notes on this folder (QVObject/message):
//
// What this folder holds: messages and bulletin boards: stores and lookups,
// follows and their numbers, mentions, reactions, receivers and read state,
// deletion, import into the personal folders, and the binding of the message
// hooks.
//
// A new message files its sender's copy at once and reaches its receivers'
// folders through their notification queues (their next own request files,
// changes or removes their copies). Messages and their follows keep their
// files in the cabinet's hidden folder "Message", bulletin threads in the
// hidden folder of their box, whose rights the box's access sets; memos take
// no files yet, as the personal folders' file services are not bound.
//
// HMessage: a private message or a bulletin thread (stored class "Message"):
// the stored data of HTarget (texts, creator, receivers, follows, ...) plus
// the values the page scripts compute from it: publishing state, receiver
// count, read time, "LastFollow". "GID" and "FID" are kept in memory only,
// for the pages to remember a group and a folder while they list messages.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"

class HMessage : public HTarget {
public:
    static constexpr const char* kClassName = "Message";

    explicit HMessage(HDatabase* store) : HTarget(store) {}

    const char* ClassName() const override { return kClassName; }

    // The computed names (ASCII case ignored): "FileAttached", "ReadTime"
    // (HServerException 10102 for a guest), "IsConfirmMessage", "UserCount"
    // (counted once per loaded object), "IsMyWaiting", "IsWaiting",
    // "IsPublishing", "IsFinished", "GID", "FID", "GetReaderCount"; other
    // names are the stored properties.
    const HValue* GetProperty(const char* name) override;
    using HTarget::SetProperty;
    // "GID" and "FID" are kept in memory; other names are stored.
    int SetProperty(const char* name, const HValue& value) override;
    // "LastFollow": the newest follow, or null; other names are children.
    HObject* GetObject(const char* name) override;

private:
    const HValue* ReadTime();
    int32_t UserCount();
    int32_t ReaderCount();
    HObject* LastFollow();

    uint32_t m_gid = 0;
    uint32_t m_fid = 0;
    int32_t m_userCount = -1;
    HValue m_readTime;
};

// True when the message asks its receivers to confirm reading.
bool HasReadTimes(HObject* message);
