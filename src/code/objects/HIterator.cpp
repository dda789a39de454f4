// The default of HIterator::GetNext.
#include "objects/HIterator.h"

#include "TXTools/HException.h"

HObject* HIterator::GetNext()
{
    HTHROW(HToolsException, 1);
}
