// The record editor's operations and the undo of a refused one.
#include "QVObject/db/editors/DBRecordEditor.h"

#include <algorithm>
#include <utility>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Adds, copies, edits and deletes records while keeping the field, creation-time, what's-new,
// composite and creator indexes in step with them. Each operation checks the caller's right before
// it changes anything, then stamps the record and runs every field through a value editor. Adds
// and edits take a snapshot first and put it back when an exception arrives. Comments, task
// handling, notifications and log lines go through optional hooks. An edit and its undo share the
// change set of GetRecordChangeSet(), so it has to be reset before the fields are edited.
constexpr int kMissingObject = 501;

HObject* WhatsNewOf(HObject* inner)
{
    return GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
}

// An empty saved value means there was nothing to keep, so the property is removed rather than
// stored empty.
void RestoreProperty(HObject* object, const char* name, const HValue& value)
{
    if (value.IsEmpty())
        object->RemoveProperty(name);
    else
        object->SetProperty(name, value);
}

// The entry is named by key and record id together, so other records under the same key, such as
// two created in the same second, stay in the map.
void RemoveFromMap(HObject* map, const HValue& key, HObject* record)
{
    if (HMap* entries = InterfaceOf<HMap>(map))
        entries->Remove(key, record->GetID());
}

HDBRecord* RequireRecord(HObject* inner, int32_t number)
{
    HDBRecord* record = FindRecordByNumber(inner, number);
    if (!record)
        HTHROW(HServerException, kMissingObject);
    return record;
}

// What an add changes beside the new record: the database's stamps and
// counters. A refused add takes the record out of every index and the
// records map and puts these back, so that it leaves no trace.
class AddUndo {
public:
    // Copies the values, so it has to be constructed before TouchMTime and NewRecordInDatabase
    // change them.
    AddUndo(HObject* inner, const std::vector<HDBField*>& fields)
        : m_inner(inner), m_mtime(*inner->GetProperty("MTime")), m_lastNumber(*inner->GetProperty("LastNumber"))
    {
        for (HDBField* field : fields)
            m_counters.emplace_back(field, *field->GetProperty("NextNumber"));
    }
    // A null record means the add failed before the record was made; then only the counters and
    // stamps are put back.
    void Undo(HObject* record, bool inCompositeIndexes)
    {
        if (record) {
            if (inCompositeIndexes)
                RemoveFromCompositeIndexes(m_inner, record);
            // The counter list holds every field, with or without a "NextNumber", so it also
            // serves as the field list here.
            for (auto& [field, counter] : m_counters)
                if (field->IsIndexed())
                    field->RemoveIndexEntry(record);
            // The map keys are read from the record's own properties, so those must still be in
            // place when the entries are taken out.
            RemoveFromMap(m_inner->GetObject("WhatsNew"), WhatsNewKeyOf(record), record);
            RemoveFromMap(m_inner->GetObject("CreateTimeIndex"), *record->GetProperty("CTime"), record);
            // The creator copies follow the record out of "Records".
            RemoveFromMap(m_inner->GetObject("Records"), *record->GetProperty("RNumber"), record);
        }
        for (auto& [field, counter] : m_counters)
            RestoreProperty(field, "NextNumber", counter);
        RestoreProperty(m_inner, "LastNumber", m_lastNumber);
        RestoreProperty(m_inner, "MTime", m_mtime);
    }

private:
    HObject* m_inner;
    HValue m_mtime;
    HValue m_lastNumber;
    std::vector<std::pair<HDBField*, HValue>> m_counters;
};

