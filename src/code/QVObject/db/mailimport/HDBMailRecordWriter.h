// HDBMailRecordWriter: the writing half of a database's mail-to-record
// import. Every mail of the mail store (DBMailRecordStore.h) becomes one new
// record through the mail record editor; the record and the mark that its
// mail is written go into one commit of the database's store, and only then
// is the stored file removed. So whenever the process stops, each stored
// mail is a record once or still a file to be written, never both. The
// import is notified once, with the numbers of the new records, through
// the hook the notification service binds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class HDBMailRecordConf;
class HDBMailRecordEditor;

// Bound by the program: the notification of records made from mail.
struct HDBMailImportHooks {
    void (*notifyMailImported)(uint32_t did, const std::vector<int32_t>& numbers) = nullptr;
};
HDBMailImportHooks& GetDBMailImportHooks();

class HDBMailRecordWriter {
public:
    // The settings are not owned and outlive the writer.
    HDBMailRecordWriter(uint32_t did, HDBMailRecordConf& conf);
    virtual ~HDBMailRecordWriter();
    HDBMailRecordWriter(const HDBMailRecordWriter&) = delete;
    HDBMailRecordWriter& operator=(const HDBMailRecordWriter&) = delete;

    // One record from the stored mail file at path; the new record's number.
    // HToolsException 2 when the file cannot be read; whatever adding the
    // record throws (nothing of that record stays then).
    virtual int32_t WriteRecord(const char* path);
    // Every stored mail, in name order; the number of records written. A
    // failure stops the run: what was written before is committed and
    // notified, the failing mail and the rest stay in the store.
    virtual int32_t WriteAll();
    // The notification of the numbers, when there are any.
    virtual void NotifyImported(const std::vector<int32_t>& numbers);

private:
    HDBMailRecordEditor& Editor();

    uint32_t m_did;
    HDBMailRecordConf& m_conf;
    std::unique_ptr<HDBMailRecordEditor> m_editor;
};
