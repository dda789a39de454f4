// HDBRecordEditor: adds, copies, edits and deletes one record of a database
// from the record form. It stamps the record, walks the fields in their
// stored order through one value editor each, and keeps every index of the
// database in step (field, composite, creation-time, what's-new and the
// creator copies), then hands over to comments, tasks, notifications and the
// operation log. Each operation checks the acting user's right first, and
// one that throws before its notification leaves the records and every
// index as they were. HDBVantoRecordEditor reads the record form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"

class HDBField;
class HDBRecordValueEditor;
class HObject;
class HProperties;

// What the record editor needs of the services above the database layer
// (record comments, tasks, form views, notifications and the operation
// log), bound by the program. Unbound, a form view id names nothing, no
// comment, task step, notification or log line happens.
struct HDBRecordEditorHooks {
    // Stores the comment of the form (its text, attached files and mentions
    // read from the parameters) on the record; its id, 0 when the form
    // holds none.
    uint32_t (*addRecordComment)(uint32_t did, int32_t number, const std::string& text,
                                 const HProperties& parameters) = nullptr;
    // Whether the database has that form view, and whether it shows the field.
    bool (*hasFormView)(uint32_t did, uint32_t formViewID) = nullptr;
    bool (*formViewHasField)(uint32_t did, uint32_t formViewID, uint32_t fieldID) = nullptr;
    // The task steps: the record's worker and status before an edit, and
    // after an add or edit whether the new worker is to be told.
    void (*keepTaskValues)(HObject* inner, HObject* record, HValue& worker, HValue& status) = nullptr;
    bool (*taskAfterAdd)(uint32_t did, int32_t number, uint32_t commentID) = nullptr;
    bool (*taskAfterEdit)(uint32_t did, int32_t number, int handled, uint32_t commentID, const HValue& worker,
                          const HValue& status) = nullptr;
    // A record about to go: its task workers, then its comments' files and
    // its task activities leave with it.
    std::vector<uint32_t> (*taskWorkersOf)(HObject* inner, HObject* record) = nullptr;
    void (*removeRecordComments)(uint32_t did, HObject* record) = nullptr;
    void (*removeRecordActivities)(HObject* inner, HObject* record) = nullptr;
    // Each commits and closes the database's store first.
    void (*notifyAdded)(uint32_t did, int32_t number, bool taskNotify, uint32_t commentID) = nullptr;
    void (*notifyEdited)(uint32_t did, int32_t number, const std::vector<uint32_t>& changedFieldIDs,
                         bool taskNotify, uint32_t commentID) = nullptr;
    void (*notifyDeleted)(uint32_t did, int32_t number, uint32_t creatorID, const std::string& creatorName,
                          const HValue& creationTime, const std::vector<uint32_t>& workerIDs) = nullptr;
    // One operation-log line: "AddRecord", "EditRecord" or "DeleteRecord".
    void (*writeRecordLog)(uint32_t did, const char* operation, int32_t number, uint32_t formViewID) = nullptr;
};

HDBRecordEditorHooks& GetDBRecordEditorHooks();

class HDBRecordEditor {
public:
    // The parameters are the submitted form; they outlive the editor.
    HDBRecordEditor(uint32_t did, const HProperties& parameters);
    virtual ~HDBRecordEditor();
    HDBRecordEditor(const HDBRecordEditor&) = delete;
    HDBRecordEditor& operator=(const HDBRecordEditor&) = delete;

    // The new record's number. Needs the create right (13724).
    virtual int32_t AddRecord(const std::string& comment);
    // Needs the write right (13723) and the caller's edit lock (13720
    // held by another, 13721 not taken); 501 for no such record. With
    // field ids only those fields take their input.
    virtual void EditRecord(int32_t number, const std::vector<uint32_t>* fieldIDs, int handled, uint32_t commentID);
    virtual void EditRecordWithComment(int32_t number, const std::string& comment);
    virtual void EditRecordDefault(int32_t number) { EditRecord(number, nullptr, 0, 0); }
    // A new record filled from the source; a plain add when there is no
    // such source. Needs the read right on the source (13722).
    virtual int32_t AddRecordCopy(int32_t source, const std::string& comment);
    // Needs the delete right (13725); 13720 while another holds the lock.
    virtual void DeleteRecord(int32_t number);

    virtual HDBRecordValueEditor* MakeValueEditor(HDBField* field) = 0;
    // The form view the request shows (0: none); 501 for an id naming none.
    virtual uint32_t GetFormView() = 0;
    virtual std::string GetEditSession() = 0;
    virtual bool ChecksDuplicates() { return true; }

    virtual void NotifyAdded(int32_t number, bool taskNotify, uint32_t commentID);
    virtual void NotifyEdited(int32_t number, const std::vector<uint32_t>& changed, bool taskNotify,
                              uint32_t commentID);
    virtual void NotifyDeleted(int32_t number, uint32_t creatorID, const std::string& creatorName,
                               const HValue& creationTime, const std::vector<uint32_t>& workerIDs);
    virtual void WriteAddLog(int32_t number);
    virtual void WriteEditLog(int32_t number);
    virtual void WriteDeleteLog(int32_t number);
    virtual void SetCreated(HObject* record);
    virtual void SetModified(HObject* record);

protected:
    uint32_t DatabaseID() const { return m_did; }
    const HProperties& Parameters() const { return m_parameters; }
    // The database's inner object, looked up again after a notification
    // committed and closed the store.
    HObject* Inner();

private:
    int32_t AddFilledRecord(HObject* source, const std::string& comment);
    // Runs the step for every field; false from the use-input test keeps a
    // field off the form.
    std::vector<uint32_t> RunFieldLoop(HObject* record, HObject* source, const std::vector<uint32_t>* fieldIDs,
                                       bool edit);
    uint32_t AddComment(int32_t number, const std::string& comment);
    void DropCaches();

    uint32_t m_did;
    const HProperties& m_parameters;
    HObject* m_inner = nullptr;
};

// The record form's editor: "FVID2" names the form view, "SSID" the edit
// session, and every field takes its typed editor of the form.
class HDBVantoRecordEditor : public HDBRecordEditor {
public:
    using HDBRecordEditor::HDBRecordEditor;
    ~HDBVantoRecordEditor() override;

    HDBRecordValueEditor* MakeValueEditor(HDBField* field) override;
    uint32_t GetFormView() override;
    std::string GetEditSession() override;

private:
    std::vector<std::unique_ptr<HDBRecordValueEditor>> m_editors;
};

// The record's "MTime" and "Modifier" stamped now, its what's-new entry
// (and its creator's copy) moved along.
void StampRecordModified(HObject* inner, HObject* record);

// The form's value editor of the field's type; a null editor for a type
// the form does not edit.
std::unique_ptr<HDBRecordValueEditor> MakeFormValueEditor(HDBField* field, const HProperties& parameters);
