// HDBDraftKey: the key of a draft the database application keeps between
// requests. Its text begins with the digit of one of three slots that take
// turns by the hour, so that drafts left behind in a slot can be dropped
// when its turn comes round again without any record of which keys exist.
// Draft files of all users share the slot folders below "DB/File", so a new
// key carries random bytes from the kernel and names its owner, and a file
// path is given only to the owner.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HValue;

class HDBDraftKey {
public:
    // With a text: a non-empty text that stays below the folder it names
    // (IsSafePath) and begins with the digit 1, 2 or 3 is that slot's key;
    // any other text gives the empty key of slot 0. With null: a new key of
    // the current slot for whoever acts in this request. Either way a key of
    // the current slot has the next slot's draft folder emptied once the
    // request's stores have committed.
    explicit HDBDraftKey(const char* text);

    int32_t GetSlot() const { return m_slot; }
    const HBasicString<>& GetText() const { return m_text; }

    // "<file folder>/DB/File".
    static HBasicString<> GetRootPath();
    // Makes "DB", the draft root and the slot folder as far as each step
    // succeeds; whether all three exist.
    bool CreateFolder() const;
    // The slot folder; 0 for the empty key.
    int GetFolderPath(HBasicString<>& out) const;
    // The draft file; 0 for the empty key, for a key that is not a single
    // file name and for a key that is not the acting user's own (a guest's
    // keys are the guests').
    int GetFilePath(HBasicString<>& out) const;

    // The slot of keys made at that moment (seconds since 1970): the hour
    // of the day in UTC modulo 3, plus 1.
    static int32_t GetCurrentSlot(int32_t now);
    // The slot whose turn follows (3 is followed by 1).
    static int32_t GetNextSlot(int32_t slot) { return slot >= 3 ? 1 : slot + 1; }

private:
    void MakeNew(int32_t now);
    bool IsActorsOwn() const;
    void ClearNextSlotWhenCurrent(int32_t now) const;

    int32_t m_slot = 0;
    HBasicString<> m_text;
};

// The first and last years the date pickers offer: the setting when it
// holds an integer, else 2000 and seven years after the request's year
// (2000 when that year is before 1993).
int32_t GetStartYearSetting(const HValue* value);
int32_t GetEndYearSetting(const HValue* value);
