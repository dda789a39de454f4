// The task wizard (see DBTaskWizard.h).
#include "QVObject/db/tasks/DBTaskWizard.h"

#include <cstring>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "objects/model/HProperties.h"
#include "objects/model/HPersist.h"
#include "objects/store/HDatabase.h"
#include "script/HScriptHost.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

std::string Text(const HProperties& parameters, const std::string& name)
{
    const char* text = ArgumentValue(parameters, name.c_str()).GetText();
    return text ? text : "";
}

// The field ids of the roles the form's columns name.
HDBTaskFieldIDs FindTaskFields(uint32_t did, const HProperties& parameters)
{
    HObject* fields = InterfaceOf<HTarget>(GetDatabaseInner(did, 0))->GetObject("Fields");
    HDBTaskFieldIDs ids;
    const struct {
        const char* role;
        uint32_t HDBTaskFieldIDs::*id;
    } roles[] = {
        {"Subject", &HDBTaskFieldIDs::subject},   {"Status", &HDBTaskFieldIDs::status},
        {"Worker", &HDBTaskFieldIDs::worker},     {"Starting", &HDBTaskFieldIDs::starting},
        {"Deadline", &HDBTaskFieldIDs::deadline},
    };
    const int32_t columns = ArgumentValue(parameters, "Cols").GetInt();
    for (int32_t column = 1; column <= columns; ++column) {
        const std::string role = Text(parameters, "Fix" + std::to_string(column));
        for (const auto& one : roles) {
            if (role != one.role)
                continue;
            const std::string name = Text(parameters, "Name" + std::to_string(column));
            HObject* field = fields ? FindItemByProperty(fields, name.c_str(), "Name", 0) : nullptr;
            if (field)
                ids.*one.id = field->GetID();
        }
    }
    return ids;
}

// The saved query "records I created".
void AddOwnRecordsQuery(uint32_t did)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HDBQuery* query = GetOrCreateQueries(inner)->NewQuery();
    query->SetProperty("Name", CustomAppText("LimiterMyCreatedRecords").c_str());
    query->SetProperty("OR", 0);
    HObject* list = GetChildObject(query, "Conditions", IFACE_COLLECTION, "List");
    HObject* condition = InterfaceOf<HPersist>(inner)->GetStore()->CreateObject("Object");
    InterfaceOf<HCollection>(list)->Add(condition);
    auto* target = InterfaceOf<HTarget>(condition);
    target->SetProperty("FID", "Creater");
    target->SetProperty("Expr", "EQ");
    target->SetProperty("Login", 1);
    target->SetProperty("DaySpanValue", 1);
}

} // namespace

std::string CustomAppText(const char* key)
{
    const HBasicString<> text = GetScriptHost().GetResourceText((std::string("CustomApp.") + key).c_str());
    return text.GetText() && *text.GetText() ? text.GetText() : key;
}

std::vector<std::string> TaskStatusLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r' && end < text.size())
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

HDBTaskFieldIDs RunTaskWizard(uint32_t did, const HProperties& parameters)
{
    const HDBTaskFieldIDs fields = FindTaskFields(did, parameters);
    SetupTasks(did, fields, false);
    SetTaskDisplayOptions(did, 1, 0);
    SetTaskWorkersFromRequest(did, parameters);
    SetTaskStatusesFromRequest(did, parameters);

    const std::vector<std::string> working = TaskStatusLines(Text(parameters, "StatusWorking"));
    const std::vector<std::string> done = TaskStatusLines(Text(parameters, "StatusDone"));
    const std::vector<uint32_t> flowFields = {fields.status, fields.worker};
    if (!working.empty())
        SetDefaultStatus(did, working.front());
    for (size_t index = 1; index < working.size(); ++index)
        SetStatusFlow(did, working[index - 1], working[index], "", flowFields);
    if (!working.empty() && !done.empty())
        SetStatusFlow(did, working.back(), done.front(), "", flowFields);
    AddOwnRecordsQuery(did);

    const struct {
        uint32_t fid;
        int32_t type;
    } indexed[] = {
        {fields.worker, HDBFieldDefs::kUser},
        {fields.status, HDBFieldDefs::kSelect},
        {fields.starting, HDBFieldDefs::kDate},
        {fields.deadline, HDBFieldDefs::kDate},
    };
    for (const auto& one : indexed) {
        if (one.fid != 0)
            UpdateIndexOnFieldChange(did, one.fid, true, one.type);
    }
    return fields;
}
