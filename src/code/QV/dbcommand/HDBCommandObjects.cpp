// The database application's rows of the module table, in the order they
// are compared.
#include "QV/dbcommand/HDBCommandObjects.h"

#include <memory>

#include "QV/command/HQVCommand.h"
#include "QV/dbcommand/HDBFormViewCommand.h"
#include "QV/dbcommand/HDBSortCommand.h"
#include "QV/dbcommand/HDBViewCommand.h"
#include "QV/dbcommand/HDBFieldCommand.h"
#include "QV/dbcommand/HDBRelationCommand.h"
#include "QV/dbcommand/HDBTaskCommand.h"
#include "QV/dbcommand/HDBCommand.h"
#include "QV/dbcommand/HDBQueryCommand.h"
#include "QV/dbcommand/HDBGraphCommand.h"
#include "QV/dbcommand/HDBTotalingCommand.h"
#include "QV/dbcommand/HDBWistarUserSyncCommand.h"
#include "QV/dbcommand/HDBRecordCommand.h"
#include "QV/dbcommand/HDBRecordCommentCommand.h"
#include "QV/dbcommand/HDBRecordCopyCommand.h"
#include "QV/dbcommand/HDBNotificationCommand.h"
#include "QV/dbcommand/HDBCustomizeCommand.h"
#include "QV/dbcommand/HDBFeedCommand.h"
#include "QV/dbcommand/HDBFolderCommand.h"
#include "QV/dbcommand/HDBLibraryLogCommand.h"
#include "QV/dbcommand/HDBMyLinkCommand.h"
#include "QV/dbcommand/HDBOnlineDBCommand.h"
#include "QV/dbcommand/HDBTemplateCommand.h"
#include "QV/dbcommand/HDBDatabaseCommand.h"
#include "QV/dbcommand/HDBMailRecordCommand.h"
#include "QV/dbcommand/HDBFieldFormatCommand.h"
#include "TXTools/strings/ZeroTerminatedText.h"

// Each area's command object, made with the table and kept for the life of
// the process.
struct HDBCommandObjects::Members {
    // Members are constructed in this order and destroyed in reverse. It has no bearing on
    // look-up, which follows the table in GetObject, so a new area needs both a member here and a
    // row there.
    HDBFormViewCommand formView;
    HDBSortCommand sort;
    HDBViewCommand view;
    HDBFieldCommand field;
    HDBRelationCommand relation;
    HDBTaskCommand task;
    HDBCommand db;
    HDBQueryCommand query;
    HDBTotalingCommand totaling;
    HDBGraphCommand graph;
    HDBWistarUserSyncCommand userSync;
    HDBRecordCommand record;
    HDBRecordCopyCommand recordCopy;
    HDBRecordCommentCommand recordComment;
    HDBNotificationCommand notification;
    HDBCustomizeCommand customize;
    HDBFeedCommand feed;
    HDBFolderCommand folder;
    HDBLibraryLogCommand libraryLog;
    HDBMyLinkCommand myLink;
    HDBOnlineDBCommand onlineDB;
    // Plural because "template" is a C++ keyword; the pages still ask for "Template".
    HDBTemplateCommand templates;
    HDBDatabaseCommand database;
    HDBMailRecordCommand mailRecord;
    HDBFieldFormatCommand fieldFormat;
};

// One allocation constructs all the area objects, so GetObject only hands out addresses and never
// creates anything.
HDBCommandObjects::HDBCommandObjects() : m_members(new Members) {}

HDBCommandObjects::~HDBCommandObjects()
{
    // The header only declares Members, so the delete has to stand here, where the type is
    // complete. Pointers handed out by GetObject end with it.
    delete m_members;
}

// Walks the table and returns a borrowed pointer into m_members; the caller must not delete it.
// The same name gives the same object on each call, so what a command keeps in its members, such
// as the search draft of HDBCommand, carries over to the next call.
HObject* HDBCommandObjects::GetObject(const char* name)
{
    // The rows hold addresses inside this object's members, so the table is built per call; a
    // static one would keep pointing into the first object that was asked.
    [[maybe_unused]] Members& m = *m_members;
    // An area whose object is null is not served yet and answers nothing.
    const struct {
        const char* name;
        HObject* object;
    } rows[] = {
        {"DB", &m.db},
        {"LibraryLog", &m.libraryLog},
        {"DBFolder", &m.folder},
        {"Database", &m.database},
        {"Field", &m.field},
        {"Query", &m.query},
        {"View", &m.view},
        {"Record", &m.record},
        {"Relation", &m.relation},
        {"Totaling", &m.totaling},
        {"Graph", &m.graph},
        {"Customize", &m.customize},
        {"DBNotification", &m.notification},
        {"MyLink", &m.myLink},
        {"FormView", &m.formView},
        {"Template", &m.templates},
        {"MailRecord", &m.mailRecord},
        {"RecordCopy", &m.recordCopy},
        {"Feed", &m.feed},
        {"RecordComment", &m.recordComment},
        {"FieldFormat", &m.fieldFormat},
        {"Task", &m.task},
        {"OnlineDB", &m.onlineDB},
        {"Sort", &m.sort},
        {"WistarUserSync", &m.userSync},
    };
    for (const auto& row : rows) {
        // Whole names are compared: "dbfolder" fails on "DB" and "LibraryLog" and matches
        // "DBFolder".
        if (StrICmp(name, row.name) == 0)
            return row.object;
    }
    return nullptr;
}

void InstallDBCommandObjects()
{
    // Only the maker is registered here; the commands are constructed when it is called. Each call
    // gives a new table, owned by the receiver, and deleting it through HObject reaches the
    // destructor above because that one is an override.
    HQVCommand::SetDatabaseCommandsMaker(
        []() -> std::unique_ptr<HObject> { return std::make_unique<HDBCommandObjects>(); });
}
