// HAlertData and HInternalAlertData: the record of one event that other
// users must learn about. Applications fill it and hand it to the
// notification queue (see AlertQueue.h), which writes it as one line-based
// queue file per recipient; the recipient's request loads the file back into
// the same record. The sixteen fields keep one order on both sides: Event,
// AppName, DBType, DBKey, OID, CreateorID, Creator, CTime, ModifierID,
// Modifier, MTime, Subject, Data, FileCount, Delay, URL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"

class HAlertData {
public:
    // The only kind of event data this system makes.
    static constexpr int32_t kInternalDataKind = 1;

    HAlertData() { HAlertData::Clear(); }
    virtual ~HAlertData() = default;
    HAlertData(const HAlertData&) = default;
    HAlertData& operator=(const HAlertData&) = default;

    // Reads a queue file: UTF-8 lines after a "# coding: utf-8" header,
    // else Shift_JIS lines from the first on. False, never an exception, when
    // the file cannot be opened or is gone; Path keeps the path either way.
    virtual bool Load(const char* path);
    // Assigns the loaded Lines to the fields; the base has none to assign.
    virtual bool Parse() { return true; }
    virtual int32_t GetDataKind() const { return DataKind; }
    virtual bool IsValid() const { return CTime != 0; }
    // The line at a 0-based position of Lines, or the empty text.
    virtual std::string GetLine(size_t index) const;
    // Empties the texts and lines and zeroes the numbers; DataKind stays.
    virtual void Clear();

    std::string Event;
    std::string OID;
    std::string AppName;
    int32_t CTime = 0;  // seconds since 1970; 0 marks an unusable event
    int32_t MTime = 0;
    std::string URL;
    // Loaded: every line of the file but the coding header. Written: the
    // lines that follow the sixteen fields.
    std::vector<std::string> Lines;
    std::string Path;
    int32_t DataKind = 0;
};

class HInternalAlertData : public HAlertData {
public:
    // Lines from this position on are the application's own.
    static constexpr size_t kFieldLines = 16;

    HInternalAlertData()
    {
        HInternalAlertData::Clear();
        DataKind = kInternalDataKind;
    }

    bool Load(const char* path) override;
    bool Parse() override;
    bool IsValid() const override;
    void Clear() override;

    HValue DBType;  // "Distributed" for the distributed message store
    HValue DBKey;   // the store's or database's key; may be empty
    uint32_t CreateorID = 0;
    std::string Creator;
    uint32_t ModifierID = 0;
    std::string Modifier;
    std::string Subject;
    std::string Data;
    int32_t FileCount = 0;
    int32_t Delay = 0;
    // The notification-list item id for the mention hooks; not a queue line.
    std::string itemId;
};

// The text with CR LF, CR and LF each turned into one blank, cut to 128
// characters without a mark: a content text as a notice shows it.
std::string AlertText(const char* text);
