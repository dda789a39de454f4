// Templates of databases: a database design kept without records in a store
// file of its own (named like a database's store after the template's object
// id, its root "Database" marked "Template"), from which new databases are
// made. HDBTemplates is the catalogue's list "DB"/"Templates"; HDBTemplate
// one element, with its "Name" (unique among the templates) and "Memo".
//
// A store file is copied with SQLite's backup API (StoreFileCopy.h), never
// byte by byte, so that a store another connection is writing is copied in
// its last committed state. Whatever a source names that belongs to its own
// installation or records (records, indexes, activities, mail-to-record
// settings, design) is removed from the copy before it is kept. Changes to
// the list need the system administrator; a template is made from a
// database by whoever holds that database's design right.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBTemplate : public HTarget {
public:
    static constexpr const char* kClassName = "DBTemplate";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }

    // "Inner" (the default mode) and "InnerRead" (read-only); other names as
    // HTarget (ASCII case ignored).
    HObject* GetObject(const char* name) override;

    // The root "Database" of the template's store, opened by the data system
    // in mode (-1 the default, 1 read-only) when no root is cached yet and
    // cached; whichever mode is asked first decides. HServerException 401
    // when it cannot be opened.
    HObject* GetInnerWithMode(int mode);
    HObject* GetInner() { return GetInnerWithMode(-1); }
    void ResetInner() { m_inner = nullptr; }
    // When a root is cached: its store committed, closed, and the cache
    // forgotten (HServerException 402 when the commit fails).
    void CommitInner();

    // "Name" here and on the store's root; HServerException 10204 for a name
    // that is not UTF-8, HQVException 13920 when another template has it.
    // Both need the system administrator.
    void SetName(const char* name);
    // "Memo" here and on the root; "MemoHtml" on the root, removed when
    // memoHtml is null or empty.
    void SetMemo(const char* memo, const char* memoHtml);

    // A new database from the template in the folder of that id (0: the root
    // folder; HServerException 501 when none), named so (10204 when not
    // UTF-8, HQVException 13701 when the folder holds that name). Its store
    // is a copy of the template's (402 when it cannot be made), without
    // records, activities, design, mail-to-record settings, unsafe links
    // and URL defaults; in the hosted edition it joins the reminder list,
    // elsewhere it loses its reminder settings. Answers its id. After a
    // failure no entry and no new store file are left. Needs the right to
    // create a database in the folder (DBLifecycle.h's NewDatabase).
    uint32_t CreateDatabase(uint32_t folderID, const char* name, const char* memo, const char* memoHtml);

private:
    HObject* m_inner = nullptr;
};

class HDBTemplates : public HContainerList {
public:
    static constexpr const char* kClassName = "DBTemplates";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }

    // The element of that id when it is a "DBTemplate"; null otherwise.
    HDBTemplate* GetTemplate(uint32_t id);
    // Takes the template out of the list; its store file and companions go
    // once the request's stores have committed. Needs the administrator.
    void RemoveTemplate(uint32_t id);

    // A template made from the database's store (see the header comment).
    // Needs the design right of the source database; 401 when the source
    // does not open, 502 when its store cannot be copied, 501 when the copy
    // has no root "Database". After a failure no element and no new store
    // file are left.
    HDBTemplate* CreateFromDatabase(uint32_t sourceDID, const char* name, const char* memo, const char* memoHtml);
    // A template from an uploaded store file (an exported template or a
    // database). Needs the administrator. The store must pass SQLite's
    // integrity check and have a root "Database" (401 / 501); a store of
    // an older release is converted to this layout, a newer one is
    // HQVException 13766. A taken name becomes "name - 1", "name - 2" ...
    HDBTemplate* ImportTemplate(const char* path);

private:
    HDBTemplate* NewTemplate();
};

// "DB"/"Templates", made when missing.
HDBTemplates* GetTemplates();
// The list when it is a "DBTemplates"; null otherwise.
HDBTemplates* FindTemplates();

// The name passes the UTF-8 check (HServerException 10204) and no template
// other than the one of exceptID (0: none) has it (HQVException 13920). With
// throwErrors the errors go on; without, name is emptied instead. Answers
// whether the name passed.
bool CheckTemplateName(HBasicString<>& name, bool throwErrors, uint32_t exceptID);
