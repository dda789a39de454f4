// Test fixture of the mail folders and elements: the mail test system over
// one SQLite store, each user with a "Personal" object of their own (as each
// has a personal store of their own), removal services that count the
// commits of a long removal, resource labels that name their key, and a
// recorder of the operation log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailDeleteLog.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "TXTools/values/Clock.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"

namespace mailtest {

class PerUserMailSystem : public MailTestSystem {
public:
    using MailTestSystem::MailTestSystem;
    HObject* GetObject(const char* name) override
    {
        if (std::string(name) == "Personal")
            return MailTestSystem::GetObject(("Personal" + std::to_string(userID)).c_str());
        return MailTestSystem::GetObject(name);
    }
};

class CountingRemovalServices : public HMyFolderServices {
public:
    bool AreRemovalStoresOpen() override { return storesOpen; }
    void CommitRemovalPortion() override
    {
        ++commits;
        if (onCommit)
            onCommit();
    }
    bool IsFileInHiddenFolder(uint32_t fileID) override { return fileID >= 9000; }
    void RemoveFile(uint32_t fileID) override { removedFiles.push_back(fileID); }

    bool storesOpen = true;
    int commits = 0;
    std::function<void()> onCommit;
    std::vector<uint32_t> removedFiles;
};

// Labels read "<key>" so a text shows which label went where.
class LabelScriptHost : public MailScriptHost {
public:
    HBasicString<> GetResourceText(const char* key) override
    {
        std::string text(key);
        const std::string node = "Logger.Mail.Delete.";
        return HBasicString<>(text.rfind(node, 0) == 0 ? ("<" + text.substr(node.size()) + ">").c_str() : "");
    }
};

struct LogRecord {
    std::string module, subModule, eventClass, detail, text;
};

class MailFolderTest : public ::testing::Test {
protected:
    MailFolderTest()
    {
        RegisterMyFolderClasses();
        RegisterMailClasses();
        SetMyFolderServices(&services);
        GetMailFolderDeadline().Reset();
        GetMailElementDeadline().Reset();
        records().clear();
        GetMailLogHooks().writeOperationLog = &Record;
        EXPECT_TRUE(store.Create((scratch / "personal.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        system.ActAs(kOwner);
    }
    ~MailFolderTest() override
    {
        GetMailLogHooks().writeOperationLog = nullptr;
        SetMyFolderServices(nullptr);
        SetNow(0);
        store.Close(nullptr);
    }

    static std::vector<LogRecord>& records()
    {
        static std::vector<LogRecord> list;
        return list;
    }
    static void Record(const char* module, const char* subModule, const char* eventClass, const char* detail,
                       const char* text)
    {
        records().push_back({module, subModule, eventClass, detail, text});
    }

    // A received mail (class "MyFolderElement" unless told) in the folder,
    // created at ctime, size bytes, unread unless read.
    uint32_t AddMail(HFolder* folder, int32_t ctime, uint32_t size = 100, bool read = false,
                     const char* type = "Mail", const char* subject = "subject")
    {
        HTarget* element = CreateMailElement(GetMailElementMap(), type, ctime, ctime, nullptr, true);
        HValue value;
        element->SetProperty("Size", value.SetInt(static_cast<int32_t>(size)));
        element->SetProperty("Subject", subject);
        if (read)
            element->SetProperty("Read", value.SetInt(1));
        AddMailToFolder(element, folder, true);
        return element->GetID();
    }
    int32_t Count(HFolder* folder) { return GetMailFolderElements(folder)->GetEntryCount(); }
    int32_t Unread(HFolder* folder) { return folder->GetProperty("UnreadCount")->GetInt(); }
    void UseTrash(bool on)
    {
        HValue value;
        GetPersonalMailObject()->SetProperty("UseTrash", value.SetInt(on ? 1 : 0));
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    PerUserMailSystem system{store, scratch / "files"};
    LabelScriptHost host;
    CountingRemovalServices services;
};

} // namespace mailtest
