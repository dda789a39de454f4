// HObjectCache: the loaded objects of a store by id, in ascending id order.
// Ids are given out one after another and mostly met in ascending order, so
// the entries live in pages of 64 consecutive ids (small, so that scattered
// ids cost little memory) and the page last used is kept at hand: a lookup
// is then mostly an array access instead of a tree search, and every item
// that checks its cached pointer with the store pays little. Pages are found
// through a two-level table by page number (blocks of 1024 pages made as
// ids reach them), since day listings meet ids in no order at all; the
// ordered map only owns them and serves the ordered walks.
// An entry may hold null: an object deleted in the current transaction.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class HPersist;

class HObjectCache {
public:
    // The entry of the id, or null when the id has none.
    HPersist** Find(uint32_t id)
    {
        Page* page = PageOf(id);
        const uint32_t slot = id % kPageSize;
        return page && page->IsUsed(slot) ? &page->objects[slot] : nullptr;
    }
    // Makes or overwrites the entry; null marks a deleted object.
    void Set(uint32_t id, HPersist* object);
    // Drops the entry; the object is left alone.
    void Erase(uint32_t id);
    // visit(id, object) for every entry above the id, ascending, while it answers true.
    template <class Visit>
    void VisitAbove(uint32_t id, Visit visit) const
    {
        VisitFrom(uint64_t{id} + 1, visit);
    }
    // Empties the cache; every entry first goes to visit(id, object).
    template <class Visit>
    void Clear(Visit visit)
    {
        VisitFrom(0, [&](uint32_t id, HPersist* object) {
            visit(id, object);
            return true;
        });
        m_pages.clear();
        m_directory.clear();
        m_lastPage = nullptr;
    }

private:
    static constexpr uint32_t kPageSize = 64;
    static constexpr uint32_t kBlockBits = 10;
    static constexpr uint32_t kBlockPages = uint32_t{1} << kBlockBits;

    struct Page {
        HPersist* objects[kPageSize] = {};
        // Bit n: slot n holds an entry.
        uint64_t used = 0;

        bool IsUsed(uint32_t slot) const { return (used >> slot) & 1; }
    };

    template <class Visit>
    void VisitFrom(uint64_t first, Visit visit) const
    {
        for (auto page = m_pages.lower_bound(static_cast<uint32_t>(first / kPageSize)); page != m_pages.end(); ++page) {
            const uint64_t base = uint64_t{page->first} * kPageSize;
            for (uint32_t slot = first > base ? static_cast<uint32_t>(first - base) : 0; slot < kPageSize; ++slot) {
                if (!page->second->IsUsed(slot))
                    continue;
                // Unloading visits every object of a large cache, each long
                // out of the processor's cache: fetch the next one meanwhile.
                if (slot + 1 < kPageSize)
                    PrefetchObject(page->second->objects[slot + 1]);
                if (!visit(static_cast<uint32_t>(base + slot), page->second->objects[slot]))
                    return;
            }
        }
    }

    // The first cache lines of an object, where its class and members lie.
    static void PrefetchObject(const HPersist* object)
    {
        constexpr int kLines = 4;
        const char* start = reinterpret_cast<const char*>(object);
        if (object)
            for (int line = 0; line < kLines; ++line)
                __builtin_prefetch(start + 64 * line);
    }

    using Block = std::array<Page*, kBlockPages>;

    Page* PageOf(uint32_t id)
    {
        const uint32_t number = id / kPageSize;
        if (m_lastPage && m_lastNumber == number)
            return m_lastPage;
        const uint32_t block = number >> kBlockBits;
        Page* page = block < m_directory.size() && m_directory[block]
                         ? (*m_directory[block])[number & (kBlockPages - 1)]
                         : nullptr;
        if (!page)
            return nullptr;
        m_lastNumber = number;
        m_lastPage = page;
        return page;
    }
    // The directory slot of the page number, made when missing.
    Page*& SlotOf(uint32_t number);

    std::map<uint32_t, std::unique_ptr<Page>> m_pages;
    std::vector<std::unique_ptr<Block>> m_directory;
    Page* m_lastPage = nullptr;
    uint32_t m_lastNumber = 0;
};
