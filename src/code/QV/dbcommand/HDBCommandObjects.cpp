// The database application's rows of the module table, in the order they
// are compared.
#include "QV/dbcommand/HDBCommandObjects.h"

#include <memory>

#include "QV/command/HQVCommand.h"
#include "QV/dbcommand/HDBDatabaseCommand.h"
#include "TXTools/strings/ZeroTerminatedText.h"

// Each area's command object, made with the table and kept for the life of
// the process.
struct HDBCommandObjects::Members {
    HDBDatabaseCommand database;
};

HDBCommandObjects::HDBCommandObjects() : m_members(new Members) {}

HDBCommandObjects::~HDBCommandObjects()
{
    delete m_members;
}

HObject* HDBCommandObjects::GetObject(const char* name)
{
    [[maybe_unused]] Members& m = *m_members;
    // An area whose object is null is not served yet and answers nothing.
    const struct {
        const char* name;
        HObject* object;
    } rows[] = {
        {"DB", nullptr},
        {"LibraryLog", nullptr},
        {"DBFolder", nullptr},
        {"Database", &m.database},
        {"Field", nullptr},
        {"Query", nullptr},
        {"View", nullptr},
        {"Record", nullptr},
        {"Relation", nullptr},
        {"Totaling", nullptr},
        {"Graph", nullptr},
        {"Customize", nullptr},
        {"DBNotification", nullptr},
        {"MyLink", nullptr},
        {"FormView", nullptr},
        {"Template", nullptr},
        {"MailRecord", nullptr},
        {"RecordCopy", nullptr},
        {"Feed", nullptr},
        {"RecordComment", nullptr},
        {"FieldFormat", nullptr},
        {"Task", nullptr},
        {"OnlineDB", nullptr},
        {"Sort", nullptr},
        {"WistarUserSync", nullptr},
    };
    for (const auto& row : rows) {
        if (StrICmp(name, row.name) == 0)
            return row.object;
    }
    return nullptr;
}

void InstallDBCommandObjects()
{
    HQVCommand::SetDatabaseCommandsMaker(
        []() -> std::unique_ptr<HObject> { return std::make_unique<HDBCommandObjects>(); });
}
