// Record copiers and their checks (see HDBRecordCopier.h).
#include "QVObject/db/copy/HDBRecordCopier.h"

#include <cstring>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/copy/DBCopierRecordEditor.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/store/HDatabase.h"
#include "objects/store/HSQLiteDatabase.h"
#include "script/ScriptNames.h"

namespace {

using Type = HDBFieldDefs::Type;

constexpr int kRefused = 101;
constexpr int kBadInput = 10204;
constexpr int kMissingObject = 501;
constexpr int kFolderNotReadable = 13790;
constexpr int kIncompatible = 13940;
constexpr int kNameTaken = 13941;
constexpr int kAlreadyPaired = 13943;
constexpr int kNotEditable = 13947;
constexpr int kDestinationGone = 13944;
constexpr int kSourceFieldGone = 13945;
constexpr int kDestinationFieldGone = 13946;
constexpr int kCopyNotEnabled = 13876;
constexpr uint32_t kCreateRight = 4;

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types)
{
    for (int32_t listed : types) {
        if (listed == type)
            return true;
    }
    return false;
}

// Hands out pointers to shared values, so GetProperty can return a computed answer without owning
// anything. False is the null value and not a 0, so it also reads as empty.
const HValue* Flag(bool set)
{
    return set ? &GetTrueValue() : &HValue::GetNullValue();
}

// A database without a parent folder counts as not readable and so cannot be a destination.
bool IsFolderReadable(uint32_t did)
{
    HDBFolder* folder = GetDatabaseParentFolder(did);
    return folder && IsObjectReadable(folder);
}

} // namespace

// The table of allowed pairs. The result kind is looked at only for TimeCalc and CurTimeCalc
// sources; for others any number will do. A Number source, for example, may go to String, Text or
// Number, while a Text source may go to Text only.
bool IsCopyPairAllowed(int32_t sourceType, int32_t sourceResultKind, int32_t destinationType)
{
    // String and Text destinations are allowed to each source that uses this helper; the list adds
    // the types special to that source.
    const auto text = [&](std::initializer_list<int32_t> more) {
        return destinationType == Type::kString || destinationType == Type::kText || IsOneOf(destinationType, more);
    };
    switch (sourceType) {
    case Type::kString:
    case Type::kURL:
    case Type::kImage:
        return text({Type::kNumber, Type::kURL, Type::kImage});
    case Type::kText:
        return destinationType == Type::kText;
    case Type::kNumber:
    case Type::kCalc:
        return text({Type::kNumber});
    case Type::kBoolean:
    case Type::kFile:
        return destinationType == sourceType;
    case Type::kRadio:
        return text({Type::kURL, Type::kRadio, Type::kImage});
    case Type::kSelect:
        return text({Type::kURL, Type::kSelect, Type::kImage});
    case Type::kUser:
    case Type::kDate:
    case Type::kTime:
    case Type::kDateTime:
    case Type::kTimeSpan:
    case Type::kCheckBoxList:
        return text({sourceType});
    case Type::kNumbering:
        return text({});
    case Type::kTimeCalc:
        switch (sourceResultKind) {
        case kDateKind:
        case kTimeKind:
        case kDateTimeKind:
        case kTimeSpanKind:
            // The result kind is compared with the destination's field type, so this relies on
            // these four kinds having the same numbers as the matching field types.
            return text({sourceResultKind});
        default:
            return false;
        }
    case Type::kCurTimeCalc:
        // Only a span is accepted, and only as text: no further destination types are listed, so a
        // CurTimeCalc result never lands in a TimeSpan field.
        return (sourceResultKind == kTimeSpanKind || sourceResultKind == kDateSpanKind) && text({});
    default:
        return false;
    }
}

// Both flags are worked out on each read from the present state of the two databases, so they are
// never stale but cost several look-ups. Other names go to the stored properties.
const HValue* HDBRecordCopier::GetProperty(const char* name)
{
    if (name && StrICmp(name, "EnableCopy") == 0)
        return Flag(IsCopyEnabled());
    if (name && StrICmp(name, "CheckAlive") == 0)
        return Flag(IsAlive());
    return HTarget::GetProperty(name);
}

