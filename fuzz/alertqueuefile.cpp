// Notification queue files as any program or a damaged disk leaves them:
// processing never loses one silently. After a call and its flush the queue
// folder is empty: a file was either handled (and removed) or moved aside
// unchanged. What a handler is given holds no line feed in any field, and
// writing that record again and loading it back gives the same record.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/QueueFolderListing.h"
#include "TXTools/logs/LogChannels.h"
#include "TXTools/files/UserDirectory.h"

namespace {

constexpr uint32_t kUser = 5;
std::vector<HInternalAlertData> g_taken;

int Take(const HInternalAlertData& alert)
{
    g_taken.push_back(alert);
    return 1;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    ListQueueFolder(folder, names);
    return names;
}

bool HasLineFeed(const std::string& text)
{
    return text.find('\n') != std::string::npos;
}

void CheckRecord(const HInternalAlertData& alert, const std::string& folder)
{
    for (const std::string* text : {&alert.Event, &alert.AppName, &alert.OID, &alert.Creator, &alert.Modifier,
                                    &alert.Subject, &alert.Data, &alert.URL})
        FUZZ_CHECK(!HasLineFeed(*text));
    for (const std::string& line : alert.Lines)
        FUZZ_CHECK(!HasLineFeed(line));
    // Written again as a writer would (the loaded lines after the sixteen
    // fields are the extra ones), then loaded.
    HInternalAlertData written = alert;
    written.Lines.erase(written.Lines.begin(), written.Lines.begin() + static_cast<long>(HInternalAlertData::kFieldLines));
    const std::string record = MakeAlertRecord(written.Event.c_str(), written);
    const std::string path = folder + "again.msg";
    const std::string bytes = "# coding: utf-8\n" + record;
    WriteWholeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    HInternalAlertData again;
    FUZZ_CHECK(again.Load(path.c_str()));
    std::filesystem::remove(path);
    FUZZ_CHECK(again.IsValid());
    again.Lines.erase(again.Lines.begin(), again.Lines.begin() + static_cast<long>(HInternalAlertData::kFieldLines));
    FUZZ_CHECK(MakeAlertRecord(again.Event.c_str(), again) == record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetLogChannelEnabled(200, false);
        SetUserDirectory((ScratchFolder() + "/").c_str());
        for (int kind = 0; kind < 19; ++kind)
            for (const char* group : kAlertGroups)
                RegisterAlertHandler(group, kind, &Take);
        // Events of other applications go to the default step.
        GetAlertProcessingHooks().storeAlert = &Take;
        GetAlertProcessingHooks().removeAlertForEvent = &Take;
        return true;
    }();
    (void)ready;
    EmptyFolder(ScratchFolder());
    std::string folder;
    FUZZ_CHECK(GetUserQueueFolder(kUser, folder));
    std::filesystem::create_directories(folder);
    const std::string name = "c-Message-1.msg";
    WriteWholeFile(folder + name, data, size);

    g_taken.clear();
    ProcessUserAlertQueue(kUser, nullptr, false, 0);
    FlushAlertQueue(true);
    FUZZ_CHECK(Names(folder).empty());
    std::string damaged;
    FUZZ_CHECK(GetUserDamagedFolder(kUser, damaged, false));
    const std::vector<std::string> aside = Names(damaged);
    FUZZ_CHECK(g_taken.size() + aside.size() == 1);
    if (!aside.empty())
        FUZZ_CHECK(ReadWholeFile(damaged + aside[0]) == std::string(reinterpret_cast<const char*>(data), size));
    for (const HInternalAlertData& alert : g_taken)
        CheckRecord(alert, folder);
    return 0;
}
