// The B-tree family's failure report (see HBTreeFailure.h).
#include "objects/btree/HBTreeFailure.h"

void ThrowTreeFailure(int code, int line)
{
    throw HToolsException(code, nullptr, line);
}
