// The server error of a failed store open (see StoreOpenError.h).
#include "objects/store/StoreOpenError.h"

#include "TXTools/process/HException.h"

namespace {

constexpr int kStoreBusy = 102;
constexpr int kStoreNotOpened = 401;

}  // namespace

int GetStoreOpenError(const HDatabaseException& error)
{
    const int cause = error.GetCause();
    return cause == HFileException::sharingViolation || cause == HFileException::lockViolation ? kStoreBusy
                                                                                               : kStoreNotOpened;
}
