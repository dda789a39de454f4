// HDBRecordReplacer: the bulk edit of a database, changing one field, or
// every field, of all records a search selects. It walks the records the
// user may edit in batches of 1000, lets one value replacer per writable
// field change each record, stamps and re-indexes every changed record,
// and commits the store between batches so that memory stays bounded; a
// field that refuses duplicates is checked before each commit, so a
// duplicate is never committed. HDBVantoRecordReplacer reads the replace
// form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVObject/db/search/DBSearchDraft.h"

class HDBField;
class HDBRecordValueReplacer;
class HObject;
class HProperties;
class HValue;

// What the bulk edit hands over to the services above the database layer,
// bound by the program; unbound, nothing happens.
struct HDBRecordReplaceHooks {
    // The bulk-edit notification.
    void (*notifyReplaced)(uint32_t did, uint32_t fid, const std::string& oldText, const std::string& newText,
                           uint32_t count, int32_t replaceType) = nullptr;
    // The operation-log entry of the bulk edit of the database and field
    // (0: every field), with the saved query's id or else the search text.
    void (*writeReplaceLog)(uint32_t did, uint32_t fid, const std::string& oldText, const std::string& newText,
                            int32_t replaceType, uint32_t queryID, const std::string& searchText) = nullptr;
    // The task steps of a changed record: its worker and status before the
    // change, then the step after it (not handled, no comment).
    void (*keepTaskValues)(HObject* inner, HObject* record, HValue& worker, HValue& status) = nullptr;
    bool (*taskAfterEdit)(uint32_t did, int32_t number, int handled, uint32_t commentID, const HValue& worker,
                          const HValue& status) = nullptr;
};

HDBRecordReplaceHooks& GetDBRecordReplaceHooks();

using HDBValueReplacers = std::vector<std::unique_ptr<HDBRecordValueReplacer>>;

class HDBRecordReplacer {
public:
    static constexpr int32_t kBatchRecords = 1000;

    explicit HDBRecordReplacer(uint32_t did) : m_did(did) {}
    virtual ~HDBRecordReplacer();
    HDBRecordReplacer(const HDBRecordReplacer&) = delete;
    HDBRecordReplacer& operator=(const HDBRecordReplacer&) = delete;

    // One batch from the record number head (0: the first): head becomes
    // the next batch's, count grows by the records changed; true when a
    // batch follows, the store then committed and reloaded. A refused value
    // or a duplicate throws before the batch is committed.
    virtual bool ReplaceBatch(uint32_t& head, uint32_t& count);
    // Every batch, then the database's "MTime", the notification and the
    // log; the number of records changed (0: nothing else happens).
    virtual uint32_t Run();
    // The user's editable records of the search from head, 1000 a page;
    // null when the session draft or saved query cannot be found.
    virtual HObject* MakeRowSet(uint32_t head);
    virtual void MakeValueReplacers(HDBValueReplacers& replacers) = 0;
    virtual void DeleteValueReplacers(HDBValueReplacers& replacers);
    virtual uint32_t GetFieldID() = 0;
    virtual std::string GetOldText() = 0;
    virtual std::string GetNewText() = 0;
    virtual bool HasSearchText() = 0;
    virtual bool HasSessionDraft() = 0;
    virtual bool HasQuery() = 0;
    virtual std::string GetSearchText() = 0;
    virtual std::string GetSessionID() = 0;
    virtual uint32_t GetQueryID() = 0;
    virtual int32_t GetReplaceType() = 0;

    uint32_t GetDatabaseID() const { return m_did; }

private:
    // The search condition of a row set; null for a search text or none.
    bool ChooseCondition(HObject* inner, HObject*& condition);
    // 13952 (with "DuplicateField" and "DuplicateFieldID") when a field
    // replaced refuses duplicates and holds one.
    void CheckDuplicatesOfFields(HObject* inner);
    void ReplaceRecord(HObject* inner, HObject* record, const HDBValueReplacers& replacers, uint32_t& count);

    uint32_t m_did;
    HDBSearchDraft m_draft;
};

class HDBVantoRecordReplacer : public HDBRecordReplacer {
public:
    // The parameters are the submitted replace form; they outlive the replacer.
    HDBVantoRecordReplacer(uint32_t did, const HProperties& parameters);

    void MakeValueReplacers(HDBValueReplacers& replacers) override;
    uint32_t GetFieldID() override;
    std::string GetOldText() override;
    std::string GetNewText() override;
    bool HasSearchText() override { return !GetSearchText().empty(); }
    bool HasSessionDraft() override { return !GetSessionID().empty(); }
    bool HasQuery() override;
    std::string GetSearchText() override;
    std::string GetSessionID() override;
    uint32_t GetQueryID() override;
    int32_t GetReplaceType() override { return m_replaceType; }

    // The field's replacer of the form's values; null for a field the user
    // may not write, a type without replacer, and for an all-fields replace
    // (or a number match) whose old text the type cannot read.
    std::unique_ptr<HDBRecordValueReplacer> MakeValueReplacer(HDBField* field, bool allFields);
    // The old and new texts of the notification and the log, in the
    // field's own form.
    void PrepareTexts();

private:
    const HProperties& m_parameters;
    std::string m_oldText;
    std::string m_newText;
    bool m_prepared = false;
    int32_t m_replaceType = 0;
};
