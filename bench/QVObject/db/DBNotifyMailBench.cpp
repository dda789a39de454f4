// A record added to a database whose notification condition lists 100
// users: the condition matched, each recipient's read rights decided, the
// texts written and the mail sent to an aiosmtpd sink on loopback; beside
// it Python's smtplib sending one prepared mail to the same 100 recipients.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "BenchSize.h"
#include "DBFixtureStores.h"
#include "LoopbackPort.h"
#include "PythonBaseline.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/records/DBRecordLinks.h"
#include "common/StoredUsers.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

constexpr const char* kScript = "QVObject/db/notify_mail_bench.py";
// Sets both the number of users Build puts on the condition and the count passed to the script, so
// changing it here keeps the two sides equal.
constexpr int kRecipients = 100;

class BenchServer : public HGeneralServer {
public:
    const char* GetMailSecretKey() override { return "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"; }
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

// The sink stops when its standard input closes.
class Sink {
public:
    // The port is picked before the child starts and passed on its command line, so nothing has to
    // be read back from the script, whose output is discarded.
    Sink() : m_port(FreePort())
    {
        const std::string command = std::string(kBenchPython) + " " + QV_BENCH_SOURCE_DIR + "/" + kScript + " sink " +
                                    std::to_string(m_port) + " >/dev/null";
        // Mode "w" makes this process the writer of the child's standard input; holding m_process
        // open is what keeps the sink running.
        m_process = popen(command.c_str(), "w");
        // Polls up to 100 times, 50 ms apart, so about five seconds of sleep at most. Running out
        // of tries is not reported here; callers learn it from Ready().
        for (int wait = 0; wait < 100 && !Accepts(m_port); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Sink()
    {
        // pclose closes the pipe first and then waits for the child, so the wait ends once the
        // script sees its input close.
        if (m_process != nullptr)
            pclose(m_process);
    }
    uint16_t Port() const { return m_port; }
    bool Ready() const { return m_process != nullptr && Accepts(m_port); }

private:
    uint16_t m_port;
    FILE* m_process = nullptr;
};

class NotifyStores : public DBFixtureStores {
public:
    // m_port is initialised before the constructor body, so Build can already write it into the
    // mail settings.
    explicit NotifyStores(uint16_t port) : m_port(port)
    {
        Prepare([this] { Build(); });
    }
    // Build fills in both values; together they name the record that the timed call announces.
    uint32_t did = 0;
    int32_t number = 0;

private:
    void Build()
    {
        As(owner);
        HTarget* config = AddRootChild(main, "Config");
        HObject* mail = GetChildObject(config, "MailConfig", IFACE_TARGET, "Object");
        mail->SetProperty("SMTP", "127.0.0.1");
        mail->SetProperty("SMTPPort", static_cast<int>(m_port));
        mail->SetProperty("Mail", "system@example.jp");
        HDBDatabase* database = NewDatabase("Orders");
        did = database->GetID();
        HObject* inner = InnerOf(database);
        Grant(inner, HDBBaseAccess::kAll);
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        auto* title = dynamic_cast<HDBField*>(stores.at(did)->CreateObject(HDBField::kClassName));
        fields->AddTail(title);
        title->SetProperty("Type", "String");
        title->SetProperty("Name", "件名");
        HDBNotificationCondition* condition = GetOrCreateNotificationConditions(inner)->NewCondition();
        dynamic_cast<HTarget*>(inner->GetObject("Notification"))->SetProperty("Exec", "1");
        condition->SetName("all");
        condition->SetType(1);
        condition->SetSubject("[%L] No.%R %E");
        for (const char* flag : {"Event", "URL", "Record"})
            condition->SetProperty(flag, 1);
        condition->AddFID(title->GetID());
        for (int n = 0; n < kRecipients; ++n) {
            // Names and addresses run from user0 to user99, so each recipient is distinct.
            HTarget* user = NewUser(("user" + std::to_string(n)).c_str());
            user->SetProperty("Mail", ("user" + std::to_string(n) + "@example.jp").c_str());
            condition->AddUID(user->GetID());
        }
        // Made once, during set-up: every timed run announces this same record and adds none of
        // its own.
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        record->SetProperty("UID", static_cast<int>(owner->GetID()));
        record->SetValue(title->GetID(), HValue().SetString("見積もり"));
        number = record->GetProperty("RNumber")->GetInt();
    }
    uint16_t m_port;
};

void BM_DBNotifyMailHundredRecipients(benchmark::State& state)
{
    // Checked before the static sink below, so no child process is started when the module is
    // missing.
    if (!RequirePythonModule(state, "aiosmtpd"))
        return;
    // Static because the library may call this function several times: one sink and one set of
    // stores serve all the calls, and the port stays the one stored in the mail settings.
    static Sink sink;
    if (!sink.Ready()) {
        state.SkipWithError("aiosmtpd cannot start");
        return;
    }
    static NotifyStores data(sink.Port());
    if (!data.Install()) {
        state.SkipWithError("the database store could not be made");
        return;
    }
    BenchServer server;
    // The server lives on this stack frame, so the pointer must be cleared before the function
    // returns.
    SetServer(&server);
    SetDBMailLinkMaker([](const std::string& query, bool, uint32_t) { return "https://qv.example/cgi-bin/" + query; });
    // With port 40000 the script's arguments read "send 40000 100 1".
    ComparePythonPaired(
        state,
        [&] { return SecondsOf([&] { NotifyRecordAdded(data.did, data.number, false, 0); }); },
        kScript, std::to_string(sink.Port()).insert(0, "send ") + " " + std::to_string(kRecipients) + " 1");
    SetDBMailLinkMaker(nullptr);
    SetServer(nullptr);
}

}  // namespace

// The count is fixed, so the library does not search for one by repeating the run.
BENCHMARK(BM_DBNotifyMailHundredRecipients)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSize(20, 2));