// What an edit changes: the record's modifier stamps and hidden values and
// the database's "MTime"; the field values come back from the change set.
class EditUndo {
public:
    // Takes its copies before the edit touches anything; the field values are not copied, since
    // the change set records them as they are replaced.
    EditUndo(HObject* inner, HObject* record, const std::vector<HDBField*>& fields)
        : m_inner(inner), m_record(record), m_fields(fields), m_innerMTime(*inner->GetProperty("MTime"))
    {
        for (const char* name : kStamps)
            m_stamps.push_back(*record->GetProperty(name));
        for (HDBField* field : fields)
            m_hidden.push_back(GetHiddenValue(record, field->GetID()));
    }
    void Undo()
    {
        auto* values = InterfaceOf<HRecord>(m_record);
        // Must run before the change set is reset, because the old values exist only there. A
        // field outside m_fields still gets its value back, but no index is updated for it.
        for (const auto& [fieldID, old] : GetRecordChangeSet().GetOldValues()) {
            const auto field = std::find_if(m_fields.begin(), m_fields.end(),
                                            [id = fieldID](HDBField* f) { return f->GetID() == id; });
            // The refused value is copied before it is overwritten because the index entry still
            // stands under it. With 5 edited to 7, the record gets 5 again and the entry moves
            // from 7 back to 5.
            const HValue now = *values->GetValue(fieldID);
            if (old.IsEmpty())
                values->RemoveValue(fieldID);
            else
                values->SetValue(fieldID, old);
            if (field != m_fields.end() && (*field)->IsIndexed())
                (*field)->UpdateIndexEntry(m_record, now);
        }
        // m_hidden runs parallel to m_fields, so index i means the same field in both.
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_hidden[i].IsEmpty())
                RemoveHiddenValue(m_record, m_fields[i]->GetID());
            else
                SetHiddenValue(m_record, m_fields[i]->GetID(), m_hidden[i]);
        }
        // The key follows from the record's stamps, so the one the edit gave it is read before
        // they are restored; afterwards it could no longer be found.
        const HValue movedKey = WhatsNewKeyOf(m_record);
        for (size_t i = 0; i < std::size(kStamps); ++i)
            RestoreProperty(m_record, kStamps[i], m_stamps[i]);
        UpdateWhatsNewIndex(m_inner, WhatsNewOf(m_inner), m_record, movedKey, WhatsNewKeyOf(m_record));
        RestoreProperty(m_inner, "MTime", m_innerMTime);
    }

private:
    static constexpr const char* kStamps[] = {"MTime", "MID", "Modifier"};
    HObject* m_inner;
    HObject* m_record;
    // Held by reference: the caller's vector has to outlive this object, as the local one in
    // EditRecord does.
    const std::vector<HDBField*>& m_fields;
    HValue m_innerMTime;
    std::vector<HValue> m_stamps;
    std::vector<HValue> m_hidden;
};

bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// One shared set for the process. Each hook may be unset, so callers test it before the call.
HDBRecordEditorHooks& GetDBRecordEditorHooks()
{
    static HDBRecordEditorHooks hooks;
    return hooks;
}

HDBRecordEditor::HDBRecordEditor(uint32_t did, const HProperties& parameters) : m_did(did), m_parameters(parameters)
{
}

HDBRecordEditor::~HDBRecordEditor() = default;

// The database is looked up on first use and then kept; HServerException 501 when there is none.
HObject* HDBRecordEditor::Inner()
{
    if (!m_inner)
        m_inner = GetDatabaseInner(m_did, 0);
    if (!m_inner)
        HTHROW(HServerException, kMissingObject);
    return m_inner;
}

// Runs after the notify hook, so that the next Inner() looks the database up again instead of
// using a pointer from before the hook.
void HDBRecordEditor::DropCaches()
{
    m_inner = nullptr;
}

// Visits every field, also those the request may not fill; these reach their editor with useInput
// false. With fieldIDs {3, 5} and fields 3, 4 and 5, field 4 is visited without input. The edit
// flag wins over a source, and only an edit reports changed ids.
std::vector<uint32_t> HDBRecordEditor::RunFieldLoop(HObject* record, HObject* source,
                                                    const std::vector<uint32_t>* fieldIDs, bool edit)
{
    // An explicit field list takes precedence, and the form view argument is then not even read.
    const uint32_t formView = fieldIDs ? 0 : GetFormView();
    const auto& hooks = GetDBRecordEditorHooks();
    std::vector<uint32_t> changed;
    for (HDBField* field : GetDatabaseFields(Inner())) {
        const uint32_t id = field->GetID();
        bool useInput = true;
        if (fieldIDs)
            useInput = Contains(*fieldIDs, id);
        else if (formView)
            useInput = hooks.formViewHasField && hooks.formViewHasField(m_did, formView, id);
        HDBRecordValueEditor* editor = MakeValueEditor(field);
        if (edit) {
            if (editor->EditValue(record, useInput))
                changed.push_back(id);
        } else if (source) {
            editor->CopyValue(record, source, useInput);
        } else {
            editor->AddValue(record, useInput);
        }
        // Runs once the value is set and inside the callers' try blocks, so an exception from here
        // undoes the whole add or edit.
        if (ChecksDuplicates())
            field->CheckDuplicate(record);
    }
    return changed;
}

