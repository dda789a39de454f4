// Listing one page of 100 elements of a personal folder holding 100,000, as a
// request does: open the store, find the folder, position its element view at
// the page's first entry (the key and id the previous page's "Next" link
// names), read each element's subject, close. Pages 1, 10, 100 and 1,000 (the
// last) should cost the same: the view seeks, it does not count its way there.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "NoFileActions.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr int kElements = 100000;
constexpr int kRows = 100;
constexpr int32_t kFirstStamp = 1600000000;

// File actions are never queued while listing.
// The folder's owner; the folder code only asks who is logged in.
class BenchUser : public HObject {
public:
    uint32_t GetID() const override { return 2; }
};

// A logged-in request whose "Personal" is the store's root child.
class BenchSystem : public HGeneralSystem {
public:
    explicit BenchSystem(HSQLiteDatabase& store) : m_store(store) { SetSystem(this); }
    ~BenchSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return &m_user; }
    int32_t GetRequestTime() override { return kFirstStamp + kElements; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_actions; }
    HObject* GetObject(const char* name) override
    {
        return std::strcmp(name, "Personal") == 0 ? m_store.GetObject("Personal") : nullptr;
    }

private:
    HSQLiteDatabase& m_store;
    NoFileActions m_actions;
    BenchUser m_user;
};

struct BuiltFolder {
    std::string path;
    uint32_t folder = 0;
    std::vector<uint32_t> ids;  // by creation order
};

const BuiltFolder& Build()
{
    static const BuiltFolder built = [] {
        RegisterMyFolderClasses();
        BuiltFolder result;
        result.path = Folder().File("myfolder.odbx");
        HSQLiteDatabase::RemoveStoreFiles(result.path.c_str());
        HSQLiteDatabase store;
        store.Create(result.path.c_str(), 3, nullptr);
        BenchSystem system(store);
        store.GetRoot()->SetObject("Personal", store.CreateObject("Object"));
        result.folder = AddMyFolder("Big", "", 0);
        for (int i = 0; i < kElements; ++i) {
            HTarget* element =
                CreateMyFolderElement(GetMyFolderElementMap(), "Memo", kFirstStamp + i, kFirstStamp + i);
            element->SetProperty("Subject", ("memo " + std::to_string(i)).c_str());
            PutElementIntoFolder(element, GetMyFolder(result.folder), false);
            result.ids.push_back(element->GetID());
            if (i % 5000 == 4999)
                store.CommitAndReload(0);
        }
        store.Close(nullptr);
        return result;
    }();
    return built;
}

void ListPage(benchmark::State& state)
{
    const BuiltFolder& built = Build();
    const int page = static_cast<int>(state.range(0));
    // The walk runs from the newest entry down.
    const int first = kElements - 1 - (page - 1) * kRows;
    HValue head;
    head.SetTimeStamp(kFirstStamp + first);
    HValue headID;
    headID.SetInt(static_cast<int32_t>(built.ids[static_cast<size_t>(first)]));
    HValue rows;
    rows.SetInt(kRows);
    size_t bytes = 0;
    for (auto _ : state) {
        HSQLiteDatabase store;
        store.Open(built.path.c_str(), 1, nullptr, 0, nullptr);
        BenchSystem system(store);
        HObject* view = GetMyFolder(built.folder)->GetObject("RowSet");
        view->SetProperty("Rows", rows);
        view->SetProperty("Head", head);
        view->SetProperty("HID", headID);
        int listed = 0;
        for (HIterator* it = InterfaceOf<HCollection>(view)->GetIterator(); it->HasNext(); ++listed)
            bytes += std::strlen(it->GetNext()->GetProperty("Subject")->GetString());
        if (listed != kRows)
            state.SkipWithError("the page does not hold 100 elements");
        store.Close(nullptr);
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(ListPage)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
