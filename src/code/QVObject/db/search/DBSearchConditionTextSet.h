// HDBStringBinarySearchTree: a sorted list of texts (ascending by unsigned
// bytes), optionally of unique texts, with which the notification mails
// collect their recipients without duplicates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HDBStringBinarySearchTree {
public:
    // Non-zero mode: a text already held is not inserted again.
    explicit HDBStringBinarySearchTree(int mode) : m_unique(mode != 0) {}
    virtual ~HDBStringBinarySearchTree() = default;

    // After every text that is not greater; 0 when unique mode refused it.
    int Insert(const char* text);
    int Contains(const char* text) const;
    // Null past the end.
    const char* GetAt(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_texts.size()); }

private:
    std::vector<std::string> m_texts;
    bool m_unique;
};
