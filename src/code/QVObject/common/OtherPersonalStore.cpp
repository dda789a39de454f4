// Opening, creating and saving another user's personal store through the
// shell's store services, apart from the request's own stores.
#include "QVObject/common/OtherPersonalStore.h"

#include "TXTools/process/HException.h"
#include "objects/model/HPersist.h"
#include "objects/shell/HStoreServices.h"

namespace {

constexpr const char* kStoreName = "Personal";
constexpr int kWriteMode = 2;
constexpr int kRetrySeconds = 10;
constexpr int kNotCreated = 402;
constexpr int kNotCommitted = 403;
constexpr int kNoPersonal = 501;

}  // namespace

OtherPersonalStore::OtherPersonalStore(uint32_t userId) : m_userId(userId)
{
    if (!Open())
        Create();
}

OtherPersonalStore::~OtherPersonalStore()
{
    if (m_store.IsOpen())
        m_store.Close(nullptr);
}

bool OtherPersonalStore::Open()
{
    return GetStoreServices()->OpenDatabase(&m_store, kStoreName, kWriteMode, m_userId, nullptr, 0, kRetrySeconds,
                                            0) != 0;
}

void OtherPersonalStore::Create()
{
    GetStoreServices()->CreateDatabase(&m_store, kStoreName, m_userId, nullptr);
    HPersist* root = m_store.CreateObject("Object");
    const bool made = root && m_store.SetObject(kStoreName, root) && m_store.Commit(1);
    m_store.Close(nullptr);
    if (!made || !Open())
        HTHROW(HServerException, kNotCreated);
}

HObject* OtherPersonalStore::GetPersonal()
{
    HObject* personal = m_store.GetObject(kStoreName);
    if (!personal)
        HTHROW(HServerException, kNoPersonal);
    return personal;
}

void OtherPersonalStore::Save()
{
    if (!m_store.Commit(1)) {
        GetStoreServices()->ReportDatabaseError(&m_store, m_store.GetFileName().GetText());
        HTHROW(HServerException, kNotCommitted);
    }
    m_store.Close(nullptr);
}
