// Copying a file description: name and size only when the source has them,
// type and subtype always (so that an empty one removes the target's).
#include "objects/shell/FileProperties.h"

#include <gtest/gtest.h>

#include "StoreFixture.h"

using FilePropertiesTest = StoreTest;

TEST_F(FilePropertiesTest, NameAndSizeWhenPresentTypeAndSubTypeAlways)
{
    HTarget* source = NewChild(Root(), "Source");
    HTarget* target = NewChild(Root(), "Target");
    for (const char* name : {"FileName", "Size", "Type", "SubType"})
        target->SetProperty(name, "old");
    source->SetProperty("FileName", "写真.jpg");
    source->SetProperty("Type", "image");
    CopyFileProperties(target, source);
    EXPECT_STREQ(target->GetProperty("FileName")->GetString(), "写真.jpg");
    EXPECT_STREQ(target->GetProperty("Size")->GetString(), "old");
    EXPECT_STREQ(target->GetProperty("Type")->GetString(), "image");
    EXPECT_EQ(target->GetProperty("SubType"), &HValue::GetNullValue());

    source->SetProperty("Size", 2048);
    source->SetProperty("FileName", "");
    CopyFileProperties(target, source);
    EXPECT_EQ(target->GetProperty("Size")->GetInt(), 2048);
    EXPECT_STREQ(target->GetProperty("FileName")->GetString(), "写真.jpg");
}
