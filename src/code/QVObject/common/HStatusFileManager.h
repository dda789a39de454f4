// HStatusFileManager: small empty marker files below the file folder whose
// folder and name record a fact (a message's reader, a time-card stamp, a
// presence state). A request queues creations and removals; Flush carries
// them out after the stores are committed, so a request that fails earlier
// leaves the files as they were. Paths are lists of components, joined only
// through the file folder's safe-path check. Each first component's flush
// holds a folder lock, so concurrent requests never interleave their
// removals and creations in one folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"

// The path components of a status file or folder below the file folder.
class HServerFileItem {
public:
    HServerFileItem() = default;
    HServerFileItem(const char* folder, uint32_t id, const char* name);

    // Each adds nothing for an empty text, a 0 or an empty value; a value
    // adds its text form, a number its decimal form.
    HServerFileItem& AddText(const char* text);
    HServerFileItem& AddNumber(uint32_t number);
    HServerFileItem& AddValue(const HValue& value);

    const std::vector<std::string>& GetComponents() const { return m_components; }
    const std::string& GetLast() const { return m_components.back(); }
    bool IsEmpty() const { return m_components.empty(); }

    // fileFolder "/" each component. With create, the folders before the
    // last component are made. False for no component, a component that
    // would lead out of the file folder, or a folder that cannot be made.
    bool MakeFilePath(const std::string& fileFolder, std::string& path, bool create) const;
    // The same without the last component (a folder's dummy "0").
    bool MakeFolderPath(const std::string& fileFolder, std::string& path, bool create) const;

private:
    std::vector<std::string> m_components;
};

// One file found by a listing or a lookup; times in seconds since 1970.
struct HFileStatus {
    std::string path;
    std::string name;
    int32_t creationTime = 0;
    int32_t accessTime = 0;
    int32_t writeTime = 0;

    // A path fills both texts (the name is what follows the last "/"); a
    // bare name is taken below the current directory. False for an empty
    // text or an unreadable current directory.
    bool SetPath(const char* text);
    // SetPath, then the times the file system reports for the path; false
    // when the file cannot be examined.
    bool SetFromFile(const char* path);
    bool Set(const char* text, int32_t creation, int32_t access, int32_t write);
};

class HStatusFileManager : public HObject {
public:
    // A removal queued under this name takes every file of the folder as the
    // flush finds it (names never contain '*').
    static constexpr const char* kAllFiles = "*";

    HStatusFileManager() = default;
    ~HStatusFileManager() override = default;

    // The file [folder][id][fileName] (see HServerFileItem's rules).
    void AddCreateFile(const char* folder, uint32_t id, const char* fileName);
    void AddCreateFile(const HServerFileItem& file);
    void AddRemoveFile(const char* folder, uint32_t id, const char* fileName);
    void AddRemoveFile(const HServerFileItem& file);
    // The folder [folder][value][id1][id2] with its contents. A folder named
    // by its first component alone (every id 0) is never removed, so a 0
    // cannot take every user's or message's folder.
    void AddRemoveFolder(const char* folder, const HValue& value, uint32_t id1, uint32_t id2);
    // The list names a file of the folder (its last component is dropped).
    void AddRemoveFolder(const HServerFileItem& file);

    // Removals of files, then of folders, then the creations (missing folders
    // made on the way; an existing file is kept unless overwriting). The
    // queues are empty afterwards. A creation that fails does not stop the
    // others; the first failure is then raised as HFileException with its
    // cause.
    virtual void Flush();
    // Drops the queued work and the folder listing.
    virtual void Clear();
    bool HasPending() const;

    // Fills the folder listing once (until Clear or ResetListing) with the
    // plain files of the folder in name order; false when the folder cannot
    // be read. The process's current directory is never changed.
    bool LoadFolder(const char* folderPath);
    // The folder of the list (its last component dropped), made when missing.
    bool LoadFolder(const HServerFileItem& file);
    const std::vector<HFileStatus>& GetListing() const { return m_listing; }
    std::vector<HFileStatus>& GetListing() { return m_listing; }
    void ResetListing();

    // The names of the plain files of [folder][id] matching pattern, in
    // ascending order; empty when the folder is missing.
    std::vector<std::string> ListStatusFiles(const char* folder, uint32_t id, const char* pattern);

    // The folder below which the components lie; by default the system's
    // file folder.
    std::string GetFileFolder() const;
    void SetFileFolder(const char* folder) { m_fileFolder = folder; }
    void SetOverwrite(bool overwrite) { m_overwrite = overwrite; }

    // The times of a plain file; false when it cannot be examined.
    static bool GetFileStatus(const char* path, HFileStatus& status);
    // The first 14 bytes as year (4 digits), month, day, hour, minute and
    // second (2 digits each); false when the text is shorter, holds another
    // byte than a digit there, or is no valid date-time.
    static bool ParseTimeName(const char* text, HDateTime& dateTime);
    // The same as a local time stamp; false when it has none.
    static bool ParseTimeName(const char* text, int32_t& timeStamp);
    // An optional "-" and decimal digits (no "-0") within the signed 32-bit
    // range; leading zeros are allowed without a sign.
    static bool IsInt32Text(const char* text, int32_t length);

private:
    bool RemoveQueuedFile(const HServerFileItem& file) const;
    void RemoveQueuedFolder(const HServerFileItem& file) const;
    void CreateQueuedFile(const HServerFileItem& file) const;

    std::vector<HServerFileItem> m_creations;
    std::vector<HServerFileItem> m_removals;
    std::vector<HServerFileItem> m_folderRemovals;
    std::vector<HFileStatus> m_listing;
    bool m_listingLoaded = false;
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