uint32_t HDBRecordCopier::GetDID()
{
    return HTarget::GetProperty("DID")->GetDWord();
}

// The comparison is by bytes, so "Plan" and "plan" may stand side by side. The copier itself is
// skipped, which lets it be given the name it already has.
void HDBRecordCopier::SetName(const char* name, HObject* list)
{
    if (!name || !IsWellFormedUTF8(name, static_cast<int32_t>(std::strlen(name))))
        HTHROW(HServerException, kBadInput);
    for (HObject* other : MembersOf(list)) {
        if (other != this && std::strcmp(GetValueText(*other->GetProperty("Name")), name) == 0)
            HTHROW(HQVException, kNameTaken);
    }
    SetNameText(name);
}

// Stores without any check. CopyTo depends on this, as it passes a name already made unique.
void HDBRecordCopier::SetNameText(const char* name)
{
    SetProperty("Name", name);
}

// The existing field pairs stay untouched and go on naming field ids of the former destination
// until ClearFieldPairs is called.
void HDBRecordCopier::SetDID(uint32_t did)
{
    if (!IsEditAllowedByDID(did, nullptr))
        HTHROW(HQVException, kNotEditable);
    if (!IsFolderReadable(did))
        HTHROW(HQVException, kFolderNotReadable);
    SetProperty("DID", HValue().SetInt(static_cast<int32_t>(did)));
}

HObject* HDBRecordCopier::GetFieldPairs()
{
    return GetObject("FIDs");
}

void HDBRecordCopier::ClearFieldPairs()
{
    if (auto* pairs = InterfaceOf<HCollection>(GetFieldPairs()))
        pairs->RemoveAll();
}

// Returns a snapshot read from the stored items, so a caller may change the collection while it
// walks the result.
std::vector<std::pair<uint32_t, uint32_t>> HDBRecordCopier::Pairs()
{
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (HObject* item : MembersOf(GetFieldPairs()))
        pairs.emplace_back(item->GetProperty("SrcFID")->GetDWord(), item->GetProperty("DestFID")->GetDWord());
    return pairs;
}

// The source is the database that holds the copier; only the destination is stored as an id.
HObject* HDBRecordCopier::SourceInner()
{
    return GetDatabaseInnerOf(this);
}

// Opens the database to read. An HToolsException from that is turned into null, so callers have to
// test the result.
HObject* HDBRecordCopier::DestinationInner()
{
    try {
        return GetDatabaseInner(GetDID(), 1);
    } catch (const HToolsException&) {
        return nullptr;
    }
}

bool HDBRecordCopier::IsPairCompatible(uint32_t sourceFID, uint32_t destinationFID)
{
    HObject* source = SourceInner();
    HObject* destination = DestinationInner();
    HDBField* from = source ? FindField(source, sourceFID) : nullptr;
    HDBField* to = destination ? FindField(destination, destinationFID) : nullptr;
    // A missing database or field is an error and not a "false", so callers that want a plain
    // answer must check first that both fields exist, as RequireRunnable does.
    if (!from || !to)
        HTHROW(HServerException, kMissingObject);
    // Stays -1 for types whose result kind IsCopyPairAllowed does not look at.
    int32_t kind = -1;
    if (from->GetType() == Type::kTimeCalc)
        kind = GetTimeCalcResultType(source, from);
    else if (from->GetType() == Type::kCurTimeCalc)
        kind = GetCurTimeCalcResultType(source, from);
    return IsCopyPairAllowed(from->GetType(), kind, to->GetType());
}

