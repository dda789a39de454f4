// The walk over the fields a page shows: every field or a form view's items
// (fields and dividers), readable ones only unless all, the end of the walk,
// and the process-wide list of walks.
#include <gtest/gtest.h>

#include <vector>

#include "../DesignRightTestSupport.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/views/HDBViewFieldIterator.h"

namespace {

// Drains the iterator through its HCollection interface and returns the ids in walk order. The
// iterator is used up afterwards, which the Fields test relies on.
std::vector<uint32_t> Walk(HDBViewFieldIterator* iterator)
{
    std::vector<uint32_t> ids;
    HIterator* walk = InterfaceOf<HCollection>(iterator)->GetIterator();
    while (walk->HasNext()) {
        HObject* item = walk->GetNext();
        // A null item is recorded as id 0, so it shows up as a mismatch in the compared list
        // instead of crashing the walk.
        ids.push_back(item ? item->GetID() : 0);
    }
    return ids;
}

class HDBViewFieldIteratorTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        a = NewField("String")->GetID();
        hidden = NewField("Number");
        // Nobody but the database's designers may read this field.
        Grant(hidden, 0);
        b = NewField("Date")->GetID();
    }
    uint32_t a = 0, b = 0;
    HDBField* hidden = nullptr;
};

TEST_F(HDBViewFieldIteratorTest, Fields)
{
    // The second user has no right on the hidden field, so readable and full walks differ by
    // exactly that one id.
    As(second);
    ASSERT_EQ(hidden->IsReadable(), 0);
    HDBViewFieldIterator* readable = MakeViewFieldIterator(inner, false);
    EXPECT_EQ(Walk(readable), (std::vector<uint32_t>{a, b}));
    // Walk has already reached the end of this iterator, and asking for one more item throws 501
    // instead of returning null.
    EXPECT_EQ(ThrownCode([&] { readable->GetNext(); }), 501);
    HDBViewFieldIterator* every = MakeViewFieldIterator(inner, true);
    EXPECT_EQ(Walk(every), (std::vector<uint32_t>{a, hidden->GetID(), b}));
    EXPECT_EQ(readable->GetInterface(IFACE_TARGET), nullptr);
    ReleaseViewFieldIterator(readable);
    ReleaseViewFieldIterator(every);
    // This pointer was released on the line before. A repeated release has to return without
    // throwing.
    ReleaseViewFieldIterator(every);
}

TEST_F(HDBViewFieldIteratorTest, FormViewItems)
{
    const uint32_t id = CreateFormView(did, "Input");
    // The stored items are a field, a divider given as the text "d", the unreadable field, an id
    // that matches no field, and another field. Id 4242 is missing from both expected lists, so
    // even a walk over all items drops it.
    SetFormViewFields(did, id, {HValue().SetInt(static_cast<int32_t>(b)), HValue().SetString("d"),
                                HValue().SetInt(static_cast<int32_t>(hidden->GetID())), HValue().SetInt(4242),
                                HValue().SetInt(static_cast<int32_t>(a))});
    // The divider was written as "d" but reads back from the list as a number, and the walk
    // reports that number as its id.
    const uint32_t divider = GetFIDList(FindFormViews(inner)->GetFormView(id))->GetAt(1)->GetDWord();
    As(second);
    const struct {
        uint32_t formViewID;
        bool all;
        std::vector<uint32_t> expected;
    } cases[] = {
        {id, false, {b, divider, a}},
        {id, true, {b, divider, hidden->GetID(), a}},
        // Without a default form view, id 0 lists the fields.
        {0, false, {a, b}},
    };
    for (const auto& c : cases) {
        HDBViewFieldIterator* iterator = MakeFormViewFieldIterator(inner, c.formViewID, c.all);
        EXPECT_EQ(Walk(iterator), c.expected) << c.formViewID << c.all;
        ReleaseViewFieldIterator(iterator);
    }
    // FVID on the database's inner object names the default form view. Id 0, which listed the
    // plain fields above, now follows the form view's order.
    inner->SetProperty("FVID", static_cast<int32_t>(id));
    HDBViewFieldIterator* byDefault = MakeFormViewFieldIterator(inner, 0, false);
    EXPECT_EQ(Walk(byDefault), (std::vector<uint32_t>{b, divider, a}));
    ReleaseViewFieldIterator(byDefault);
    // Only id 0 falls back to the default. An unknown id other than 0 throws 501.
    EXPECT_EQ(ThrownCode([&] { MakeFormViewFieldIterator(inner, 9999, false); }), 501);
}

} // namespace
