// Notes on this folder (QV/dbcommand): the command objects of the database
// application ("Command.Record.Edit(...)"), one class per area, each on the
// command base of the groupware commands (QV/command/HCommandBase.h) with
// its fixed method table, ASCII case ignored, first match winning. A method
// reads its arguments and request parameters, calls one operation of the
// database application's logic (QVObject/db) and answers one of the shared
// values. Every method checks by itself who may do what it does (the
// database's access gate, its design right, the administrator), and every
// method that changes rights, fields, views, notifications, logs or
// settings, or deletes records in bulk, also needs a POST with the
// session's form key; the pages decide nothing.
//
// The auxiliary objects a method hands to the page live in the process's
// object list (QVObject/db/catalogue/DBObjectCreator.h). The module table of the groupware asks
// HDBCommandObjects for the names it does not know itself; the program
// binds it at start (InstallDBCommandObjects).
#pragma once

#include "objects/model/HObject.h"

class HDBCommandObjects : public HObject {
public:
    HDBCommandObjects();
    ~HDBCommandObjects() override;
    // The command object of the area name, ASCII case ignored; null for a
    // name that is none of the database application's.
    HObject* GetObject(const char* name) override;

private:
    struct Members;
    Members* m_members;
};

// Binds the database application's command objects to the module table
// "Command"; runs once at program start, before the first request.
void InstallDBCommandObjects();
