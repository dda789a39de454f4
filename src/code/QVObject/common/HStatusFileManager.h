// HStatusFileManager: small empty marker files below the file folder whose
// names carry a state (the time card's and the presence board's). A request
// queues creations and removals; Flush carries them out after the stores are
// committed, so a request that fails earlier leaves the files as they were.
// Each folder word's flush holds a folder lock, so concurrent requests never
// interleave their removals and creations in one folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/HDateTime.h"
#include "objects/HObject.h"

class HStatusFileManager : public HObject {
public:
    // A removal queued under this name takes every file of the folder as the
    // flush finds it (names never contain '*').
    static constexpr const char* kAllFiles = "*";

    HStatusFileManager() = default;
    ~HStatusFileManager() override = default;

    void AddCreateFile(const char* folderWord, uint32_t userId, const char* fileName);
    void AddRemoveFile(const char* folderWord, uint32_t userId, const char* fileName);
    // The user's folder with its contents.
    void AddRemoveFolder(const char* folderWord, uint32_t userId);

    // Removals of files, then of folders, then the creations (missing folders
    // made on the way; an existing file is kept unless overwriting). The
    // queues are empty afterwards, also when a creation fails, which raises
    // HFileException with the cause of the failure.
    void Flush();
    bool HasPending() const;

    // The names of the plain files of a user's folder matching pattern, in
    // ascending order; empty when the folder is missing.
    std::vector<std::string> ListStatusFiles(const char* folderWord, uint32_t userId, const char* pattern);

    // The folder below which the words' folders lie; by default the system's
    // file folder.
    void SetFileFolder(const char* folder) { m_fileFolder = folder; }
    void SetOverwrite(bool overwrite) { m_overwrite = overwrite; }

private:
    struct Item {
        std::string folderWord;
        uint32_t userId;
        std::string fileName;
    };

    std::string GetFileFolder() const;
    std::string MakeUserFolder(const std::string& folderWord, uint32_t userId) const;
    void RemoveQueuedFile(const Item& item) const;
    void CreateQueuedFile(const Item& item) const;

    std::vector<Item> m_creations;
    std::vector<Item> m_removals;
    std::vector<Item> m_folderRemovals;
    std::string m_fileFolder;
    bool m_overwrite = false;
};

// The latest stamp of each kind code among a folder's file names (later
// names overwrite earlier ones), and the state they make: leaving "Quit",
// else going out "Out", else arrival "Come".
struct HStatusStamps {
    HDateTime arrival = HDateTime::None();
    HDateTime leaving = HDateTime::None();
    HDateTime goingOut = HDateTime::None();

    // Takes the time of a name ending in "01", "02" or "03".
    void Note(const std::string& name, const HDateTime& named);
    // The state and its time; noneState and the none time without a stamp.
    const char* GetState(HDateTime& stampTime, const char* noneState) const;
};

// Reads a status file name's first 14 characters as year (4 digits), month,
// day, hour, minute and second (2 digits each); false when the text is
// shorter, holds another character than a digit there, or is no valid
// date-time.
bool ParseStatusFileName(const char* text, HDateTime& dateTime);