// Without the hook the comment is dropped and the id is 0, which the callers pass on as it is.
uint32_t HDBRecordEditor::AddComment(int32_t number, const std::string& comment)
{
    const auto& hooks = GetDBRecordEditorHooks();
    return hooks.addRecordComment ? hooks.addRecordComment(m_did, number, comment, m_parameters) : 0;
}

int32_t HDBRecordEditor::AddRecord(const std::string& comment)
{
    return AddFilledRecord(nullptr, comment);
}

int32_t HDBRecordEditor::AddRecordCopy(int32_t source, const std::string& comment)
{
    // A source number that names no record is not an error: the null pointer makes this an
    // ordinary add.
    HDBRecord* original = FindRecordByNumber(Inner(), source);
    if (original)
        RequireRecordRight(m_did, HDBBaseAccess::kRead, original);
    return AddFilledRecord(original, comment);
}

int32_t HDBRecordEditor::AddFilledRecord(HObject* source, const std::string& comment)
{
    HObject* inner = Inner();
    // There is no record yet, so the create right is asked with a null record.
    RequireRecordRight(m_did, HDBBaseAccess::kCreate, nullptr);
    // Has to precede the try block's first change, since it remembers the state to return to.
    AddUndo undo(inner, GetDatabaseFields(inner));
    HDBRecord* record = nullptr;
    bool inCompositeIndexes = false;
    int32_t number = 0;
    uint32_t commentID = 0;
    try {
        TouchMTime(inner);
        record = NewRecordInDatabase(inner, 0);
        SetCreated(record);
        RunFieldLoop(record, source, nullptr, false);
        number = record->GetProperty("RNumber")->GetInt();
        commentID = AddComment(number, comment);
        // Comes after the field loop, so that the composite entries are built from the filled
        // record.
        UpdateCompositeIndexes(inner, record, HValue(), {}, true);
        // Set only once the call has returned; Undo leaves the composite indexes alone while it is
        // false.
        inCompositeIndexes = true;
    } catch (...) {
        undo.Undo(record, inCompositeIndexes);
        throw;
    }
    const auto& hooks = GetDBRecordEditorHooks();
    // Runs outside the try block, when the record is complete and indexed; its answer is handed on
    // to the notification.
    const bool taskNotify = hooks.taskAfterAdd && hooks.taskAfterAdd(m_did, number, commentID);
    NotifyAdded(number, taskNotify, commentID);
    WriteAddLog(number);
    return number;
}

void HDBRecordEditor::EditRecordWithComment(int32_t number, const std::string& comment)
{
    HDBRecord* record = RequireRecord(Inner(), number);
    // Right and lock are checked here although EditRecord checks them again: the comment is added
    // before EditRecord starts, and a refused edit must not get that far.
    RequireRecordRight(m_did, HDBBaseAccess::kWrite, record);
    record->CheckEditLock(GetEditSession().c_str());
    EditRecord(number, nullptr, 0, AddComment(number, comment));
}

