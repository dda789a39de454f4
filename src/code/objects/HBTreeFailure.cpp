// The B-tree family's failure report (see HBTreeFailure.h).
#include "objects/HBTreeFailure.h"

void ThrowTreeFailure(int code, int line)
{
    throw HToolsException(code, nullptr, line);
}
