// The database application's rows of the module table, in the order they
// are compared.
#include "QV/dbcommand/HDBCommandObjects.h"

#include <memory>

#include "QV/command/HQVCommand.h"
#include "QV/dbcommand/HDBGraphCommand.h"
#include "QV/dbcommand/HDBTotalingCommand.h"
#include "QV/dbcommand/HDBWistarUserSyncCommand.h"
#include "TXTools/strings/ZeroTerminatedText.h"

// Each area's command object, made with the table and kept for the life of
// the process.
struct HDBCommandObjects::Members {
    HDBTotalingCommand totaling;
    HDBGraphCommand graph;
    HDBWistarUserSyncCommand userSync;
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
        {"Database", nullptr},
        {"Field", nullptr},
        {"Query", nullptr},
        {"View", nullptr},
        {"Record", nullptr},
        {"Relation", nullptr},
        {"Totaling", &m.totaling},
        {"Graph", &m.graph},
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
        {"WistarUserSync", &m.userSync},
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