// A null fieldIDs leaves the choice of fields to the form view. The handled value is only passed
// through to the task hook, the comment id to that hook and the notification.
void HDBRecordEditor::EditRecord(int32_t number, const std::vector<uint32_t>* fieldIDs, int handled,
                                 uint32_t commentID)
{
    HObject* inner = Inner();
    HDBRecord* record = RequireRecord(inner, number);
    RequireRecordRight(m_did, HDBBaseAccess::kWrite, record);
    const auto& hooks = GetDBRecordEditorHooks();
    HValue worker;
    HValue status;
    // Asked before the field loop, so that taskAfterEdit can later be given the values from before
    // the edit.
    if (hooks.keepTaskValues)
        hooks.keepTaskValues(inner, record, worker, status);
    const std::string session = GetEditSession();
    record->CheckEditLock(session.c_str());
    HDBRecordChangeSet& changes = GetRecordChangeSet();
    // The change set is shared between edits, so what an earlier one left has to go before this
    // record's old values are collected.
    changes.Reset(record);
    const std::vector<HDBField*> fields = GetDatabaseFields(inner);
    EditUndo undo(inner, record, fields);
    std::vector<uint32_t> changed;
    try {
        TouchMTime(inner);
        SetModified(record);
        changed = RunFieldLoop(record, nullptr, fieldIDs, true);
        // Needs the change set complete, hence after the last field has been edited.
        changes.ApplyToCompositeIndexes(inner, record);
    } catch (...) {
        // The order matters: Undo reads the old values from the change set, and the reset then
        // discards them.
        undo.Undo();
        changes.Reset(record);
        throw;
    }
    // Reached only by an edit that succeeded; a refused one rethrows above without releasing the
    // lock.
    record->ReleaseEditLock(session.c_str());
    const bool taskNotify =
        hooks.taskAfterEdit && hooks.taskAfterEdit(m_did, number, handled, commentID, worker, status);
    NotifyEdited(number, changed, taskNotify, commentID);
    WriteEditLog(number);
}

void HDBRecordEditor::DeleteRecord(int32_t number)
{
    HObject* inner = Inner();
    HDBRecord* record = RequireRecord(inner, number);
    RequireRecordRight(m_did, HDBBaseAccess::kDelete, record);
    // Only a lock held by another session refuses the deletion; the session's own lock does not
    // stand in the way.
    if (record->IsLocked() && !record->IsLockOwner(GetEditSession().c_str()))
        HTHROW(HQVException, 13720);
    const auto& hooks = GetDBRecordEditorHooks();
    // Creator, creation time and workers are copied now because the notification needs them after
    // the record has left the database.
    const uint32_t creatorID = record->GetProperty("UID")->GetDWord();
    const char* creatorName = record->GetProperty("Creater")->GetText();
    const std::string creator = creatorName ? creatorName : "";
    const HValue created = *record->GetProperty("CTime");
    const std::vector<uint32_t> workers = hooks.taskWorkersOf ? hooks.taskWorkersOf(inner, record)
                                                              : std::vector<uint32_t>{};
    // The index entries go first, while the record still has the properties their keys are read
    // from.
    RemoveFromMap(inner->GetObject("WhatsNew"), WhatsNewKeyOf(record), record);
    RemoveFromMap(inner->GetObject("CreateTimeIndex"), created, record);
    RemoveFromMap(inner->GetObject("CommentTimeIndex"), *record->GetProperty("LatestCommentTime"), record);
    // Precedes the removal of the field values, so the record still holds them while its composite
    // entries are taken out.
    RemoveFromCompositeIndexes(inner, record);
    for (HDBField* field : GetDatabaseFields(inner))
        MakeValueEditor(field)->RemoveValue(record);
    if (hooks.removeRecordComments)
        hooks.removeRecordComments(m_did, record);
    if (hooks.removeRecordActivities)
        hooks.removeRecordActivities(inner, record);
    // Last of the removals, since the editors and hooks above still work on the record; from here
    // on only the copies and the number are used.
    RemoveFromMap(inner->GetObject("Records"), HValue().SetInt(number), record);
    TouchMTime(inner);
    NotifyDeleted(number, creatorID, creator, created, workers);
    WriteDeleteLog(number);
}

