// HDBMailRecordEditor: makes one new record of a database from one received
// mail, through the record editor's whole add sequence (numbering, creator
// stamps, the field loop, the indexes, the task step). The mail-to-record
// settings say which field takes the body, sender, subject, date,
// attachments, source and mapped headers; every other field gets the
// editor the add would give it without a form (calculations, numbering, or
// an empty value). Records from mail pass the duplicate check of unique
// fields like any other new record. Interactive parts (form view, edit
// session) are off, and it writes no notification and no log line: the
// import notifies once for all its mails.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVObject/db/editors/DBRecordEditor.h"

class HDBMailData;
class HDBMailRecordConf;
class HDBMailRecordValueEditor;

class HDBMailRecordEditor : public HDBRecordEditor {
public:
    // Builds the editors for the database's fields in their order; the
    // settings are not owned and outlive the editor. HToolsException 2
    // when an editor cannot be made.
    HDBMailRecordEditor(uint32_t did, HDBMailRecordConf& conf);
    ~HDBMailRecordEditor() override;

    void EditRecordDefault(int32_t) override {}
    void DeleteRecord(int32_t) override {}
    HDBRecordValueEditor* MakeValueEditor(HDBField* field) override;
    uint32_t GetFormView() override { return 0; }
    std::string GetEditSession() override { return {}; }

    void NotifyAdded(int32_t, bool, uint32_t) override {}
    void NotifyEdited(int32_t, const std::vector<uint32_t>&, bool, uint32_t) override {}
    void NotifyDeleted(int32_t, uint32_t, const std::string&, const HValue&, const std::vector<uint32_t>&) override {}
    void WriteAddLog(int32_t) override {}
    void WriteEditLog(int32_t) override {}
    void WriteDeleteLog(int32_t) override {}

    virtual int32_t Reserved(int32_t) { return 0; }
    // AddRecord without a comment; the new record's number.
    virtual int32_t AddPreparedRecord();
    // The mail goes to every mail editor, then AddPreparedRecord. A record
    // that is refused leaves no files behind.
    virtual int32_t AddRecordFromMail(HDBMailData& mail);

    // The editor built for the field; null when it got none.
    HDBRecordValueEditor* FindEditor(uint32_t fieldID);

private:
    void BuildEditors();

    HDBMailRecordConf& m_conf;
    std::vector<std::unique_ptr<HDBMailRecordValueEditor>> m_mailEditors;
    std::vector<std::unique_ptr<HDBRecordValueEditor>> m_otherEditors;
};
