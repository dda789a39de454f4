// The three sets of a project: all its themes ("ProjectThemeSet"), tasks
// ("ProjectTaskSet") and documents ("ProjectDocSet") by object id. Like
// every B-tree set each answers "RowSet", its collection view, and no other
// child.
#pragma once

#include "objects/btree/HTreeSet.h"

class HProjectThemeSet : public HTreeSet {
public:
    static constexpr const char* kClassName = "ProjectThemeSet";
    using HTreeSet::HTreeSet;
    const char* ClassName() const override { return kClassName; }
};

class HProjectTaskSet : public HTreeSet {
public:
    static constexpr const char* kClassName = "ProjectTaskSet";
    using HTreeSet::HTreeSet;
    const char* ClassName() const override { return kClassName; }
};

class HProjectDocSet : public HTreeSet {
public:
    static constexpr const char* kClassName = "ProjectDocSet";
    using HTreeSet::HTreeSet;
    const char* ClassName() const override { return kClassName; }
};
