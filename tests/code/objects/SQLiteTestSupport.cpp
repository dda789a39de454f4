// Test support for the SQLite store tests (see SQLiteTestSupport.h).
#include "SQLiteTestSupport.h"

#include <picojson.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "PythonReference.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

// Every test process sets the SQLite side up as the server does at start:
// the pool as SQLite's allocator, a transaction folder and a temporary folder.
class SQLiteProcessEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvsqlite.XXXXXX").string();
        // mkdtemp replaces the six X's inside the buffer it is given, so the pattern has to be a
        // writable string and not a literal.
        m_folder = mkdtemp(pattern.data());
        m_owner = getpid();
        SetUpTransactionStore((m_folder + "/transaction").c_str(), (m_folder + "/tmp").c_str());
    }
    void TearDown() override
    {
        // A forked child inherits a copy of this object. The pid check keeps a child that gets
        // here from deleting the folder the parent process still works in.
        if (getpid() != m_owner)
            return;
        DiscardTemporaryDatabase();
        std::filesystem::remove_all(m_folder);
    }

private:
    std::string m_folder;
    pid_t m_owner = 0;
};

// The initializer runs before main, so the environment is registered by the time the tests start.
// googletest takes ownership of the pointer and deletes it; nothing here may.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new SQLiteProcessEnvironment);

const HObjectRegister<FailingObject> g_failingClass;

}  // namespace

void FailingObject::Write(HDatabaseBuffer& stream)
{
    // The check comes before the base class writes, so a failing object adds nothing to the
    // stream. A missing "Fail", or a value other than 1, stores the object normally.
    const HValue* fail = GetProperty("Fail");
    if (fail && fail->GetInt() == 1)
        HTHROW(HToolsException, 5);
    HTarget::Write(stream);
}

// A failed ASSERT leaves only this helper, not the calling test, which runs on with the failure
// recorded.
void CreateFilledStore(const std::string& path, int count)
{
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr)) << store.GetErrorText();
    // The root takes id 1 and new objects the ids after it, so i + 2 makes value and id agree: a
    // count of 3 gives ids and values 2, 3 and 4.
    for (int i = 0; i < count; ++i)
        AddObject(store, i + 2);
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
}

void DeleteObjects(const std::string& path, const std::vector<uint32_t>& ids)
{
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(path.c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    for (uint32_t id : ids)
        ASSERT_TRUE(store.DeleteID(id)) << id;
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
}

// A null object and an empty value give -1 too, so the result of LoadTarget can be passed in
// unchecked. A stored -1 looks the same as no value.
int ValueOf(HTarget* object)
{
    const HValue* value = object ? object->GetProperty(kValueProperty) : nullptr;
    return value && !value->IsEmpty() ? value->GetInt() : -1;
}

// The cast also gives null for an object that is not an HTarget, so null does not prove that the
// id is free.
HTarget* LoadTarget(HDatabase& store, uint32_t id)
{
    return dynamic_cast<HTarget*>(store.LoadObject(id, nullptr, nullptr));
}

uint32_t AddObject(HDatabase& store, int value)
{
    auto* object = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    // 0 stands for failure and cannot be mistaken for an object, since ids start at 1 with the
    // root.
    if (!object)
        return 0;
    object->SetProperty(kValueProperty, value);
    object->Attach();
    return object->GetID();
}

void SetValue(HDatabase& store, uint32_t id, int value)
{
    HTarget* object = LoadTarget(store, id);
    ASSERT_NE(object, nullptr) << "object " << id;
    object->SetProperty(kValueProperty, value);
}

StoreReading ReadStoreInPython(const std::string& path)
{
    StoreReading reading;
    const std::string output = RunPythonReference("read_store.py", path);
    picojson::value json;
    // parse returns its error text, which is empty on success. Each early return here leaves ok
    // false and the other fields at their defaults.
    if (output.empty() || !picojson::parse(json, output).empty() || !json.is<picojson::object>())
        return reading;
    const picojson::object& top = json.get<picojson::object>();
    const picojson::array& integrity = top.at("integrity").get<picojson::array>();
    reading.integrity = integrity.empty() ? "" : integrity.front().to_str();
    for (const picojson::value& column : top.at("columns").get<picojson::array>()) {
        const picojson::array& parts = column.get<picojson::array>();
        reading.columns.push_back(parts[0].to_str() + " " + parts[1].to_str() + " " + parts[2].to_str());
    }
    const picojson::array& sequence = top.at("sequence").get<picojson::array>();
    // picojson keeps numbers as double, which is exact up to 2^53 and so holds every 32-bit id. An
    // empty array leaves the sequence at -1.
    if (!sequence.empty())
        reading.sequence = static_cast<int64_t>(sequence.front().get<double>());
    // Each record adds one entry to ids, classes and values, so the same index in all three means
    // the same row.
    for (const picojson::value& entry : top.at("records").get<picojson::array>()) {
        const picojson::object& record = entry.get<picojson::object>();
        reading.ids.push_back(static_cast<uint32_t>(record.at("id").get<double>()));
        reading.classes.push_back(record.at("class").to_str());
        int value = -1;
        for (const picojson::value& property : record.at("properties").get<picojson::array>()) {
            const picojson::array& pair = property.get<picojson::array>();
            // A property is a pair of its name and an inner array, whose second element is the
            // value. Other properties are passed over, and -1 stays when none matches.
            if (pair[0].to_str() == kValueProperty)
                value = static_cast<int>(pair[1].get<picojson::array>()[1].get<double>());
        }
        reading.values.push_back(value);
    }
    // Set last, so ok is true only after every record has been taken over.
    reading.ok = true;
    return reading;
}

// Only standard output is captured; a command that wants its errors in the result must redirect
// them itself.
std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char chunk[4096];
    size_t got = 0;
    // Appending by length keeps zero bytes that the output may contain.
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    // pclose waits for the command to end. A command killed by a signal has no exit code and
    // reports -1, as does a pipe that could not be opened.
    const int result = pclose(pipe);
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// The shell sees the SQL in double quotes, so literals such as X'0102' pass through unchanged. The
// SQL must not contain a double quote, a dollar sign or a backtick, and the path no single quote.
std::string RunSqlite3(const std::string& path, const std::string& sql)
{
    return RunCommand("sqlite3 '" + path + "' \"" + sql + "\" 2>&1");
}

// The budget of 0 makes the open give up at once. Any failure to open counts as false, not just a
// held lock.
bool OpensInAnotherProcess(const std::string& path, int mode)
{
    return WaitForChildProcess(StartChildProcess([&] {
               HSQLiteDatabase store;
               return store.Open(path.c_str(), mode, nullptr, 0, nullptr) ? 0 : 1;
           })) == 0;
}

// The child starts with a copy of the parent's test result, so a failure recorded before the fork
// also makes it return 1.
int RunInChild(const std::function<void()>& body)
{
    return WaitForChildProcess(StartChildProcess([&body] {
        try {
            body();
        } catch (...) {
            // Turning the exception into a recorded failure lets the child end through its normal
            // exit code instead of unwinding out of the body.
            ADD_FAILURE() << "exception in the child process";
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    }));
}
