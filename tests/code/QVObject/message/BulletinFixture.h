// Test fixture for the bulletin board: the message fixture's stores plus
// categories offered the way category creation offers them (an entry of the
// Forum root's "Categories" map listed in its "CategoryList"), a thread
// filed in a box, the box file folders the cabinet would answer, and the
// readers of id lists and access levels the checks compare.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MessageStoreFixture.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HProperties.h"

class HObject;

HValue IntValue(int32_t number);
HValue TextValue(const char* text);

// Request arguments in the order given (a name may repeat).
class TestArgs : public HProperties {
public:
    TestArgs(std::initializer_list<std::pair<const char*, HValue>> values = {});
};

class BulletinTest : public MessageStoreTest {
protected:
    BulletinTest();
    ~BulletinTest() override;

    void AsAdministrator();
    // A new category box in "Categories" with its "CID"; listed in
    // "CategoryList" when asked.
    uint32_t AddCategory(bool listed = true);
    void UnlistCategory(uint32_t categoryID);
    uint32_t GroupID();
    // A bare thread of "PublicMessages" entered in the box's "Messages" under
    // the time (the box link "BoxMessages" comes with it).
    HObject* FileBareThread(HObject* box, int32_t time);
    // Gives the box a file folder (an object of the Forum store) that the
    // cabinet hook answers from now on.
    HObject* MakeFileFolder(HObject* box);

    static std::vector<uint32_t> Ids(HObject* list);
    // The access child's entries: "All" and each id in decimal.
    static std::map<std::string, int32_t> Levels(HObject* object);

public:
    // The folders the cabinet hook answers, by box id.
    static std::map<uint32_t, HObject*>& FileFolders();
};
