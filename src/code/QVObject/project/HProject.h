// Notes on this folder (QVObject/project):
//
// What this folder holds: projects: the stored project, theme, task and
// document classes with their Gantt spans, status, paths and row HTML
// (`HProjectObject`; the image folder and icons from the request only as this
// server's paths, escaped), the project lists and a member's date-ordered
// tasks, lookups of the project tree (`ProjectStore`), the read, change and
// manage rights (`ProjectAccess`), the users' notification and read marks,
// document notify lists, the notified-project lists, read times, folder
// states, view settings and memos, with the mentioned documents merged in
// (`ProjectMarks`), a task's progress and the Gantt filter
// (`ProjectProgress`), a project's creation and change as a whole with its
// members and period (`ProjectEntry`), its logo kept in the file area through
// the file queue (`ProjectLogo`), its leader, finish, message and deletion
// (`ProjectChanges`), item forms, links and milestones and the tasks' item
// values (`ProjectItems`), path texts, lookups by name and path for the
// import and the list helpers (`ProjectPaths`), the theme and task tree:
// creation, changes, moves (never below the theme itself), subtree copies,
// deletions and date clamps (`ProjectTree`), documents saved from the user's
// draft below the project, a theme or a task, their edit locks and deletion
// by the writer or the project's managers (`ProjectDocuments`), comments with
// numbers never given twice, files, mentions and reactions
// (`ProjectComments`), each user's own document draft with its file and the
// comment attachments, moved only after the commit (`ProjectDrafts`), the CSV
// import of a whole plan from the user's own import file, whole or nothing
// (`ProjectCsvImport`), the searches over a task relation or list and over
// the project sets with the project fields' own word and condition rules,
// hits only in readable projects (`HProjectSearch`), the combined search that
// pages through the project tree with its previous, next and last positions
// (`HProjectCollection`).
//
// HProject: one project (class "Project"), kept in the "Project" store's
// "Projects" map under its PID. Its name lives in its entry of the system's
// project list; the project reads it from there. The notified lists it
// hands to templates are filled once per loaded object, that is once per
// request.
#pragma once

#include "QVObject/project/HProjectNotifiedCollection.h"
#include "QVObject/project/HProjectObject.h"

class HProject : public HProjectObject {
public:
    static constexpr const char* kClassName = "Project";

    explicit HProject(HDatabase* store) : HProjectObject(store) {}

    // "Name": the "Name" of the project entry whose id is "PID"; empty when
    // the list or the entry is missing.
    const HValue* GetProperty(const char* name) override;
    // "TaskNotified", "DocNotified", "DocMentionNotified": the current
    // user's notified tasks and documents; the two document names share
    // one list, filled in the mode of the name asked first.
    HObject* GetObject(const char* name) override;
    const char* ClassName() const override { return kClassName; }

private:
    HProjectNotifiedCollection m_tasks;
    HProjectNotifiedCollection m_documents;
    bool m_tasksFilled = false;
    bool m_documentsFilled = false;
};
