// Test fixture: a block-format store file in a scratch folder, with helpers
// to fill it with named children of the root and to read them back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ScratchDirectory.h"
#include "BlockLayout.h"
#include "BlockTestBlob.h"
#include "objects/store/HOdbDatabase.h"

class OdbStoreTest : public ::testing::Test {
protected:
    std::string Path() const { return dir / "store.odb"; }
    std::string MirrorPath() const { return Path() + ".mrr"; }
    std::string Bytes() const { return ScratchDirectory::Read(Path()); }
    BlockLayout Layout() const { return ReadBlockLayout(Bytes()); }

    // A new store file holding the root only, opened in store.
    void CreateStore()
    {
        HDatabaseException error(0);
        ASSERT_TRUE(store.Create(Path().c_str(), 3, &error)) << error.GetCause();
    }
    // A new child of the root named name, holding data (attached, unwritten).
    static BlockTestBlob* AddBlob(HDatabase& db, const std::string& name, const std::string& data)
    {
        auto* blob = static_cast<BlockTestBlob*>(db.CreateObject(BlockTestBlob::kClassName));
        blob->Set(data);
        EXPECT_EQ(db.SetObject(name.c_str(), blob), 1);
        return blob;
    }
    static BlockTestBlob* Blob(HDatabase& db, const std::string& name)
    {
        return dynamic_cast<BlockTestBlob*>(db.GetObject(name.c_str()));
    }
    // The data of the named child as a fresh store reads it from path; a
    // text starting with "!" when the store does not open or has no child.
    static std::string ReadBlob(const std::string& path, const std::string& name)
    {
        HOdbDatabase reader(HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize);
        HDatabaseException error(0);
        if (!reader.Open(path.c_str(), 1, &error))
            return "!open " + std::to_string(error.GetCause());
        BlockTestBlob* blob = Blob(reader, name);
        return blob ? blob->Data() : "!missing";
    }

    ScratchDirectory dir;
    HOdbDatabase store{HOdbDatabase::kSessionGrowth, HOdbDatabase::kNodeSize};
};
