// Field relations and their availability (see HDBFieldRelation.h).
#include "QVObject/db/relations/HDBFieldRelation.h"

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/fields/HDBField.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingObject = 501;

uint32_t RelatedID(HObject* relation)
{
    return relation->GetProperty("RDID")->GetDWord();
}

} // namespace

// A failure of whatever kind while fetching the entry becomes null here, unlike in
// GetRelatedInner, which lets failures other than 501 through.
HObject* HDBFieldRelation::GetObject(const char* name)
{
    if (name && StrICmp(name, "RelationLib") == 0) {
        try {
            return GetDatabase(RelatedID(this));
        } catch (...) {
            return nullptr;
        }
    }
    return HTarget::GetObject(name);
}

HObject* HDBFieldRelation::GetRelatedInner()
{
    // Only a found inner object is kept. After a miss the pointer stays null, so the next call
    // tries to open the database again.
    if (m_relatedInner)
        return m_relatedInner;
    // A database that is gone (code 501, of whichever exception class) is
    // an answer here; any other failure is not.
    try {
        m_relatedInner = GetDatabaseInner(RelatedID(this), 1);
    } catch (const HToolsException& e) {
        if (e.GetCode() != kMissingObject)
            throw;
        m_relatedInner = nullptr;
    }
    return m_relatedInner;
}

HDBField* HDBFieldRelation::GetField()
{
    // A relation that does not stand inside a database has no inner object, and its key field is
    // then null.
    HObject* inner = GetDatabaseInnerOf(this);
    return inner ? FindField(inner, GetProperty("FID")->GetDWord()) : nullptr;
}

HDBField* HDBFieldRelation::GetRelatedField()
{
    HObject* inner = GetRelatedInner();
    return inner ? FindField(inner, GetProperty("RFID")->GetDWord()) : nullptr;
}

// Compares stores, not ids. An inner object that is no HPersist also counts as the own store, so
// both availability tests refuse it.
bool HDBFieldRelation::IsOwnStore(HObject* relatedInner)
{
    auto* related = InterfaceOf<HPersist>(relatedInner);
    return !related || related->GetStore() == GetStore();
}

bool HDBFieldRelation::AreKeyFieldsReadable()
{
    HDBField* related = GetRelatedField();
    // The own field is looked up only when the related one was found; a null own field therefore
    // covers both misses in the test below.
    HDBField* own = related ? GetField() : nullptr;
    return own && related->IsReadable() && own->IsReadable();
}

bool HDBFieldRelation::IsAvailable()
{
    HObject* inner = GetRelatedInner();
    const uint32_t rdid = RelatedID(this);
    if (!inner || IsDatabaseDeleted(rdid) || IsOwnStore(inner) || !CanReadRecordsOf(inner, true))
        return false;
    // A database without a parent folder passes here, while IsLinkAvailable refuses it. Failures
    // other than a missing database leave this method as exceptions.
    HDBFolder* folder = GetDatabaseParentFolder(rdid);
    if (folder && !IsObjectReadable(folder))
        return false;
    return AreKeyFieldsReadable();
}

// Stricter than IsAvailable: the database needs a catalogue entry and a readable parent folder.
// Tools exceptions inside the block mean no link, but the key fields are tested after it, so what
// they throw reaches the caller.
bool HDBFieldRelation::IsLinkAvailable()
{
    const uint32_t rdid = RelatedID(this);
    try {
        if (!FindDatabase(rdid) || IsDatabaseDeleted(rdid))
            return false;
        HObject* inner = GetRelatedInner();
        if (!inner || IsOwnStore(inner) || !CanReadRecords(rdid, inner, true))
            return false;
        HDBFolder* folder = GetDatabaseParentFolder(rdid);
        if (!folder || !IsObjectReadable(folder))
            return false;
    } catch (const HToolsException&) {
        return false;
    }
    return AreKeyFieldsReadable();
}
