// The paged id table of loaded objects (see HObjectCache.h).
#include "objects/model/HObjectCache.h"

void HObjectCache::Set(uint32_t id, HPersist* object)
{
    Page* page = PageOf(id);
    if (!page) {
        const uint32_t number = id / kPageSize;
        page = m_pages.emplace(number, std::make_unique<Page>()).first->second.get();
        SlotOf(number) = page;
        m_lastNumber = number;
        m_lastPage = page;
    }
    const uint32_t slot = id % kPageSize;
    page->used |= uint64_t{1} << slot;
    page->objects[slot] = object;
}

void HObjectCache::Erase(uint32_t id)
{
    Page* page = PageOf(id);
    const uint32_t slot = id % kPageSize;
    if (!page || !page->IsUsed(slot))
        return;
    page->used &= ~(uint64_t{1} << slot);
    page->objects[slot] = nullptr;
    // Pages that empty go, so a long run of loads and unloads stays small.
    if (page->used == 0) {
        SlotOf(id / kPageSize) = nullptr;
        m_pages.erase(id / kPageSize);
        m_lastPage = nullptr;
    }
}

HObjectCache::Page*& HObjectCache::SlotOf(uint32_t number)
{
    const uint32_t block = number >> kBlockBits;
    if (block >= m_directory.size())
        m_directory.resize(block + 1);
    if (!m_directory[block])
        m_directory[block] = std::make_unique<Block>();
    return (*m_directory[block])[number & (kBlockPages - 1)];
}