void HDBRecordCopier::AddFieldPair(uint32_t sourceFID, uint32_t destinationFID)
{
    if (!IsPairCompatible(sourceFID, destinationFID))
        HTHROW(HQVException, kIncompatible);
    for (const auto& [from, to] : Pairs()) {
        // Keeps the pairs one to one. With 3 to 7 stored, both 3 to 8 and 5 to 7 are refused.
        // GetSourceField and GetDestinationField can therefore stop at the first match.
        if (from == sourceFID || to == destinationFID)
            HTHROW(HQVException, kAlreadyPaired);
    }
    auto* pairs = InterfaceOf<HCollection>(GetChildObject(this, "FIDs", IFACE_COLLECTION, HContainerList::kClassName));
    HPersist* item = GetStore() ? GetStore()->CreateObject("Object") : nullptr;
    auto* pair = dynamic_cast<HObject*>(item);
    // The pair joins the collection before its ids are set, so a refused Add leaves no item there.
    if (!pairs || !pair || pairs->Add(pair) != 1)
        HTHROW(HServerException, kMissingObject);
    pair->SetProperty("SrcFID", HValue().SetInt(static_cast<int32_t>(sourceFID)));
    pair->SetProperty("DestFID", HValue().SetInt(static_cast<int32_t>(destinationFID)));
}

// Null means either that the field is unpaired or that its source field is gone; the two cannot be
// told apart here.
HDBField* HDBRecordCopier::GetSourceField(uint32_t destinationFID)
{
    for (const auto& [from, to] : Pairs()) {
        if (to == destinationFID)
            return SourceInner() ? FindField(SourceInner(), from) : nullptr;
    }
    return nullptr;
}

HDBField* HDBRecordCopier::GetDestinationField(uint32_t sourceFID)
{
    for (const auto& [from, to] : Pairs()) {
        if (from == sourceFID)
            return DestinationInner() ? FindField(DestinationInner(), to) : nullptr;
    }
    return nullptr;
}

void HDBRecordCopier::CopyTo(HDBRecordCopier& other, HObject* list)
{
    CopySettingsTo(other);
    HBasicString<> name;
    // Comes after CopySettingsTo, which gives the other copier this one's name and would overwrite
    // the unique one.
    MakeUniqueName(this, list, name);
    other.SetNameText(name.GetText());
}

void HDBRecordCopier::CopySettingsTo(HDBRecordCopier& other)
{
    other.SetNameText(GetValueText(*HTarget::GetProperty("Name")));
    // The destination must be set before the pairs, since AddFieldPair looks up the fields in the
    // other copier's databases. The old pairs must be cleared as well, or a new one could be
    // refused as already paired. An exception halfway leaves the pairs added up to then.
    other.SetDID(GetDID());
    other.ClearFieldPairs();
    for (const auto& [from, to] : Pairs())
        other.AddFieldPair(from, to);
}

// Tests existence only: no rights are asked, and a copier without pairs is alive while both
// databases open. IsCopyEnabled is the stricter question.
bool HDBRecordCopier::IsAlive()
{
    HObject* destination = DestinationInner();
    HObject* source = SourceInner();
    if (!destination || !source)
        return false;
    for (const auto& [from, to] : Pairs()) {
        if (!FindField(destination, to) || !FindField(source, from))
            return false;
    }
    return true;
}

// Answers for the acting user at this moment. An HToolsException from the first checks counts as a
// "no", so a broken destination does not stop a caller that merely lists copiers.
bool HDBRecordCopier::IsCopyEnabled()
{
    const uint32_t did = GetDID();
    try {
        if (!IsEditAllowedByDID(did, nullptr) || IsDatabaseDeleted(did) || !IsFolderReadable(did))
            return false;
    } catch (const HToolsException&) {
        return false;
    }
    HObject* destination = DestinationInner();
    HObject* source = SourceInner();
    HDBAccess* access = destination ? FindAccess(destination) : nullptr;
    // A database without an access object denies nothing here; the create right is refused only
    // when such an object exists and denies it.
    if (!destination || !source || (access && access->IsDenied(kCreateRight)))
        return false;
    const auto pairs = Pairs();
    if (pairs.empty())
        return false;
    for (const auto& [from, to] : pairs) {
        HDBField* written = FindField(destination, to);
        HDBField* read = FindField(source, from);
        // One unusable pair turns the whole copier off; a copy never runs with just the remaining
        // fields.
        if (!written || !written->IsWritable() || !read || !read->IsReadable())
            return false;
    }
    return true;
}

