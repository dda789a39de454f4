// HToDoItem: one to-do of a user's list (class "ToDoItem"), a general stored
// object whose properties hold the to-do. It adds the computed answers with
// which a page marks finished to-dos (struck through) and late ones (bold).
#pragma once

#include "objects/model/HTarget.h"

class HToDoItem : public HTarget {
public:
    static constexpr const char* kClassName = "ToDoItem";

    explicit HToDoItem(HDatabase* store) : HTarget(store) {}

    const char* ClassName() const override { return kClassName; }
    // "Late": true when the request's local date is after a valid
    // "LimitDate", false up to that day, empty without one. "SSet"/"SEnd":
    // "<s>"/"</s>" while "Finish" is non-zero; "BSet"/"BEnd": "<b>"/"</b>"
    // while late. The markup comes in one shared value that the next such
    // answer overwrites. Any other name is the stored property.
    const HValue* GetProperty(const char* name) override;

private:
    // The shared true or false value, or the shared null value.
    const HValue* Late();
};
