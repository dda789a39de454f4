// Test helper: a registered system object that only knows the request time,
// for code that reads today or the request's moment from it.
#pragma once

#include <cstdint>

#include "RecordedFileActions.h"
#include "objects/shell/HGeneralSystem.h"

class RequestClock : public HGeneralSystem {
public:
    RequestClock() { SetSystem(this); }
    ~RequestClock() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return 0; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return requestTime; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return actions; }
    int32_t requestTime = 0;
    RecordedFileActions actions;
};
