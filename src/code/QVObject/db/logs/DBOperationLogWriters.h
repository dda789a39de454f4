// The operation log's writers, one class per logged operation: each names
// its operation, the switch of the log settings that turns it off, and its
// detail column (the fragments of HDBLibraryLogWriter joined by ","); the
// writers of one record also fill the record-title column. The settings
// writer is never switched off. The re-lookup's writer is in
// HDBReLookupLogWriter.h.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/db/logs/HDBLibraryLogWriter.h"

// The writers switched by one key of the settings.
class HDBSwitchedLogWriter : public HDBLibraryLogWriter {
public:
    HDBSwitchedLogWriter(uint32_t did, const char* key) : HDBLibraryLogWriter(did), m_key(key) {}
    bool IsDisabled() const override;

private:
    const char* m_key;
};

// The particulars of the writers that log a search: the saved query, else
// the simple-search text.
class HDBSearchLogWriter : public HDBSwitchedLogWriter {
public:
    using HDBSwitchedLogWriter::HDBSwitchedLogWriter;
    void SetQueryID(uint32_t queryID) { m_queryID = queryID; }
    void SetSearchText(const std::string& text) { m_searchText = text; }

protected:
    // The query fragment when a query is set, then the search text's.
    std::string SearchDetails() const;

    uint32_t m_queryID = 0;
    std::string m_searchText;
};

// "レコード登録", "レコード編集", "レコード閲覧": record number and form view.
class HDBRecordFormLogWriter : public HDBSwitchedLogWriter {
public:
    // joined: a comma only between two non-empty parts (the edit's form);
    // else the form view always follows a comma.
    HDBRecordFormLogWriter(uint32_t did, const char* key, const char* operation, uint32_t number,
                           uint32_t formViewID, bool joined = false)
        : HDBSwitchedLogWriter(did, key), m_operation(operation), m_number(number), m_formViewID(formViewID),
          m_joined(joined)
    {
    }
    std::string GetOperationName() const override { return m_operation; }
    std::string GetDetails() const override;
    std::string GetRecordTitle() const override { return GetRecordTitleText(static_cast<int32_t>(m_number)); }

private:
    const char* m_operation;
    uint32_t m_number;
    uint32_t m_formViewID;
    bool m_joined;
};

class HDBAddRecordLogWriter : public HDBRecordFormLogWriter {
public:
    HDBAddRecordLogWriter(uint32_t did, uint32_t number, uint32_t formViewID)
        : HDBRecordFormLogWriter(did, "AddRecord", "レコード登録", number, formViewID)
    {
    }
};

class HDBEditRecordLogWriter : public HDBRecordFormLogWriter {
public:
    HDBEditRecordLogWriter(uint32_t did, uint32_t number, uint32_t formViewID)
        : HDBRecordFormLogWriter(did, "EditRecord", "レコード編集", number, formViewID, true)
    {
    }
};

class HDBRecordViewLogWriter : public HDBRecordFormLogWriter {
public:
    HDBRecordViewLogWriter(uint32_t did, uint32_t number, uint32_t formViewID)
        : HDBRecordFormLogWriter(did, "RecordView", "レコード閲覧", number, formViewID)
    {
    }
};

class HDBDeleteRecordLogWriter : public HDBSwitchedLogWriter {
public:
    HDBDeleteRecordLogWriter(uint32_t did, uint32_t number) : HDBSwitchedLogWriter(did, "DeleteRecord"), m_number(number)
    {
    }
    std::string GetOperationName() const override { return "レコード削除"; }
    std::string GetDetails() const override { return FormatRecordIdDetail(m_number); }

private:
    uint32_t m_number;
};

// Either the query id or the search text is set.
class HDBDeleteAllLogWriter : public HDBSearchLogWriter {
public:
    explicit HDBDeleteAllLogWriter(uint32_t did) : HDBSearchLogWriter(did, "DeleteRecord") {}
    std::string GetOperationName() const override { return "レコード一括削除"; }
    std::string GetDetails() const override;
};

class HDBReplaceLogWriter : public HDBSearchLogWriter {
public:
    // fieldID 0: every field.
    HDBReplaceLogWriter(uint32_t did, uint32_t fieldID) : HDBSearchLogWriter(did, "Replace"), m_fieldID(fieldID) {}
    void SetTexts(const std::string& before, const std::string& after)
    {
        m_before = before;
        m_after = after;
    }
    // Change mode: the field takes the text after whatever it held.
    void SetChangeMode(bool change) { m_change = change; }
    std::string GetOperationName() const override { return "レコード一括編集"; }
    std::string GetDetails() const override;
    // "項目=すべての項目" for 0, "項目=<name>", empty for no such field.
    std::string FormatFieldDetail() const;
    std::string FormatBeforeDetail() const { return "置換前=" + m_before; }
    std::string FormatAfterDetail() const { return (m_change ? "変更後=" : "置換後=") + m_after; }

private:
    uint32_t m_fieldID;
    std::string m_before;
    std::string m_after;
    bool m_change = false;
};

