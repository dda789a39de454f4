// Filing entries in the signed-in user's notification list, as a comment
// notice does, for the tests and benchmarks of the lists built from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "QVObject/common/IdVectors.h"
#include "QVObject/notify/MentionStore.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"

// An entry under the application with the given ids and time.
inline void AddNotificationEntry(const char* application,
                                 std::initializer_list<std::pair<const char*, uint32_t>> ids, int32_t mtime)
{
    HTarget* entry = HAlertLogic::TakeNotificationEntry(HAlertLogic::GetNotifications());
    for (const auto& [name, id] : ids)
        entry->SetProperty(name, IdValue(id));
    entry->SetProperty("MTime", HValue().SetTimeStamp(mtime));
    ASSERT_EQ(HAlertLogic::LinkToApplication(application, entry), 1);
}
