// The large record (see HBTreeRecord.h).
#include "objects/btree/HBTreeRecord.h"

const char* HBTreeRecordNode::ClassName() const
{
    return kClassName;
}

const char* HBTreeRecord::ClassName() const
{
    return kClassName;
}
