// COIDTree: the id tree of an open block-format store. Its leaves also hold
// the store's loaded and attached objects, so the tree is the store's object
// cache and owns those objects: dropping its nodes destroys them.
#pragma once

#include "objects/store/CIDTree.h"
#include "objects/model/HPersist.h"

class COIDTree : public CIDTree {
public:
    using CIDTree::CIDTree;
    ~COIDTree() override { DropNodes(); }
    void ReleaseObject(HPersist* object) override { delete object; }
};
