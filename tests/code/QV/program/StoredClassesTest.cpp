// Every stored class of the source is in the program's class table: the
// classes are found by scanning src/ for their stored class names, not from
// a list kept beside the registrations, so a class added without being
// registered fails here. Each is made by name, stored, and loaded back from
// a reopened store, the way qv re-creates the objects of a stored record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "QV/program/ProgramEntry.h"
#include "QVObject/project/HProject.h"
#include "ScratchDirectory.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

struct DeclaredClass {
    std::string type;       // the C++ class
    std::string name;       // its stored class name
    std::string file;
    bool inRegistry = true; // false where the class says it is never made by name
};

// The classes of the source tree that declare a stored class name
// (kClassName), with the marker kInClassRegistry = false of those that no
// store makes by name.
std::vector<DeclaredClass> ScanStoredClasses(const std::filesystem::path& root)
{
    static const std::regex opening(R"(^\s*(?:class|struct)\s+(\w+)\b[^;]*$)");
    static const std::regex storedName(R"(\bkClassName\s*=\s*"([^"]+)\")");
    static const std::regex notRegistered(R"(\bkInClassRegistry\s*=\s*false\b)");
    std::vector<DeclaredClass> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::string current;
        DeclaredClass* last = nullptr;
        std::smatch match;
        for (std::string line; std::getline(in, line);) {
            // The expressions are slow: only lines that can match reach them.
            const bool declaration = line.find("class") != std::string::npos || line.find("struct") != std::string::npos;
            if (!declaration && line.find("kClassName") == std::string::npos &&
                line.find("kInClassRegistry") == std::string::npos)
                continue;
            if (declaration && std::regex_search(line, match, opening)) {
                current = match[1];
                last = nullptr;
            } else if (std::regex_search(line, match, storedName)) {
                found.push_back({current, match[1], entry.path().lexically_relative(root).string()});
                last = &found.back();
            } else if (last && std::regex_search(line, notRegistered)) {
                last->inRegistry = false;
            }
        }
    }
    return found;
}

// One line for each class that the program's class table fails: not made
// by its name, made under another name, not stored, or not loaded back as
// itself; and for a class that says it is not registered but is.
std::string CheckRoundTrips(const std::vector<DeclaredClass>& classes)
{
    RegisterStoredClasses();
    std::string failures;
    const auto fail = [&](const DeclaredClass& declared, const std::string& what) {
        failures += declared.type + " (\"" + declared.name + "\", " + declared.file + "): " + what + "\n";
    };
    ScratchDirectory scratch;
    const std::string path = scratch / "classes.odbx";
    std::vector<std::pair<const DeclaredClass*, uint32_t>> stored;
    {
        HSQLiteDatabase store;
        if (!store.Create(path.c_str(), 3, nullptr))
            return "the store could not be made\n";
        for (const DeclaredClass& declared : classes) {
            if (!declared.inRegistry) {
                if (HPersist* made = CreateRegisteredObject(declared.name.c_str(), &store)) {
                    delete made;
                    fail(declared, "registered, though it says no store makes it by name");
                }
                continue;
            }
            HPersist* object = store.CreateObject(declared.name.c_str());
            if (!object) {
                fail(declared, "not in the class table");
                continue;
            }
            if (declared.name != object->ClassName()) {
                fail(declared, std::string("made as \"") + object->ClassName() + "\"");
                continue;
            }
            object->Attach();
            if (object->GetID() == 0) {
                fail(declared, "not given an id");
                continue;
            }
            stored.emplace_back(&declared, object->GetID());
        }
        if (!store.Commit(1) || !store.Close(nullptr))
            return failures + "the store could not be written\n";
    }
    HSQLiteDatabase store;
    if (!store.Open(path.c_str(), 3, nullptr, 0, nullptr))
        return failures + "the store could not be opened again\n";
    for (const auto& [declared, id] : stored) {
        int loadedNow = 0;
        int found = 0;
        HPersist* loaded = store.LoadObject(id, &loadedNow, &found);
        if (!loaded)
            fail(*declared, found ? "its record is not loaded back" : "its record is missing");
        else if (declared->name != loaded->ClassName())
            fail(*declared, std::string("loaded back as \"") + loaded->ClassName() + "\"");
    }
    store.Close(nullptr);
    return failures;
}

} // namespace

TEST(StoredClasses, ScanFindsTheObjectModelAndTheApplications)
{
    const std::vector<DeclaredClass> classes = ScanStoredClasses(QV_SOURCE_ROOT "/src");
    const auto declares = [&](const char* name) {
        for (const DeclaredClass& declared : classes)
            if (declared.name == name)
                return true;
        return false;
    };
    EXPECT_TRUE(declares(HTarget::kClassName));
    EXPECT_TRUE(declares(HProject::kClassName));
}

// No fixture: the check runs in a fresh process whose class table holds only
// what the program registers, not what other tests of this binary added.
TEST(StoredClasses, EveryDeclaredClassIsMadeStoredAndLoadedByName)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failures = CheckRoundTrips(ScanStoredClasses(QV_SOURCE_ROOT "/src"));
            std::cerr << failures;
            std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
