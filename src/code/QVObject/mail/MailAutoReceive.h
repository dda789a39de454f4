// Automatic receiving: the scheduled task "MailAutoReceive" may be started
// any number of times; one small schedule file shared by every task run of
// the installation ("autoReceive" in the data folder's "mail") keeps the
// start of the last slot that ran, so that every user's mail is received
// once per interval. A failure of one user is logged to the error log and
// the others go on.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

// Automatic receiving off (debug.ini Disable, the "Mail" module off, or the
// system's "EnableAutoReceive" 0), and the interval in minutes: debug.ini's
// Interval when above 0 (at least 10), else as preset.
void GetAutoReceiveSettings(int& disabled, int& interval);
// The minute of each hour the slots start at, 0-59: the number after the
// character behind the last "/" of X_TARVEX_QUADEN_USER_DIR, modulo 60
// (0 without the variable or a "/").
int GetAutoReceiveMinuteOffset();

// The schedule file, held open (and so locked against other task runs)
// while the object lives.
class HAutoReceiveFile {
public:
    HAutoReceiveFile() = default;
    ~HAutoReceiveFile();
    HAutoReceiveFile(const HAutoReceiveFile&) = delete;
    HAutoReceiveFile& operator=(const HAutoReceiveFile&) = delete;
    bool IsOpen() const { return m_fd >= 0; }

private:
    friend int OpenAutoReceiveFile(HAutoReceiveFile& file);
    friend int ReadAutoReceiveTime(HAutoReceiveFile& file, time_t& time);
    friend void WriteAutoReceiveTime(HAutoReceiveFile& file, time_t time);
    int m_fd = -1;
};

// Makes the folder (HServerException 101 when it cannot) and opens the
// file for reading and writing, made when missing, for this process
// alone; while another run holds it, tries again every 10 ms up to 1,000
// times. 0 when it cannot be opened.
int OpenAutoReceiveFile(HAutoReceiveFile& file);
// 1 with the stored slot start when the file holds at least 4 bytes and a
// time after 1970; else 0 with time 0.
int ReadAutoReceiveTime(HAutoReceiveFile& file, time_t& time);
// The 32-bit slot start at offset 0.
void WriteAutoReceiveTime(HAutoReceiveFile& file, time_t time);
// Removes the file, so that the next task run starts a fresh schedule.
void RemoveAutoReceiveFile();

// The start of the slot now lies in: slots of interval minutes counted
// from today's 00:offset local time (yesterday's when now is before it).
time_t GetAutoReceiveSlotTime(int offset, int interval, time_t now);

// True when the user's personal store file exists.
int HasPersonalStore(uint32_t userID);
// Receives the mail of every user who is not suspended, has a personal
// store and an account that can receive, each in turn as login user; a
// user's failure is logged ("AutoReceive") and the next goes on.
void AutoReceiveAllUsers();
// Appends "<name> Error: UID=<user>, MID=<element>, ErrorCode=<code>" (or
// without MID for element 0) to the error log.
void LogMailError(uint32_t userID, uint32_t elementID, const char* name, int code);
// The code a failure of one user's or one mail's run is logged with:
// allocation 2, a file error 4 (cause 9) or 3, the code of the server,
// application and mail exceptions, a thrown integer, else 101. Call from
// inside a catch block.
int CurrentMailRunErrorCode();

// One task run at the time clock() gives: true when it received (the
// schedule file then holds the slot it took). HServerException 101 when
// the schedule file cannot be opened.
bool RunMailAutoReceiveTask(const std::function<time_t()>& clock);