// "レコードコメント書き込み" and "レコードコメント削除".
class HDBRecordCommentLogWriter : public HDBSwitchedLogWriter {
public:
    HDBRecordCommentLogWriter(uint32_t did, const char* key, const char* operation, uint32_t number,
                              int32_t commentNumber)
        : HDBSwitchedLogWriter(did, key), m_operation(operation), m_number(number), m_commentNumber(commentNumber)
    {
    }
    std::string GetOperationName() const override { return m_operation; }
    std::string GetDetails() const override;
    std::string GetRecordTitle() const override { return GetRecordTitleText(static_cast<int32_t>(m_number)); }

private:
    const char* m_operation;
    uint32_t m_number;
    int32_t m_commentNumber;
};

class HDBAddRecordCommentLogWriter : public HDBRecordCommentLogWriter {
public:
    HDBAddRecordCommentLogWriter(uint32_t did, uint32_t number, int32_t commentNumber)
        : HDBRecordCommentLogWriter(did, "AddRecordComment", "レコードコメント書き込み", number, commentNumber)
    {
    }
};

class HDBDeleteRecordCommentLogWriter : public HDBRecordCommentLogWriter {
public:
    HDBDeleteRecordCommentLogWriter(uint32_t did, uint32_t number, int32_t commentNumber)
        : HDBRecordCommentLogWriter(did, "DeleteRecordComment", "レコードコメント削除", number, commentNumber)
    {
    }
};

class HDBFileDownloadLogWriter : public HDBSwitchedLogWriter {
public:
    // A record's file, by field, or a comment's, by comment number.
    struct OfComment {};
    HDBFileDownloadLogWriter(uint32_t did, uint32_t number, uint32_t fieldID, const std::string& fileName)
        : HDBSwitchedLogWriter(did, "FileDownload"), m_number(number), m_fieldID(fieldID), m_fileName(fileName)
    {
    }
    HDBFileDownloadLogWriter(uint32_t did, uint32_t number, OfComment, int32_t commentNumber,
                             const std::string& fileName)
        : HDBSwitchedLogWriter(did, "FileDownload"), m_number(number), m_commentNumber(commentNumber),
          m_fileName(fileName)
    {
    }
    std::string GetOperationName() const override { return "ファイルのダウンロード"; }
    std::string GetDetails() const override;

private:
    uint32_t m_number;
    uint32_t m_fieldID = 0;
    int32_t m_commentNumber = 0;
    std::string m_fileName;
};

class HDBRecordListLogWriter : public HDBSearchLogWriter {
public:
    // viewID 0: none.
    HDBRecordListLogWriter(uint32_t did, uint32_t viewID) : HDBSearchLogWriter(did, "RecordList"), m_viewID(viewID)
    {
    }
    void SetSort(const std::string& key, bool ascending)
    {
        m_sortKey = key;
        m_ascending = ascending;
    }
    std::string GetOperationName() const override { return "レコード一覧"; }
    std::string GetDetails() const override;
    // The database's view of the id; null for 0 or none.
    HObject* GetView() const;
    std::string FormatListViewDetail() const;
    // Empty without a view or for a view of "Type" 2.
    std::string FormatSortDetail() const;

private:
    uint32_t m_viewID;
    std::string m_sortKey;
    bool m_ascending = false;
};

class HDBTotalingLogWriter : public HDBSearchLogWriter {
public:
    HDBTotalingLogWriter(uint32_t did, uint32_t totalingID) : HDBSearchLogWriter(did, "Totaling"), m_id(totalingID) {}
    std::string GetOperationName() const override { return "集計"; }
    std::string GetDetails() const override;

private:
    uint32_t m_id;
};

// "メール読み込み", "CSV読み込み", "コマンドラインCSV読み込み": the record count.
class HDBRecordCountLogWriter : public HDBSwitchedLogWriter {
public:
    HDBRecordCountLogWriter(uint32_t did, const char* key, const char* operation, uint32_t count)
        : HDBSwitchedLogWriter(did, key), m_operation(operation), m_count(count)
    {
    }
    std::string GetOperationName() const override { return m_operation; }
    std::string GetDetails() const override { return FormatRecordCountDetail(m_count); }

private:
    const char* m_operation;
    uint32_t m_count;
};

class HDBMailRecordLogWriter : public HDBRecordCountLogWriter {
public:
    HDBMailRecordLogWriter(uint32_t did, uint32_t count)
        : HDBRecordCountLogWriter(did, "MailRecord", "メール読み込み", count)
    {
    }
};

