// Test support for the SQLite store tests: a scratch data folder per test,
// stores filled with numbered objects, child processes for what needs a
// process of its own (the final commit phase, a lock held against another
// process, a writer killed mid-commit), and two readers we did not write:
// the sqlite3 command-line tool and Python's sqlite3 module.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "ScratchDirectory.h"
#include "objects/store/HSQLiteDatabase.h"

#include "objects/model/HTarget.h"

// The property every test object carries, and what the readers report of it.
inline constexpr const char* kValueProperty = "Value";

// A store file with its root and `count` more objects (ids 2..count+1) whose
// "Value" is their id; committed and closed.
void CreateFilledStore(const std::string& path, int count);
// Deletes the objects from the store file; committed and closed.
void DeleteObjects(const std::string& path, const std::vector<uint32_t>& ids);
// The object's "Value"; -1 when it has none.
int ValueOf(HTarget* object);
// Loads the object of that id from the store (null when there is none).
HTarget* LoadTarget(HDatabase& store, uint32_t id);
// Creates and attaches a new object with the given "Value" (not a child of
// anything); answers its id.
uint32_t AddObject(HDatabase& store, int value);
// Sets the "Value" of an existing object.
void SetValue(HDatabase& store, uint32_t id, int value);

// A stored object whose Write fails (HToolsException 5, as for a value too
// large to store) while its "Fail" property is 1.
class FailingObject : public HTarget {
public:
    static constexpr const char* kClassName = "TestFailingWrite";
    using HTarget::HTarget;
    const char* ClassName() const override { return kClassName; }
    void Write(HDatabaseBuffer& stream) override;
};

// What Python's sqlite3 module reads from a store file.
struct StoreReading {
    bool ok = false;                   // the reader accepted every row
    std::string integrity;             // first integrity_check row
    std::vector<std::string> columns;  // "name type pk" of tx_main
    int64_t sequence = -1;             // SQLITE_SEQUENCE of 'tx_main'
    std::vector<uint32_t> ids;         // rows, ascending
    std::vector<std::string> classes;
    std::vector<int> values;  // "Value" of each row, -1 when none
};
StoreReading ReadStoreInPython(const std::string& path);

// Standard output of a shell command; the exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// What the sqlite3 command-line tool prints for the statements (errors too).
std::string RunSqlite3(const std::string& path, const std::string& sql);

// Runs body in a child process (ChildProcesses.h) and waits for it; the
// child's exit code, 0 when body recorded no test failure. The parent must
// hold no SQLite connection: the child would inherit its lock bookkeeping.
int RunInChild(const std::function<void()>& body);
// Whether another process can open the store now (no waiting).
bool OpensInAnotherProcess(const std::string& path, int mode);

// A fresh scratch folder for each test and helpers around it.
class SQLiteStoreTest : public ::testing::Test {
protected:
    std::string StorePath(const std::string& name = "store") const { return scratch / (name + ".odbx"); }
    std::string TransactionFolder() const { return scratch / "transaction"; }

    ScratchDirectory scratch;
};
