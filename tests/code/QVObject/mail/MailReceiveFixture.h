// The fixture of the receive tests: a private Dovecot with the user
// "alice" and her maildir, a main store holding the owner with one POP3
// account on it, and the store hooks bound to commit, close and reopen that
// store as the shell would, running the recorded file actions after each
// commit.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/files/UserDirectory.h"
#include "mailclient/DovecotServer.h"
#include "mailclient/FaultPop3Server.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace mailtest {

namespace fs = std::filesystem;

class MailReceiveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        SetUserDirectory((scratch.Path() + "/").c_str());
        SwitchMailModule(scratch, true);
        ForgetPlacedMailFiles();
        fs::create_directories(Maildir() + "/new");
        fs::create_directories(Maildir() + "/cur");
        if (!dovecot.Start(scratch, authority, passwd))
            GTEST_SKIP() << "Dovecot cannot start: " << dovecot.Failure();
        RegisterMyFolderClasses();
        RegisterMailClasses();
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        current = this;
        GetMailStoreHooks().releaseStores = [] { current->Release(); };
        GetMailStoreHooks().reopenStores = [](uint32_t) { current->Reopen(); };
        fs::create_directories(system.files);
        ASSERT_TRUE(store.Create(StorePath().c_str(), 3, nullptr)) << store.GetErrorText();
        AddStoredUsers(store, {kOwner});
        system.ActAs(kOwner);
        accountID = AddLoopbackPop3Account(kOwner, dovecot.Port(), "alice", "alice@example.jp", "s3cret-Pass");
        Release();
        Reopen();
    }
    void TearDown() override
    {
        SetMailReceiveFault(nullptr);
        SetPop3Timeouts(0, 0);
        GetMailStoreHooks() = HMailStoreHooks();
        SetUserDirectory(nullptr);
        SetMailHostDenyListFolder("");
        current = nullptr;
        store.Close(nullptr);
        unsetenv("SSL_CERT_FILE");
    }

    std::string Maildir() { return scratch / "home/alice/Maildir"; }
    std::string StorePath() { return scratch / "main.odbx"; }
    std::string UserFolder() { return system.files + "/Personal/" + std::to_string(kOwner); }

    // The fixture's account on another POP3 server of 127.0.0.1.
    void PointAccountAt(uint16_t port)
    {
        HObject* account = GetMailAccount(accountID);
        FindMailServer(account->GetProperty("MailServerID")->GetDWord())
            ->SetProperty("POP3Port", static_cast<int32_t>(port));
    }

    void SetLeave(int32_t on, int32_t spanDays)
    {
        HObject* account = GetMailAccount(accountID);
        account->SetProperty("Leave", on);
        account->SetProperty("LeaveSpan", spanDays);
    }

    // The shell's commit: the store, then the request's file actions.
    void Release()
    {
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        MailReceiveFault("before-file-move");
        EXPECT_TRUE(RunRecordedFileActions(system.actions));
    }
    void Reopen() { ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 10, nullptr)) << store.GetErrorText(); }

    static std::string Message(const std::string& tag, size_t bodyBytes = 40)
    {
        return "From: sender@example.com\r\nTo: alice@example.jp\r\nSubject: " + tag +
               "\r\nMessage-Id: <" + tag + "@example.com>\r\nDate: Tue, 1 Feb 2022 10:00:00 +0900\r\n\r\n" +
               std::string(bodyBytes, 'b') + "\r\n";
    }
    // A message delivered to the maildir; its file name is its UIDL.
    void Deliver(const std::string& uid, const std::string& text) { scratch.Write("home/alice/Maildir/new/" + uid, text); }
    // The UIDs the server still holds.
    std::set<std::string> OnServer()
    {
        std::set<std::string> uids;
        for (const char* sub : {"/new", "/cur"}) {
            for (const auto& entry : fs::directory_iterator(Maildir() + sub))
                uids.insert(entry.path().filename().string().substr(0, entry.path().filename().string().find(':')));
        }
        return uids;
    }
    // What another client does: the message leaves the maildir.
    void TakeFromServer(const std::string& uid)
    {
        std::vector<fs::path> files;
        for (const char* sub : {"/new", "/cur"}) {
            for (const auto& entry : fs::directory_iterator(Maildir() + sub))
                if (entry.path().filename().string().substr(0, uid.size() + 1) == uid + ":" ||
                    entry.path().filename() == uid)
                    files.push_back(entry.path());
        }
        for (const fs::path& file : files)
            fs::remove(file);
    }
    // Subject to the texts of the stored mails that carry it.
    std::map<std::string, std::vector<std::string>> Stored()
    {
        std::map<std::string, std::vector<std::string>> mails;
        WalkMailsAscending(GetMailElementMap(), false, [&](HPersist* element) {
            const std::string path = UserFolder() + "/" + std::to_string(element->GetID());
            mails[element->GetProperty("Subject")->GetString()].push_back(ScratchDirectory::Read(path));
        });
        return mails;
    }
    uint64_t SizeSum()
    {
        uint64_t sum = 0;
        WalkMailsAscending(GetMailElementMap(), false,
                           [&](HPersist* element) { sum += element->GetProperty("Size")->GetDWord(); });
        return sum;
    }
    std::vector<std::string> ListedUids()
    {
        HObject* state = GetMailAccountData(GetPersonalMailObject(), accountID);
        HVector* uids = InterfaceOf<HVector>(state->GetObject("UIDs"));
        return Texts(uids);
    }
    // A stored list's values in order (walked, as a place lookup walks the
    // list from its head).
    static std::vector<std::string> Texts(HVector* list)
    {
        std::vector<std::string> out;
        for (HVectorIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            out.push_back(it->GetNext()->GetString());
        return out;
    }
    // Files in the download folder (not the pending folder).
    std::vector<std::string> Downloads()
    {
        std::vector<std::string> names;
        if (fs::exists(UserFolder() + "/mail")) {
            for (const auto& entry : fs::directory_iterator(UserFolder() + "/mail"))
                if (!entry.is_directory())
                    names.push_back(entry.path().filename().string());
        }
        return names;
    }
    int Receive() { return Outcome([] { ReceiveMails(0, 0); }); }

    // The one fixture whose stores the hooks give up and take back.
    static inline MailReceiveFixture* current = nullptr;
    // The server's users; a test sets more before SetUp.
    std::string passwd = "alice:{PLAIN}s3cret-Pass\n";
    ScratchDirectory scratch;
    TestCertificateAuthority authority{scratch.Path(), "pop"};
    DovecotServer dovecot;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
    MailScriptHost host;
    uint32_t accountID = 0;
};

} // namespace mailtest