class HDBImportCSVLogWriter : public HDBRecordCountLogWriter {
public:
    HDBImportCSVLogWriter(uint32_t did, uint32_t count) : HDBRecordCountLogWriter(did, "FileIO", "CSV読み込み", count) {}
};

class HDBImportCommandLineCSVLogWriter : public HDBRecordCountLogWriter {
public:
    HDBImportCommandLineCSVLogWriter(uint32_t did, uint32_t count)
        : HDBRecordCountLogWriter(did, "FileIO", "コマンドラインCSV読み込み", count)
    {
    }
};

// Two lines with one Write: "データコピー(実行)" in the source database's
// log, then, unless that one failed, "データコピー(追加)" in the
// destination's, each under its own database's "RecordCopy".
class HDBRecordCopyLogWriter : public HDBSearchLogWriter {
public:
    explicit HDBRecordCopyLogWriter(uint32_t did) : HDBSearchLogWriter(did, "RecordCopy") {}
    // Keeps the id and the destination "DID" of the source's copier.
    void SetCopier(uint32_t copierID);
    void SetRecordCount(uint32_t count) { m_count = count; }
    int Write() override;
    std::string GetOperationName() const override { return m_second ? "データコピー(追加)" : "データコピー(実行)"; }
    std::string GetDetails() const override { return m_second ? GetAddDetails() : GetRunDetails(); }
    uint32_t GetApp() const override { return m_second ? m_destination : m_did; }
    std::string GetRunDetails() const;
    std::string GetAddDetails() const;
    std::string FormatSourceAppDetail() const;
    std::string FormatCopierDetail() const;

private:
    uint32_t m_copierID = 0;
    uint32_t m_destination = 0;
    uint32_t m_count = 0;
    bool m_second = false;
};

class HDBLibraryLogConfLogWriter : public HDBLibraryLogWriter {
public:
    using HDBLibraryLogWriter::HDBLibraryLogWriter;
    std::string GetOperationName() const override { return "カスタムアプリログ設定"; }
    std::string GetDetails() const override { return ""; }
    bool IsDisabled() const override { return false; }
};

// Exports and imports of files, all under "FileIO".
class HDBFileIOLogWriter : public HDBSearchLogWriter {
public:
    explicit HDBFileIOLogWriter(uint32_t did) : HDBSearchLogWriter(did, "FileIO") {}
};

class HDBExportDBMLogWriter : public HDBFileIOLogWriter {
public:
    using HDBFileIOLogWriter::HDBFileIOLogWriter;
    std::string GetOperationName() const override { return "DBM書き出し"; }
    std::string GetDetails() const override { return ""; }
};

class HDBExportRSSLogWriter : public HDBFileIOLogWriter {
public:
    HDBExportRSSLogWriter(uint32_t did, uint32_t feedID) : HDBFileIOLogWriter(did), m_feedID(feedID) {}
    std::string GetOperationName() const override { return "RSS書き出し"; }
    // "RSS=<feed name>": the name only, never the feed's key.
    std::string GetDetails() const override;

private:
    uint32_t m_feedID;
};

// An export of a search result: query, else the search text.
class HDBExportFileLogWriter : public HDBFileIOLogWriter {
public:
    HDBExportFileLogWriter(uint32_t did, const char* operation) : HDBFileIOLogWriter(did), m_operation(operation) {}
    std::string GetOperationName() const override { return m_operation; }
    std::string GetDetails() const override;

private:
    const char* m_operation;
};

class HDBExportCSVLogWriter : public HDBExportFileLogWriter {
public:
    explicit HDBExportCSVLogWriter(uint32_t did) : HDBExportFileLogWriter(did, "CSV書き出し") {}
};

class HDBExportCommandLineCSVLogWriter : public HDBExportFileLogWriter {
public:
    explicit HDBExportCommandLineCSVLogWriter(uint32_t did) : HDBExportFileLogWriter(did, "コマンドラインCSV書き出し")
    {
    }
};

class HDBExportXMLLogWriter : public HDBExportFileLogWriter {
public:
    explicit HDBExportXMLLogWriter(uint32_t did) : HDBExportFileLogWriter(did, "XML書き出し") {}
};

class HDBExportTotalingLogWriter : public HDBExportFileLogWriter {
public:
    HDBExportTotalingLogWriter(uint32_t did, uint32_t totalingID)
        : HDBExportFileLogWriter(did, "集計CSV書き出し"), m_id(totalingID)
    {
    }
    // The totaling fragment, then "," and the export's details when they
    // are not empty (the comma also after an empty totaling fragment).
    std::string GetDetails() const override;

private:
    uint32_t m_id;
};
