// The value editors that fill a new record's fields from a received mail:
// the body text, a header, the date, the attachments and the whole source.
// Each reads the mail it was last given, whatever the form or the field's
// write right say (the mail, not a user, is the input), and goes through the
// value editor protocol, so a unique field refuses a value another record
// holds (13952). Edits, copies and removals do nothing. Files are written
// to their place before the record is committed, so that a record that is
// committed never lacks a file, whenever the process stops; DiscardFiles
// removes what a refused record wrote (a record never committed leaves at
// most files that no record names, which the next record of that number
// writes over).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/db/editors/DBValueEditor.h"
#include "TXTools/strings/HBasicString.h"

class HDBMailData;

class HDBMailRecordValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;

    // The mail of the next record; not owned; null stores nothing.
    virtual void SetMail(HDBMailData* mail) { m_mail = mail; }
    HDBMailData* GetMail() const { return m_mail; }

    bool EditValue(HObject*, bool) override { return false; }
    void CopyValue(HObject*, HObject*, bool) override {}
    void RemoveValue(HObject*) override {}
    void DefaultValue(HObject* record) override { ReadInput(record); }
    // The record these files were queued for was not added.
    virtual void DiscardFiles() {}

private:
    HDBMailData* m_mail = nullptr;
};

// String and Text fields: the plain body, line ends as "\n".
class HDBMailRecordContentValueEditor : public HDBMailRecordValueEditor {
public:
    using HDBMailRecordValueEditor::HDBMailRecordValueEditor;
    void ReadInput(HObject* record) override;
};

// String and Text fields: one decoded header, line ends as "\n".
class HDBMailRecordHeaderValueEditor : public HDBMailRecordValueEditor {
public:
    HDBMailRecordHeaderValueEditor(HDBField* field, const char* header)
        : HDBMailRecordValueEditor(field), m_header(header ? header : "")
    {
    }
    void ReadInput(HObject* record) override;
    const std::string& GetHeaderName() const { return m_header; }

private:
    std::string m_header;
};

// DateTime fields: the "Date" header as local date and time.
class HDBMailRecordDateValueEditor : public HDBMailRecordValueEditor {
public:
    using HDBMailRecordValueEditor::HDBMailRecordValueEditor;
    void ReadInput(HObject* record) override;
};

// What the file editors share: a file item of the record and its file.
class HDBMailRecordFilesValueEditor : public HDBMailRecordValueEditor {
public:
    using HDBMailRecordValueEditor::HDBMailRecordValueEditor;
    void SetMail(HDBMailData* mail) override;
    void DiscardFiles() override;

protected:
    // Adds an item named so to the record's file list of the field and
    // writes the bytes as its file; false, no item, when they cannot be
    // written.
    bool AddFile(HObject* record, const HBasicString<>& name, const std::string& bytes, int exifOrientation);
    void StoreNames(HObject* record);

private:
    std::vector<std::string> m_written;
};

// File fields: every attachment the field's extensions allow.
class HDBMailRecordFileValueEditor : public HDBMailRecordFilesValueEditor {
public:
    using HDBMailRecordFilesValueEditor::HDBMailRecordFilesValueEditor;
    void ReadInput(HObject* record) override;
};

// File fields: the whole mail as "mail<record number>.txt".
class HDBMailRecordSourceValueEditor : public HDBMailRecordFilesValueEditor {
public:
    using HDBMailRecordFilesValueEditor::HDBMailRecordFilesValueEditor;
    void ReadInput(HObject* record) override;
};
