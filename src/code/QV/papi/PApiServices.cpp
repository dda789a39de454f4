// The table of service actions (see PApiServices.h).
#include "QV/papi/PApiServices.h"

#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

struct ActionRow {
    const char* name;
    PApiAction action;
};

const ActionRow kActions[] = {
    {"", nullptr},
};

}  // namespace

PApiAction FindServiceAction(const char* name)
{
    for (const ActionRow& row : kActions) {
        if (row.action && StrICmp(name, row.name) == 0)
            return row.action;
    }
    return nullptr;
}
