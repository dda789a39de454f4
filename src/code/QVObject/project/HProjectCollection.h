// HProjectCollection: the combined search of the project pages. It walks
// the project tree (each project, its documents, its themes with their
// documents, tasks, the tasks' documents and sub-themes), tests each object
// with the search of its kind and hands the page one page of mixed hits. A
// position in the walk is the tuple of ids project, theme, task, document
// (0 where the hit has no such level): the page names the head of its page
// so, and reads the heads of the previous, next and last pages the same
// way. Projects the logged-in user may not read are never walked. The
// process has one, reset whenever a page takes it (GetProjectSearch).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "QVObject/project/HProjectSearch.h"
#include "TXTools/values/HDate.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HProjectCollection : public HObject, public HCollection, public HIterator {
public:
    static constexpr uint32_t kProjects = 1;
    static constexpr uint32_t kThemes = 2;
    static constexpr uint32_t kTasks = 4;
    static constexpr uint32_t kDocuments = 8;
    // Ids of a walk position: project, theme, task, document.
    using Tuple = std::array<uint32_t, 4>;

    void* GetInterface(int kind) override;
    // The page's parameters (ASCII case ignored); other names ignored.
    using HObject::SetProperty;
    int SetProperty(const char* name, const HValue& value) override;
    // "Reverse", "Rows", "UID", "HPID" as set; the other tuple members run
    // the search first; "Enable..." 1 or 0.
    const HValue* GetProperty(const char* name) override;
    // "SearchProject", "SearchTheme", "SearchTask", "SearchDoc".
    HObject* GetObject(const char* name) override;
    // "SearchExpr": the query of all four searches.
    int SetObject(const char* name, HObject* object) override;

    // Runs the search and starts at the first hit; the other collection
    // operations answer the defaults.
    HIterator* GetIterator() override;
    int HasNext() override { return m_next < m_hits.size(); }
    // HInvalidArgumentException past the last hit.
    HObject* GetNext() override;

    // Fills the page once per parameter set, when Rows is 1 or more.
    virtual void Execute();
    virtual void SetEnable(uint32_t kind, bool on);
    virtual bool IsEnabled(uint32_t kind) const { return (m_enable & kind) != 0; }

    // The first state: no parameters, hits or tuples, every kind enabled,
    // the four searches reset.
    void Reset();

private:
    enum class Mode { kPage, kPrevious, kLast };
    // Where a seeking walk stands at an object: not the head's way, on the
    // head's way (entered without being considered), the head itself.
    enum class Seek { kNone, kSkip, kEnter, kHead };
    struct Walk;
    using Step = std::function<bool()>;

    void RunWalk(Mode mode, bool backward);
    bool IsProjectVisible(HObject* project) const;
    bool IsTaskSkipped(HObject* task) const;
    Seek SeekAt(const Walk& walk, size_t level, uint32_t id) const;
    // Each answers whether the walk ends; hit is set when the object or
    // anything below it was a hit (so it stays loaded).
    bool FoundHead(Walk& walk, HObject* object, bool& hit);
    bool Consider(Walk& walk, HObject* object, uint32_t kind, bool& hit);
    // The object itself, then its children's steps (the mirror order in a
    // backward walk), as seeking allows.
    bool WalkContainer(Walk& walk, HObject* object, uint32_t kind, std::initializer_list<Step> children, bool& hit);
    bool WalkProject(Walk& walk, HObject* project, bool& hit);
    bool WalkUserProject(Walk& walk, HObject* project, bool& hit);
    bool WalkTheme(Walk& walk, HObject* theme, bool& hit);
    bool WalkTask(Walk& walk, HObject* task, bool& hit);
    bool WalkDocument(Walk& walk, HObject* document, bool& hit);
    bool WalkChildren(Walk& walk, HObject* list, bool& hit,
                      bool (HProjectCollection::*visit)(Walk&, HObject*, bool&));
    HSearch& SearchOf(uint32_t kind);

    Tuple m_head{};
    Tuple m_previous{};
    Tuple m_nextPage{};
    Tuple m_last{};
    HProjectMapSearch m_projectSearch;
    HProjectListSearch m_themeSearch;
    HProjectListSearch m_taskSearch;
    HProjectListSearch m_documentSearch;
    int32_t m_rows = 0;
    bool m_reverse = false;
    uint32_t m_uid = 0;
    uint32_t m_enable = 0xFFFFFFFFu;
    int32_t m_projectStatus = 0;
    int32_t m_taskStatus = 0;
    bool m_memberProject = false;
    HDate m_searchSetDate = HDate::None();
    HDate m_searchEndDate = HDate::None();
    bool m_executed = false;
    std::vector<HObject*> m_hits;
    size_t m_next = 0;
};

namespace HProjectLogic {

// The process's combined project search, back in its first state.
HProjectCollection* GetProjectSearch();

} // namespace HProjectLogic
