// The database application's hook tables as they were before a test bound
// the program's (InstallDatabaseHooks), put back by Restore: the program's
// hooks reach the test's server, stores and session, which are gone once
// it ends, so a later test in the same process must not meet them.
#pragma once

#include "QV/system/root/HDatabaseAccessGate.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/comments/HDBRecordCommentEditor.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/logs/HDBReLookupLogWriter.h"
#include "QVObject/db/mailimport/HDBMailRecordWriter.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBRecordReplacer.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "QVObject/db/templates/DBOnlineCatalogue.h"
#include "QVObject/db/values/DBValueGetterServices.h"

class DatabaseHooksKeeper {
public:
    void Restore()
    {
        GetDBShellHooks() = m_shell;
        GetDBTaskHooks() = m_task;
        GetDBRecordCommentHooks() = m_comment;
        GetDBMailImportHooks() = m_mailImport;
        GetDBRecordCopyHooks() = m_copy;
        GetDBRecordEditorHooks() = m_editor;
        GetDBRecordReplaceHooks() = m_replace;
        GetDBReLookupReportHooks() = m_reLookup;
        GetDBBulkRecordHooks() = m_bulk;
        GetDBApplicationValueHooks() = m_applicationValues;
        GetDBOnlineCatalogueHooks() = m_catalogue;
        SetDBLookupRelations(m_lookupRelations);
        SetValueIndexUpkeep(nullptr);
        SetDBConditionFactory(nullptr);
        HDatabaseAccessGate::SetProcessRules(nullptr);
    }

private:
    HDBShellHooks m_shell = GetDBShellHooks();
    HDBTaskHooks m_task = GetDBTaskHooks();
    HDBRecordCommentHooks m_comment = GetDBRecordCommentHooks();
    HDBMailImportHooks m_mailImport = GetDBMailImportHooks();
    HDBRecordCopyHooks m_copy = GetDBRecordCopyHooks();
    HDBRecordEditorHooks m_editor = GetDBRecordEditorHooks();
    HDBRecordReplaceHooks m_replace = GetDBRecordReplaceHooks();
    HDBReLookupReportHooks m_reLookup = GetDBReLookupReportHooks();
    HDBBulkRecordHooks m_bulk = GetDBBulkRecordHooks();
    HDBApplicationValueHooks m_applicationValues = GetDBApplicationValueHooks();
    HDBOnlineCatalogueHooks m_catalogue = GetDBOnlineCatalogueHooks();
    HDBLookupRelations* m_lookupRelations = GetDBLookupRelations();
};
