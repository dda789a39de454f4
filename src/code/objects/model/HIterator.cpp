// The default of HIterator::GetNext.
#include "objects/model/HIterator.h"

#include "TXTools/process/HException.h"

HObject* HIterator::GetNext()
{
    HTHROW(HToolsException, 1);
}
