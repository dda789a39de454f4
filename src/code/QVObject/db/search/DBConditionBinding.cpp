/*
 * Supplies the search library's conditions to code that knows only the HDBConditionFactory
 * interface. Each call builds a condition tree inside its own HDBSearchConditionFactory and
 * returns both as one object, so the tree lives exactly as long as the set the caller holds.
 * BindConditionFactory has to run before conditions are requested through that interface.
 */
#include "QVObject/db/search/DBConditionBinding.h"

#include <memory>

#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/HDBRowSetConditions.h"

namespace {

// One tree of conditions with the factory that owns it.
class SearchConditions : public HDBConditionSet {
public:
    // The tree is built from m_factory, so m_factory must stay declared before m_tree: members are
    // initialised in the order of declaration.
    template <class Make>
    explicit SearchConditions(Make make) : m_tree(make(m_factory))
    {
    }
    // When the factory made no tree, for example from an empty list of texts, no record matches.
    bool Matches(HObject* record) override { return m_tree && m_tree->Match(record); }

private:
    HDBSearchConditionFactory m_factory;
    HDBSearchCondition* m_tree;
};

// Any access kind but 0 searches only what the logged-in user may read.
class SearchConditionFactory : public HDBConditionFactory {
public:
    std::unique_ptr<HDBConditionSet> CreateFromTexts(const HStringList& texts, uint32_t did, int access) override
    {
        return std::make_unique<SearchConditions>(
            [&](HDBSearchConditionFactory& factory) { return factory.CreateFromTexts(did, texts, access != 0); });
    }
    std::unique_ptr<HDBConditionSet> CreateFromSearchDraft(HObject* draft, uint32_t did, int access) override
    {
        return std::make_unique<SearchConditions>([&](HDBSearchConditionFactory& factory) {
            return factory.CreateFromSearchDraft(did, draft, access != 0, 0);
        });
    }
    std::unique_ptr<HDBConditionSet> CreateFromText(const char* text, uint32_t did, int access) override
    {
        return std::make_unique<SearchConditions>(
            [&](HDBSearchConditionFactory& factory) { return factory.CreateFromText(did, text, access != 0); });
    }
    // An object that is no saved query counts as denied.
    bool IsQueryDenied(HObject* query) override
    {
        auto* saved = dynamic_cast<HDBQuery*>(query);
        return !saved || saved->IsDenied(nullptr) != 0;
    }
};

} // namespace

void BindConditionFactory()
{
    // The static object lives until the program ends, so the registered pointer stays valid after
    // this function returns.
    static SearchConditionFactory factory;
    SetDBConditionFactory(&factory);
}