// The creation time and creator are set before the index calls that file the record by them.
// SetModified follows, so a new record carries modifier stamps too.
void HDBRecordEditor::SetCreated(HObject* record)
{
    record->SetProperty("CTime", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    SetUserIDAndName(record, "UID", "Creater", nullptr, nullptr);
    AddToCreatorIndex(Inner(), record);
    SetModified(record);
    // The creation-time index is optional per database; the empty value stands for a record that
    // had no earlier key.
    if (HasCreateTimeIndex(Inner()))
        UpdateCreateTimeIndex(Inner(), record, HValue(), true);
}

void HDBRecordEditor::SetModified(HObject* record)
{
    StampRecordModified(Inner(), record);
}

void StampRecordModified(HObject* inner, HObject* record)
{
    // A record never changed stands in "WhatsNew" under its creation time.
    const HValue oldKey = record->GetProperty("MTime")->IsEmpty() ? HValue() : WhatsNewKeyOf(record);
    // Changes the stamps the key is made from, which is why the old key was read beforehand and
    // the new one is read after.
    SetRecordModified(inner, record, 0);
    UpdateWhatsNewIndex(inner, WhatsNewOf(inner), record, oldKey, WhatsNewKeyOf(record));
}

void HDBRecordEditor::NotifyAdded(int32_t number, bool taskNotify, uint32_t commentID)
{
    if (auto notify = GetDBRecordEditorHooks().notifyAdded)
        notify(m_did, number, taskNotify, commentID);
    DropCaches();
}

// The changed ids are those whose editor reported a change, not all the fields that were offered
// input.
void HDBRecordEditor::NotifyEdited(int32_t number, const std::vector<uint32_t>& changed, bool taskNotify,
                                   uint32_t commentID)
{
    if (auto notify = GetDBRecordEditorHooks().notifyEdited)
        notify(m_did, number, changed, taskNotify, commentID);
    DropCaches();
}

void HDBRecordEditor::NotifyDeleted(int32_t number, uint32_t creatorID, const std::string& creatorName,
                                    const HValue& creationTime, const std::vector<uint32_t>& workerIDs)
{
    if (auto notify = GetDBRecordEditorHooks().notifyDeleted)
        notify(m_did, number, creatorID, creatorName, creationTime, workerIDs);
    DropCaches();
}

void HDBRecordEditor::WriteAddLog(int32_t number)
{
    if (auto write = GetDBRecordEditorHooks().writeRecordLog)
        write(m_did, "AddRecord", number, GetFormView());
}

void HDBRecordEditor::WriteEditLog(int32_t number)
{
    if (auto write = GetDBRecordEditorHooks().writeRecordLog)
        write(m_did, "EditRecord", number, GetFormView());
}

void HDBRecordEditor::WriteDeleteLog(int32_t number)
{
    // A deletion involves no form view, so 0 is logged in its place.
    if (auto write = GetDBRecordEditorHooks().writeRecordLog)
        write(m_did, "DeleteRecord", number, 0);
}

HDBVantoRecordEditor::~HDBVantoRecordEditor() = default;

HDBRecordValueEditor* HDBVantoRecordEditor::MakeValueEditor(HDBField* field)
{
    // The list owns the editor and the caller gets a plain pointer; it stays valid while the list
    // grows, because only the owning pointers move.
    m_editors.push_back(MakeFormValueEditor(field, Parameters()));
    return m_editors.back().get();
}

// 0 means that no form view was asked for. An id that is not a form view of this database, or one
// that cannot be checked because the hook is unset, raises 501 instead of falling back to all
// fields.
uint32_t HDBVantoRecordEditor::GetFormView()
{
    const uint32_t id = ValueID(ArgumentValue(Parameters(), "FVID2"));
    if (id == 0)
        return 0;
    const auto& hooks = GetDBRecordEditorHooks();
    if (!hooks.hasFormView || !hooks.hasFormView(DatabaseID(), id))
        HTHROW(HServerException, kMissingObject);
    return id;
}

// A missing argument gives an empty session name, never a null pointer to the lock checks.
std::string HDBVantoRecordEditor::GetEditSession()
{
    const char* text = ArgumentValue(Parameters(), "SSID").GetText();
    return text ? text : "";
}
