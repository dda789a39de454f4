// The mail draft's recipient vectors (see AddressMailPicker.h). They live
// in the user's own personal store, so only a login is needed.
#include "QVObject/address/AddressMailPicker.h"

#include "QVObject/address/AddressMailValues.h"
#include "QVObject/address/AddressStore.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr const char* kRecipientVectors[] = {"AddressTo", "AddressCc", "AddressBcc"};

HVector* RecipientVector(HObject* draft, const char* name)
{
    return InterfaceOf<HVector>(GetChildObject(draft, name, IFACE_VECTOR, "Items"));
}

}  // namespace

void ClearMailDraftAddresses()
{
    HObject* draft = GetAddressMailDraft();
    for (const char* name : kRecipientVectors)
        RecipientVector(draft, name)->RemoveAll();
}

void AddMailDraftAddresses(const char* to, const char* cc, const char* bcc)
{
    HObject* draft = GetAddressMailDraft();
    const char* texts[] = {to, cc, bcc};
    for (int i = 0; i < 3; ++i) {
        if (texts[i] && *texts[i])
            AddAddressesToVector(RecipientVector(draft, kRecipientVectors[i]), texts[i]);
    }
}