// The copier is created in the list's own store, so a list that has no store ends in the
// exception.
HDBRecordCopier* HDBRecordCopiers::NewRecordCopier()
{
    auto* copier = GetStore() ? dynamic_cast<HDBRecordCopier*>(GetStore()->CreateObject(HDBRecordCopier::kClassName))
                              : nullptr;
    if (!copier || AddTail(copier) != 1)
        HTHROW(HServerException, kMissingObject);
    return copier;
}

// Null for an unknown id as well as for an object of another class. The stored class name is
// compared before the cast.
HDBRecordCopier* HDBRecordCopiers::GetRecordCopier(uint32_t id)
{
    if (!ContainsID(id))
        return nullptr;
    auto* stored = InterfaceOf<HPersist>(GetByID(id));
    if (!stored || StrICmp(stored->ClassName(), HDBRecordCopier::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBRecordCopier*>(stored);
}

HDBRecordCopiers* GetRecordCopiers(HObject* inner)
{
    return dynamic_cast<HDBRecordCopiers*>(
        GetChildObject(inner, "RecordCopiers", IFACE_COLLECTION, HDBRecordCopiers::kClassName));
}

// Opens the database for writing, whereas FindRecordCopiersByDID opens it to read. Because the
// first opening in a request fixes the mode, the choice between the two affects later work in the
// same request.
HDBRecordCopiers* GetRecordCopiersByDID(uint32_t did)
{
    return GetRecordCopiers(GetDatabaseInner(did, 0));
}

// Null when there is no list or when the stored object has another class, so callers can treat
// both as "no copiers".
HDBRecordCopiers* FindRecordCopiers(HObject* inner)
{
    auto* stored = inner ? InterfaceOf<HPersist>(inner->GetObject("RecordCopiers")) : nullptr;
    if (!stored || StrICmp(stored->ClassName(), HDBRecordCopiers::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBRecordCopiers*>(stored);
}

HDBRecordCopiers* FindRecordCopiersByDID(uint32_t did)
{
    return FindRecordCopiers(GetDatabaseInner(did, 1));
}

void RemoveAllRecordCopiers(HObject* inner)
{
    if (HDBRecordCopiers* copiers = FindRecordCopiers(inner))
        copiers->RemoveAll();
}

void RemoveAllRecordCopiersByDID(uint32_t did)
{
    RemoveAllRecordCopiers(GetDatabaseInner(did, 0));
}

// The two lists run in parallel. With old ids 10, 11 and new ids 20, 21, a copier to 11 then
// points to 21, and one to 15 is removed. An old id without a partner in a shorter new list also
// leads to removal, as does a member that is no copier.
void RemapRecordCopiers(uint32_t did, const std::vector<uint32_t>& oldIDs, const std::vector<uint32_t>& newIDs)
{
    HDBRecordCopiers* copiers = FindRecordCopiers(GetDatabaseInner(did, 0));
    if (!copiers)
        return;
    // Collected first and removed after the loop, so the walk over the collection is not
    // disturbed.
    std::vector<HObject*> gone;
    for (HObject* member : MembersOf(copiers)) {
        auto* copier = dynamic_cast<HDBRecordCopier*>(member);
        size_t at = 0;
        while (copier && at < oldIDs.size() && oldIDs[at] != copier->GetDID())
            ++at;
        if (copier && at < oldIDs.size() && at < newIDs.size())
            copier->SetDID(newIDs[at]);
        else
            gone.push_back(member);
    }
    for (HObject* member : gone)
        copiers->Remove(member);
}

// One set of hooks for the whole process, returned by reference so that it can be filled in.
// NotifyCopied tests its hook before the call, so leaving it unset is allowed.
HDBRecordCopyHooks& GetDBRecordCopyHooks()
{
    static HDBRecordCopyHooks hooks;
    return hooks;
}

void HDBRecordCopier::AddCopiedFile(uint64_t bytes)
{
    m_copiedBytes += bytes;
    ++m_copiedFiles;
}

// The order decides which error the user gets. IsCopyEnabled is also false for a missing field, so
// the field checks come first to give the more exact codes. Compatibility comes last, when the
// fields are known to exist, and is tested again because a field's result kind may have changed
// since it was paired.
void HDBRecordCopier::RequireRunnable()
{
    // Opened for writing before a check opens it to read: a request keeps
    // a database's store in the mode it was first opened in.
    HObject* destination = nullptr;
    // Starts as true, so an HToolsException while opening is reported as a destination that is
    // gone.
    bool deleted = true;
    try {
        destination = GetDatabaseInner(GetDID(), 0);
        deleted = !destination || IsDatabaseDeleted(GetDID());
    } catch (const HToolsException&) {
    }
    if (deleted)
        HTHROW(HQVException, kDestinationGone);
    HObject* source = SourceInner();
    const auto pairs = Pairs();
    for (const auto& [from, to] : pairs) {
        if (!source || !FindField(source, from))
            HTHROW(HQVException, kSourceFieldGone);
        if (!FindField(destination, to))
            HTHROW(HQVException, kDestinationFieldGone);
    }
    if (!IsCopyEnabled())
        HTHROW(HQVException, kCopyNotEnabled);
    for (const auto& [from, to] : pairs) {
        if (!IsPairCompatible(from, to))
            HTHROW(HQVException, kIncompatible);
    }
}

// Copies one page and returns true when more is left, with nextNumber and nextID naming the record
// to go on with. The caller calls again with these two until it gets false, which leaves them
// unchanged. Both 0 means a new run.
bool HDBRecordCopier::CopyRecords(HObject* rowSet, int32_t& nextNumber, uint32_t& nextID)
{
    RequireRunnable();
    auto* records = InterfaceOf<HCollection>(rowSet);
    if (!records)
        HTHROW(HServerException, kMissingObject);
    // Set before the iterator is requested, so that the page is read at this size.
    rowSet->SetProperty("Rows", HValue().SetInt(kCopyPageRows));
    // A copy into its own database must not reach the records it makes:
    // those get numbers past the last one given when the run began, which
    // the copier keeps until the run is done.
    const bool intoItself = GetDID() == GetDatabaseIDOf(this);
    int32_t lastSource = 0;
    if (intoItself) {
        const HValue* kept = GetProperty(kRunLastNumber);
        // A new run replaces a number left by an abandoned one. Say the last number is 40 at the
        // start: after twenty copies the database stands at 60, but a resumed call still reads 40
        // and so never takes up record 41.
        if ((nextNumber == 0 && nextID == 0) || kept->IsEmpty())
            SetProperty(kRunLastNumber, HValue().SetInt(SourceInner()->GetProperty("LastNumber")->GetInt()));
        lastSource = GetProperty(kRunLastNumber)->GetInt();
    }
    const auto finished = [&] {
        if (intoItself)
            RemoveProperty(kRunLastNumber);
        NotifyCopied();
        return false;
    };
    // One editor serves the whole page, so the value editors, converters and source rights are set
    // up once per call.
    HDBCopierRecordEditor editor(GetDID(), this);
    // The page is taken whole before the first copy, so that records the
    // copy makes cannot move the walk.
    std::vector<HObject*> page;
    for (HIterator* walk = records->GetIterator(); walk->HasNext();)
        page.push_back(walk->GetNext());
    // Copied out along with the page, so the adds below cannot change where the next page begins.
    const HValue next(*rowSet->GetProperty("Next"));
    const HValue nextRecordID(*rowSet->GetProperty("NID"));
    int32_t started = 0;
    bool copied = false;
    for (HObject* record : page) {
        const int32_t number = record->GetProperty("RNumber")->GetInt();
        // Ends the run instead of skipping the record, which relies on the row set coming in
        // rising record numbers.
        if (intoItself && number > lastSource)
            return finished();
        const int32_t now = GetNow();
        // The limits are tested between records, so the record that reaches one is still copied
        // whole and may overshoot it. The time limit applies only after a first copy; a slow
        // record therefore cannot make the call return again and again without progress.
        if ((copied && now - started > kCopySeconds) || m_copiedFiles >= kCopyFileLimit ||
            m_copiedBytes >= kCopyByteLimit) {
            nextNumber = number;
            nextID = record->GetID();
            return true;
        }
        // The clock starts at the first record, so the time spent on checks and on reading the
        // page does not count.
        if (!copied)
            started = now;
        try {
            editor.AddRecordFromSource(record);
        } catch (...) {
            // The copies made so far stay; a resume starts again at the
            // record that failed, so each record is copied once.
            nextNumber = number;
            nextID = record->GetID();
            KeepCopiesSoFar();
            throw;
        }
        copied = true;
        if (m_counter)
            ++*m_counter;
    }
    // The page is used up. The run is over when the row set names no next record, or when that one
    // already lies beyond the number kept for a copy into its own database.
    if (next.IsEmpty() || (intoItself && next.GetInt() > lastSource))
        return finished();
    nextNumber = next.GetInt();
    nextID = nextRecordID.GetDWord();
    return true;
}

// Called from a catch block: if the commit fails, its own exception replaces the one that stopped
// the copy.
void HDBRecordCopier::KeepCopiesSoFar()
{
    // The failed record's add was undone already, so both stores hold
    // whole records only; the request's own end will roll back the rest.
    for (HObject* inner : {DestinationInner(), SourceInner()}) {
        // The source store is committed too, because it holds the copier and with it the number
        // kept for the run. For a copy into its own database, both rounds concern the same
        // database.
        auto* stored = InterfaceOf<HPersist>(inner);
        HDatabase* store = stored ? stored->GetStore() : nullptr;
        if (!store)
            continue;
        store->WriteChanges();
        auto* sqlite = dynamic_cast<HSQLiteDatabase*>(store);
        if (!(sqlite ? sqlite->CommitNow() : store->Commit(1)))
            HTHROW(HServerException, kRefused);
    }
}

// The shared path of the public copy methods. A draft or a text narrows the records, and null for
// both takes all the user may read. The row set begins at nextNumber and nextID, which is how a
// later call resumes.
bool HDBRecordCopier::CopyRowSet(HObject* draft, const char* text, int32_t& nextNumber, uint32_t& nextID)
{
    const uint32_t did = GetDatabaseIDOf(this);
    // Read with the acting user's read right: a copy takes only records he
    // may read.
    HObject* rowSet = MakeRecordRowSet(did, nullptr, true, nextNumber, nextID, draft, text, kListRead, false, false);
    if (!rowSet)
        HTHROW(HServerException, kMissingObject);
    return CopyRecords(rowSet, nextNumber, nextID);
}

bool HDBRecordCopier::CopyAllRecords(int32_t& nextNumber, uint32_t& nextID)
{
    return CopyRowSet(nullptr, nullptr, nextNumber, nextID);
}

bool HDBRecordCopier::CopyRecordsByText(const char* text, int32_t& nextNumber, uint32_t& nextID)
{
    return CopyRowSet(nullptr, text, nextNumber, nextID);
}

bool HDBRecordCopier::CopyRecordsBySearchDraft(HObject* draft, int32_t& nextNumber, uint32_t& nextID)
{
    return CopyRowSet(draft, nullptr, nextNumber, nextID);
}

bool HDBRecordCopier::CopyRecordsBySearch(HObject* search, int32_t& nextNumber, uint32_t& nextID)
{
    return CopyRowSet(search, nullptr, nextNumber, nextID);
}

bool HDBRecordCopier::CopyRecordsByDraftKey(const char* key, int32_t& nextNumber, uint32_t& nextID)
{
    HBasicString<> path;
    // Checked before loading, so an empty key, a key without a path and a missing file are refused
    // alike.
    if (!key || !*key || !HDBDraftKey(key).GetFilePath(path) || !FileExists(path.GetText()))
        HTHROW(HServerException, kRefused);
    // A draft that cannot be read is no search of every record.
    HDBSearchDraft draft;
    if (!draft.LoadRead(key))
        HTHROW(HServerException, kRefused);
    return CopyRecordsBySearchDraft(&draft, nextNumber, nextID);
}

// Runs once at the end of a run, not after each page. A run that copied nothing still notifies,
// with whatever the counter holds; without a counter there is no notice.
void HDBRecordCopier::NotifyCopied()
{
    const auto notify = GetDBRecordCopyHooks().notifyCopied;
    if (m_counter && notify)
        notify(GetDID(), GetDatabaseIDOf(this), *m_counter);
}
