// HTimeCardStatusFileManager: each user's time-card state as empty files in
// file/TimeCard/<user id>, named "YYYYMMDDhhmm.NN" from the stamp's calendar
// date and time and the kind code (01 arrival, 02 leaving, 03 going out).
// Other requests read a user's state here without opening that user's store.
#pragma once

#include <string>
#include <vector>

#include "QVObject/common/HStatusFileManager.h"
#include "TXTools/values/HDateTime.h"

class HTimeCardStatusFileManager : public HStatusFileManager {
public:
    static constexpr const char* kFolderWord = "TimeCard";

    ~HTimeCardStatusFileManager() override = default;

    // The process's one instance, made on first use.
    static HTimeCardStatusFileManager& GetInstance();

    // Queues the files of a stamp of kind "PIn", "POut", "Out" or "In" (any
    // ASCII case) on the card of cardDate; false for another kind.
    bool StampTimeCardFile(uint32_t userId, const char* kind, const HDate& cardDate, const HTime& time, int dateHour);
    // After an edit of the card of cardDate: when that is the card day of
    // now, its files are replaced by those of the given times and 1 is the
    // result; otherwise nothing changes and the result is 0.
    int SyncTimeCardFiles(uint32_t userId, const HDate& cardDate, const HTime& arrival, const HTime& leaving,
                          const HTime& back, const HTime& goingOut, int dateHour, const HDateTime& now);
    // "Pre", "Come", "Out" or "Quit" at the moment (date, time), with the time
    // of the stamp that decides it (none for "Pre").
    const char* GetTimeCardStatus(uint32_t userId, const HDate& date, const HTime& time, int dateHour,
                                  HDateTime& stampTime);
    void RemoveTimeCardFolder(uint32_t userId) { AddRemoveFolder(kFolderWord, HValue(), userId, 0); }

    // Queues the removal of the files of code (all files when null) named
    // before the card-day bound of boundDate.
    void RemoveOlderStamps(uint32_t userId, const HDate& boundDate, int dateHour, const char* code);
    // "%04d%02d%02d%02d%02d.%s" of the date, the time and the code.
    static std::string FormatStampFileName(const HDate& date, const HTime& time, const char* code);
    // Keeps the names of the card day of (date, time).
    static void KeepCardDayFiles(std::vector<std::string>& names, const HDate& date, const HTime& time, int dateHour);
    // The date-time a time-card file name carries; false when it has none.
    static bool ParseStampFileName(const std::string& name, HDateTime& dateTime);

private:
    void CreateStampFile(uint32_t userId, const HDate& cardDate, const HTime& time, int dateHour, const char* code);
};
