// Receiving 100 new mails from a private Dovecot on loopback while the
// account keeps 50,000 messages on the server, all named in its UID lists,
// beside Python's poplib taking the same 100 from the same server (UIDL
// against the kept UIDs, LIST, RETR) and writing each to a file
// (mail_receive_bench.py). Each round delivers 100 new messages; once both
// sides have them they leave the server again, so every round starts from
// the kept messages alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "BenchSize.h"
#include "PythonBaseline.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailClasses.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/files/UserDirectory.h"
#include "mail/MailTestSupport.h"
#include "mailclient/DovecotServer.h"
#include "objects/model/HVector.h"

using namespace mailtest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "s3cret-Pass";

// A message with a body of bodyLines lines of 72 letters.
std::string Message(const std::string& tag, int bodyLines)
{
    std::string text = "From: sender@example.com\r\nTo: alice@example.jp\r\nSubject: " + tag +
                       "\r\nMessage-Id: <" + tag + "@example.com>\r\nDate: Tue, 1 Feb 2022 10:00:00 +0900\r\n\r\n";
    for (int i = 0; i < bodyLines; ++i)
        text += std::string(72, static_cast<char>('a' + i % 26)) + "\r\n";
    return text;
}

class ReceiveData;
ReceiveData& Data();

// The server, the user's store with his account and its kept UIDs, made
// once per process.
class ReceiveData {
public:
    ReceiveData()
    {
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        if (!dovecot.Start(scratch, authority, std::string("alice:{PLAIN}") + kPassword + "\n")) {
            failure = "Dovecot cannot start: " + dovecot.Failure();
            return;
        }
        RegisterMyFolderClasses();
        RegisterMailClasses();
        // Receiving needs the "Mail" module of the installation switched on.
        SetUserDirectory((scratch.Path() + "/").c_str());
        SwitchMailModule(scratch, true);
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        fs::create_directories(system.files);
        if (!store.Create(StorePath().c_str(), 3, nullptr)) {
            failure = "the store cannot be made";
            return;
        }
        AddStoredUsers(store, {kOwner});
        system.ActAs(kOwner);
        accountID = AddLoopbackPop3Account(kOwner, dovecot.Port(), "alice", "alice@example.jp", kPassword);
        HObject* account = GetMailAccount(accountID);
        account->SetProperty("Leave", 1);
        account->SetProperty("LeaveSpan", 0);
        const std::string text = Message("kept", 30);
        for (int i = 0; i < kept; ++i) {
            const std::string uid = std::to_string(100000 + i) + ".kept";
            scratch.Write("home/alice/Maildir/new/" + uid, text);
            Keep(uid);
        }
        WriteKnown();
        Commit();
    }

    bool Install()
    {
        SetSystem(&system);
        SetServer(&server);
        SetScriptHost(&host);
        GetMailStoreHooks().releaseStores = [] { Data().Commit(); };
        GetMailStoreHooks().reopenStores = [](uint32_t) { Data().Reopen(); };
        return failure.empty() && Reopen();
    }
    void Uninstall()
    {
        GetMailStoreHooks() = HMailStoreHooks();
        store.Close(nullptr);
    }

    // Delivers the round's new messages.
    void DeliverNew()
    {
        for (int i = 0; i < fresh; ++i) {
            const std::string uid = std::to_string(900000 + ++m_delivered) + ".new";
            scratch.Write("home/alice/Maildir/new/" + uid, Message(uid, 30 + i % 20));
            m_new.insert(uid);
        }
    }
    // The round's messages leave the server and the baseline's folder.
    void TakeNewAway()
    {
        for (const char* sub : {"/new", "/cur"}) {
            for (const auto& entry : fs::directory_iterator(Maildir() + sub)) {
                const std::string name = entry.path().filename().string();
                if (m_new.count(name.substr(0, name.find(':'))))
                    fs::remove(entry.path());
            }
        }
        m_new.clear();
        fs::remove_all(WrittenPath());
        fs::create_directories(WrittenPath());
    }
    // The UIDs the store lists for the account.
    int32_t Listed()
    {
        HObject* state = GetMailAccountData(GetPersonalMailObject(), accountID);
        return InterfaceOf<HVector>(GetChildObject(state, "UIDs", IFACE_VECTOR, "Items"))->GetCount();
    }
    std::string Arguments() const
    {
        return std::to_string(dovecot.Port()) + " alice " + kPassword + " " + KnownPath() + " " + WrittenPath() +
               " " + std::to_string(fresh);
    }
    std::string WrittenPath() const { return scratch / "written"; }

    bool Commit() { return store.Commit(1) && store.Close(nullptr) && RunRecordedFileActions(system.actions); }
    bool Reopen() { return store.Open(StorePath().c_str(), 3, nullptr, 10, nullptr); }

    const int kept = BenchSize(50000, 500);
    const int fresh = BenchSize(100, 10);
    ScratchDirectory scratch;
    TestCertificateAuthority authority{scratch.Path(), "pop"};
    DovecotServer dovecot;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
    MailScriptHost host;
    uint32_t accountID = 0;
    std::string failure;

private:
    std::string Maildir() const { return scratch / "home/alice/Maildir"; }
    std::string StorePath() const { return scratch / "main.odbx"; }
    std::string KnownPath() const { return scratch / "known"; }

    // A message the account received in an earlier run and left there.
    void Keep(const std::string& uid)
    {
        HObject* state = GetMailAccountData(GetPersonalMailObject(), accountID);
        HValue value;
        InterfaceOf<HVector>(GetChildObject(state, "UIDs", IFACE_VECTOR, "Items"))->Add(value.SetString(uid.c_str()));
        InterfaceOf<HVector>(GetChildObject(state, "ReceivedTimeStamps", IFACE_VECTOR, "Items"))
            ->Add(value.SetTimeStamp(system.now - 86400));
        InterfaceOf<HVector>(GetChildObject(state, "MailIDs", IFACE_VECTOR, "Items"))->Add(value.SetInt(0));
        m_known.push_back(uid);
    }
    // What the baseline knows of the server: the kept UIDs, one a line.
    void WriteKnown()
    {
        std::ofstream out(KnownPath());
        for (const std::string& uid : m_known)
            out << uid << '\n';
    }

    std::vector<std::string> m_known;
    std::set<std::string> m_new;
    int m_delivered = 0;
};

ReceiveData& Data()
{
    static ReceiveData data;
    return data;
}

void BM_MailReceiveNew(benchmark::State& state)
{
    if (!RequirePythonModule(state, "poplib"))
        return;
    ReceiveData& data = Data();
    if (!data.Install()) {
        state.SkipWithError(data.failure.empty() ? "the store cannot be opened" : data.failure.c_str());
        return;
    }
    bool right = true;
    ComparePythonPaired(
        state,
        [&] {
            data.TakeNewAway();
            data.DeliverNew();
            const double seconds = SecondsOf([&] {
                if (Outcome([] { ReceiveMails(0, 0); }) != 0)
                    right = false;
                data.Commit();
                data.Reopen();
            });
            right = right && data.Listed() == data.kept + data.fresh;
            return seconds;
        },
        "QVObject/mail/mail_receive_bench.py", data.Arguments());
    data.TakeNewAway();
    data.Uninstall();
    if (!right)
        state.SkipWithError("the run did not take exactly the new mails");
    state.SetItemsProcessed(state.iterations() * data.fresh);
}

BENCHMARK(BM_MailReceiveNew)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
