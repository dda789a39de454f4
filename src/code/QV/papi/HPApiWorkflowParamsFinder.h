// HPApiWorkflowParamsFinder: the parameters of the Workflow service's
// actions: the requests named, the window of the version lists, the file
// to download and the decisions of the "handle" items.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "QV/papi/HPApiParamsFinder.h"

// The decisions a "handle" item's operation element may hold, in the order
// in which they are looked for.
enum class HPApiWorkflowOperation { Approve, Reject, Cancel, Confirm, SentBack };

inline constexpr struct {
    const char* element;
    HPApiWorkflowOperation operation;
} kPApiWorkflowOperations[] = {
    {"approve", HPApiWorkflowOperation::Approve},  {"reject", HPApiWorkflowOperation::Reject},
    {"cancel", HPApiWorkflowOperation::Cancel},    {"confirm", HPApiWorkflowOperation::Confirm},
    {"sent_back", HPApiWorkflowOperation::SentBack},
};

class HPApiWorkflowParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    int GetApplicationId(int32_t i, uint32_t& out) { return GetItemULong("application_id", i, out); }
    int GetApplicationItemId(int32_t i, uint32_t& out) { return GetItemId("application_item", i, out); }
    int GetApplicationItemVersion(int32_t i, uint32_t& out) { return GetItemVersion("application_item", i, out); }
    int GetStart(HDateTime& out) { return GetAttrDateTime("start", out); }
    int GetEnd(HDateTime& out) { return GetAttrDateTime("end", out); }
    // "<request id>-<file id>", both numbers.
    int GetFileId(uint32_t& requestID, uint32_t& fileID)
    {
        HBasicString<> text;
        unsigned long request = 0, file = 0;
        if (!GetAttrText("file_id", text) || std::sscanf(text.GetText(), "%lu-%lu", &request, &file) != 2)
            return 0;
        requestID = static_cast<uint32_t>(request);
        fileID = static_cast<uint32_t>(file);
        return 1;
    }
    int GetHandleApplicationId(int32_t i, uint32_t& out)
    {
        HBasicString<> path;
        return MakeParamPath(path, "/*[name()='%s'][%d]/@application_id", "handle", i) &&
               GetULong(path.GetText(), out);
    }
    int GetHandleComment(int32_t i, HBasicString<>& out)
    {
        HBasicString<> path;
        return MakeParamPath(path, "/*[name()='%s'][%d]/@comment", "handle", i) && GetText(path.GetText(), out);
    }
    // The first decision of which exactly one element is given.
    int GetHandleOperation(int32_t i, HPApiWorkflowOperation& out)
    {
        for (const auto& row : kPApiWorkflowOperations) {
            if (CountHandleOperation(i, row.element) == 1) {
                out = row.operation;
                return 1;
            }
        }
        return 0;
    }

private:
    int32_t CountHandleOperation(int32_t i, const char* name)
    {
        HBasicString<> path;
        const std::string tail =
            "/*[name()='handle'][" + std::to_string(i) + "]/*[name()='operation']/*[name()='%s']";
        return MakeParamPath(path, tail.c_str(), name) ? Count(path.GetText()) : 0;
    }
};
