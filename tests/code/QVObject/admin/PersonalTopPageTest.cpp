// The signed-in user's top-page layout on a real store: which layout is in
// use, the copy from the system's, and the moves of portlets compared with
// a plain model of the sections after every step.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <map>
#include <random>

#include "PersonalFixture.h"

namespace {

using Sections = std::map<std::string, std::vector<uint32_t>>;

class PersonalTopPageTest : public PersonalFixture {
protected:
    Sections Layout(HObject* layout)
    {
        Sections sections;
        for (const char* name : {"Top", "Left", "Middle", "Right"})
            sections[name] = Ids(layout->GetObject(name));
        return sections;
    }
    std::vector<std::string> Kinds(HObject* layout, const char* section)
    {
        std::vector<std::string> kinds;
        auto* list = InterfaceOf<HCollection>(layout->GetObject(section));
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            kinds.push_back(Text(it->GetNext(), "Type"));
        return kinds;
    }
};

TEST_F(PersonalTopPageTest, WithoutLayoutsTheBuiltInOneIsUsedAndRebuiltWhenOld)
{
    HObject* layout = HPersonalLogic::GetTopPageLayoutInUse();
    EXPECT_EQ(Kinds(layout, "Top"), std::vector<std::string>{"Schedule"});
    EXPECT_EQ(Kinds(layout, "Left"), (std::vector<std::string>{"Calendar", "ToDo", "TimeCard", "Link"}));
    EXPECT_EQ(Kinds(layout, "Middle"), (std::vector<std::string>{"WhatsNew", "Biz"}));
    EXPECT_TRUE(Kinds(layout, "Right").empty());
    EXPECT_FALSE(HPersonalLogic::IsLayoutCustomized());
    EXPECT_EQ(Code([] { HPersonalLogic::AddPortlet("Left", "ToDo", false); }), 14208);

    layout->SetProperty("Version", HValue().SetInt(0));
    InterfaceOf<HCollection>(layout->GetObject("Top"))->RemoveAll();
    Commit();
    layout = HPersonalLogic::GetTopPageLayoutInUse();
    EXPECT_EQ(layout->GetProperty("Version")->GetInt(), 1);
    EXPECT_EQ(Kinds(layout, "Top"), std::vector<std::string>{"Schedule"});
}

TEST_F(PersonalTopPageTest, TheSystemLayoutIsFollowedAndCopiedButNeverChanged)
{
    // Every commit reloads the store: the layout is looked up again after one.
    auto systemLayout = [&] {
        HObject* topPage = GetChildObject(store.GetObject("Quaden"), "TopPage", IFACE_TARGET, "Object");
        return GetChildObject(topPage, "Layout", IFACE_TARGET, "Object");
    };
    AddRootChild(store, "Quaden");
    HObject* system = systemLayout();
    const uint32_t portlet = HPersonalLogic::AddPortletTo("Right", "Mail", false, system);
    InterfaceOf<HCollection>(system->GetObject("Right"))->GetByID(portlet)->SetProperty("Rows", HValue().SetInt(8));
    HPersonalLogic::GetTopPage();
    Commit();
    StoreSnapshot untouched(store);
    EXPECT_EQ(HPersonalLogic::GetPortletPart(portlet), std::string("Right"));
    EXPECT_EQ(HPersonalLogic::GetPortletOrder(portlet), 1);
    EXPECT_TRUE(HPersonalLogic::IsRequiredPortletLibrary("mail"));
    EXPECT_FALSE(HPersonalLogic::IsRequiredPortletLibrary("ToDo"));
    EXPECT_TRUE(untouched.Unchanged());

    HPersonalLogic::CopyTopPageLayoutFromDefault();
    Commit();
    HObject* own = HPersonalLogic::GetTopPageLayoutInUse();
    ASSERT_EQ(Ids(own->GetObject("Right")).size(), 1u);
    HObject* copy = InterfaceOf<HCollection>(own->GetObject("Right"))->GetHead();
    EXPECT_NE(copy->GetID(), portlet);
    EXPECT_EQ(Text(copy, "Type"), "Mail");
    EXPECT_EQ(copy->GetProperty("Rows")->GetInt(), 8);
    EXPECT_EQ(systemLayout()->GetObject("Top"), nullptr);

    HPersonalLogic::ClearTopPageLayout();
    EXPECT_FALSE(HPersonalLogic::IsLayoutCustomized());
    EXPECT_EQ(HPersonalLogic::GetPortletOrder(portlet), 1);
}

TEST_F(PersonalTopPageTest, PortletsAreAddedOnlyToKnownSectionsAndKinds)
{
    HPersonalLogic::CopyTopPageLayoutFromDefault();
    const struct {
        const char* section;
        const char* kind;
        bool hidden;
        bool added;
        bool isHidden;
    } cases[] = {
        {"left", "todo", false, true, false}, {"Top", "Schedule", true, true, true},
        {"Top", "ToDo", true, true, false},   {"Bottom", "ToDo", false, false, false},
        {"Left", "Weather", false, false, false}, {nullptr, "ToDo", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "/" + c.kind);
        const uint32_t id = HPersonalLogic::AddPortlet(c.section, c.kind, c.hidden);
        EXPECT_EQ(id != 0, c.added);
        if (!id)
            continue;
        HObject* portlet = HPersonalLogic::GetPortlet(id);
        EXPECT_EQ(Text(portlet, "Type"), c.kind);
        EXPECT_EQ(portlet->GetProperty("IsHidden")->GetInt() == 1, c.isHidden);
    }
}

// Every move changes the layout exactly as the plain model of the sections.
TEST_F(PersonalTopPageTest, MovesFollowTheModel)
{
    HPersonalLogic::CopyTopPageLayoutFromDefault();
    HPersonalLogic::AddPortlet("Right", "Mail", false);
    HPersonalLogic::AddPortlet("Right", "File", false);
    Commit();
    HObject* layout = HPersonalLogic::GetTopPageLayout();
    Sections model = Layout(layout);
    std::vector<uint32_t> all;
    for (const auto& [name, ids] : model)
        all.insert(all.end(), ids.begin(), ids.end());
    const char* names[] = {"Top", "Left", "Middle", "Right", "left", "Bottom"};
    auto sectionOf = [&model](uint32_t id) -> std::string {
        for (const auto& [name, ids] : model) {
            if (std::find(ids.begin(), ids.end(), id) != ids.end())
                return name;
        }
        return "";
    };
    auto canonical = [](std::string name) -> std::string {
        for (const char* each : {"Top", "Left", "Middle", "Right"}) {
            if (strcasecmp(each, name.c_str()) == 0)
                return each;
        }
        return "";
    };
    auto take = [&model](const std::string& section, uint32_t id) {
        auto& ids = model[section];
        ids.erase(std::find(ids.begin(), ids.end(), id));
    };
    std::mt19937 random(5);
    for (int step = 0; step < 300; ++step) {
        const uint32_t id = all[random() % all.size()];
        const std::string to = names[random() % 6];
        const std::string target = canonical(to);
        const std::string from = sectionOf(id);
        switch (random() % 3) {
        case 0: {
            const std::string given = names[random() % 6];
            const int result = HPersonalLogic::MovePortlet(given.c_str(), id, to.c_str());
            int expected = 0;
            if (!canonical(given).empty() && !target.empty()) {
                if (canonical(given) == target) {
                    expected = 1;
                } else if (canonical(given) == from) {
                    take(from, id);
                    model[target].push_back(id);
                    expected = 1;
                }
            }
            ASSERT_EQ(result, expected) << step;
            break;
        }
        case 1: {
            const int32_t position = static_cast<int32_t>(random() % 6);
            const int result = HPersonalLogic::SetPortletLayout(id, to.c_str(), position);
            const bool done = position >= 1 && !target.empty();
            if (done) {
                take(from, id);
                auto& ids = model[target];
                ids.insert(ids.begin() + std::min<size_t>(position - 1, ids.size()), id);
            }
            ASSERT_EQ(result, done ? 1 : 0) << step;
            break;
        }
        default: {
            std::vector<uint32_t> lists[3];
            for (auto& list : lists) {
                for (int n = random() % 3; n > 0; --n)
                    list.push_back(all[random() % all.size()]);
            }
            HPersonalLogic::ResetPortletLayout(lists[0], lists[1], lists[2]);
            const char* lower[] = {"Left", "Middle", "Right"};
            for (int at = 0; at < 3; ++at) {
                for (uint32_t listed : lists[at]) {
                    const std::string holder = sectionOf(listed);
                    if (holder == "Top")
                        continue;
                    take(holder, listed);
                    model[lower[at]].push_back(listed);
                }
            }
        }
        }
        if (step % 50 == 0)
            Commit();
        ASSERT_EQ(Layout(HPersonalLogic::GetTopPageLayout()), model) << step;
    }
}

TEST_F(PersonalTopPageTest, RemovingNeedsTheRightSection)
{
    HPersonalLogic::CopyTopPageLayoutFromDefault();
    const uint32_t id = HPersonalLogic::AddPortlet("Middle", "Notify", false);
    EXPECT_EQ(HPersonalLogic::RemovePortlet("Left", id), 0);
    EXPECT_EQ(HPersonalLogic::RemovePortlet(nullptr, id), 0);
    EXPECT_EQ(HPersonalLogic::RemovePortlet("middle", id), 1);
    EXPECT_EQ(HPersonalLogic::GetPortlet(id), nullptr);
    EXPECT_EQ(HPersonalLogic::GetPortletPart(id), nullptr);
}

} // namespace
