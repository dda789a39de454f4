// HWhereStatusFileManager: each user's presence state as one empty file in
// file/Where/<user id>, named "YYYYMMDDhhmmss.NN" from the status time and
// the kind code (01 in, 02 left, 03 out). Setting a state clears the folder
// at the flush, under the folder lock, so concurrent requests leave one file.
#pragma once

#include "QVObject/common/HStatusFileManager.h"
#include "TXTools/values/HDateTime.h"

class HWhereStatusFileManager : public HStatusFileManager {
public:
    static constexpr const char* kFolderWord = "Where";

    ~HWhereStatusFileManager() override = default;

    // The process's one instance, made on first use.
    static HWhereStatusFileManager& GetInstance();

    // Replaces the user's file by the one of the time and the kind ("PIn"
    // 01, "POut" 02, "Out" 03, any other 01); 1.
    int SetWhereStatusFile(uint32_t userId, const HDateTime& statusTime, const char* kind);
    // Every file of the user's folder goes at the flush.
    void ClearWhereFiles(uint32_t userId) { AddRemoveFile(kFolderWord, userId, kAllFiles); }
    // "Quit", "Out", "Come", or "" without a readable file, with its time.
    const char* GetWhereStatus(uint32_t userId, HDateTime& statusTime);
    void RemoveWhereFolder(uint32_t userId) { AddRemoveFolder(kFolderWord, HValue(), userId, 0); }
};
