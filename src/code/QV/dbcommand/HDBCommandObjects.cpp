// The database application's rows of the module table, in the order they
// are compared.
#include "QV/dbcommand/HDBCommandObjects.h"

#include <memory>

#include "QV/command/HQVCommand.h"
#include "QV/dbcommand/HDBCustomizeCommand.h"
#include "QV/dbcommand/HDBFeedCommand.h"
#include "QV/dbcommand/HDBFolderCommand.h"
#include "QV/dbcommand/HDBLibraryLogCommand.h"
#include "QV/dbcommand/HDBMyLinkCommand.h"
#include "QV/dbcommand/HDBOnlineDBCommand.h"
#include "QV/dbcommand/HDBTemplateCommand.h"
#include "TXTools/strings/ZeroTerminatedText.h"

// Each area's command object, made with the table and kept for the life of
// the process.
struct HDBCommandObjects::Members {
    HDBCustomizeCommand customize;
    HDBFeedCommand feed;
    HDBFolderCommand folder;
    HDBLibraryLogCommand libraryLog;
    HDBMyLinkCommand myLink;
    HDBOnlineDBCommand onlineDB;
    HDBTemplateCommand templates;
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
        {"LibraryLog", &m.libraryLog},
        {"DBFolder", &m.folder},
        {"Database", nullptr},
        {"Field", nullptr},
        {"Query", nullptr},
        {"View", nullptr},
        {"Record", nullptr},
        {"Relation", nullptr},
        {"Totaling", nullptr},
        {"Graph", nullptr},
        {"Customize", &m.customize},
        {"DBNotification", nullptr},
        {"MyLink", &m.myLink},
        {"FormView", nullptr},
        {"Template", &m.templates},
        {"MailRecord", nullptr},
        {"RecordCopy", nullptr},
        {"Feed", &m.feed},
        {"RecordComment", nullptr},
        {"FieldFormat", nullptr},
        {"Task", nullptr},
        {"OnlineDB", &m.onlineDB},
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
