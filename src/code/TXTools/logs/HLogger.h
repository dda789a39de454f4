// HLogger: the operation log, the administrators' audit trail. One logger a
// process; logger.ini decides whether a record is written at all, and
// records go to one Shift_JIS CSV file a day, appended by many processes at
// once, each record whole under a lock on the file.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/values/HValue.h"

class HCSVReader;

class HLogger {
public:
    enum Level { kDebug = 0, kInfo = 1, kNotify = 2, kWarn = 3, kError = 4 };

    // Empty directory, empty settings, minimum level kNotify. Outside tests
    // only GetInstance makes one.
    HLogger();
    HLogger(const HLogger&) = delete;
    HLogger& operator=(const HLogger&) = delete;

    // The process's logger, made and initialised on first use;
    // HBadAllocException when it cannot be allocated.
    static HLogger& GetInstance();
    // The name of a level, null for a value that has none.
    static const char* GetLevelName(int level);

    // Sets the directory below the user folder (made when missing) and the
    // time of every record of the process, then deletes the day files the
    // store limit no longer keeps. 0, without a directory, when logging is
    // disabled for the process, the user folder is unset or the directory
    // cannot be made.
    int Initialize();
    bool HasDirectory() const { return !m_directory.IsEmpty(); }
    const HBasicString<>& GetDirectory() const { return m_directory; }

    // Append one record when ShouldLog(level, application, operation);
    // labels, when not empty, are shown instead of the names. 1 when the
    // record was appended, 0 otherwise.
    int Write(int level, const char* application, const char* operation, const char* detail);
    int WriteEx(int level, const char* application, const char* applicationLabel, const char* operation,
                const char* operationLabel, const char* detail);
    int WriteWithAppLabel(int level, const char* application, const char* applicationLabel,
                          const char* operation, const char* detail);

    bool ShouldLog(int level, const char* application, const char* operation);
    // "StoreLimit" is set and not "no".
    bool IsLoggingOn();
    // The setting of section application, key operation, is the integer 1.
    bool IsEnabled(const char* application, const char* operation);
    bool SetEnabled(const char* application, const char* operation, bool on);
    bool GetStoreLimit(HBasicString<>& limit);
    bool SetStoreLimit(const char* limit);

    // False when the settings cannot be loaded, the section or key is
    // missing, or the names are unusable.
    bool GetSetting(const char* section, const char* key, HValue& value);
    // Stores the value (the section is made when missing) and marks the
    // settings changed; false when the settings cannot be loaded.
    bool SetSetting(const char* section, const char* key, const HValue& value);
    // Removes the section; false when the settings cannot be loaded. Does
    // not mark the settings changed by itself.
    bool RemoveSettings(const char* section);
    // Writes logger.ini when a setting changed. False without a directory
    // and when the file cannot be written (the change stays pending).
    bool SaveSettings();
    // Loads logger.ini once a process. A missing file is empty settings; a
    // file that exists but cannot be read fails now and every later time, so
    // that it is never overwritten from settings that lack its contents.
    bool LoadSettings();

    // "<directory>/yyyymmdd.log"; false without a directory.
    bool GetDayFilePath(const HDate& date, HBasicString<>& path) const;
    bool GetTodayFilePath(HBasicString<>& path) const;
    // "<directory>/<name>.log"; false without a directory.
    bool MakeNamedLogPath(const char* name, HBasicString<>& path) const;

    // Appends one whole line to today's file, waiting up to about 30 s while
    // the file is held by another process. False on any failure; a line
    // that could not be written completely is taken back out of the file.
    bool AppendRecord(const HBasicString<>& line);

    // The record that ends before the byte offset (-1: the end of the file)
    // of that day's file, fields in file order. Returns the offset to pass
    // for the record before it, 0 after the first record, -1 when there is
    // none (offset 0, a missing file, an offset outside the file).
    int64_t ReadRecords(const HDate& date, int64_t offset, HStringList& fields);
    // Skips count records from the offset; the offset reached, -1 at the end
    // of the file, for a negative offset, a missing file or a failed read.
    int64_t CountRecords(const HDate& date, int64_t offset, int count);

    // True when that day's file was there and is deleted.
    bool DeleteDayFile(const HDate& date);
    // Deletes the day files dated before the date; other files are kept.
    void DeleteFilesBefore(const HDate& date);
    // The first day the store limit keeps; the none date (true) for "00";
    // false when nothing is purged.
    bool GetExpiryDate(HDate& date);
    // Deletes the files the store limit no longer keeps, then sends the day
    // files from one date to the other (a none date leaves that side open;
    // two none dates send them all) one after another to the response.
    int PurgeOldFiles(const HDate& from, const HDate& to);
    // Sends the file's bytes to the response after the page text so far;
    // nothing for a file that cannot be opened.
    void SendFile(const char* path);

private:
    enum SettingsState { NotLoaded, Loaded, LoadFailed };

    // The day file's number yyyymmdd, or -1 for a name that is not a day file.
    static int32_t GetDayNumber(const char* fileName);
    // "yyyymmdd" of a valid date as a number; 0 for any other date.
    static int32_t GetDateNumber(const HDate& date);
    // Opens that day's file for reading records, standing at the offset
    // (-1: the end); the file's length, or -1 when the file is missing or
    // cannot be opened or the offset lies outside it.
    int64_t OpenDayFileAt(const HDate& date, int64_t offset, HCSVReader& reader) const;
    int WriteRecord(int level, const char* application, const char* applicationLabel, const char* operation,
                    const char* operationLabel, const char* detail);
    // The time stamp of every record, formatted on first use.
    const HBasicString<>& GetTimeStampText();
    void SettingsPath(HBasicString<>& path) const;

    HBasicString<> m_directory;
    HDateTime m_now{};
    HConfigFile m_settings;
    int32_t m_settingsChanged = 0;
    int32_t m_minLevel = kNotify;
    SettingsState m_settingsState = NotLoaded;
    HBasicString<> m_timeStamp;
};

// Switches the operation log off for the rest of the process when it comes
// before the logger's first use; true when the logger has no directory.
bool DisableOperationLog();

// A hook the applications call beside their HLogger writes; it does nothing.
void WriteOperationLogNoop(bool outcome, const void* actingObject, const char* application, const char* operation,
                           const char* detail, const char* text, int number);
