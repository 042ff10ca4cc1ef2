#include "SpareBuffers.h"

#include <algorithm>

namespace orvela::server {

namespace {

constexpr qsizetype kSmallest = 64 * 1024; // smaller bodies are not worth keeping a buffer for
constexpr qsizetype kLargest = 4 << 20;    // a larger one is given back at once
constexpr size_t kKept = 8;

} // namespace

QByteArray SpareBuffers::roomFor(qsizetype total, QByteArray begun)
{
    auto best = m_spare.end();
    if (total >= kSmallest) {
        for (auto it = m_spare.begin(); it != m_spare.end(); ++it)
            if (it->capacity() >= total && (best == m_spare.end() || it->capacity() < best->capacity()))
                best = it;
    }
    if (best == m_spare.end()) {
        begun.reserve(total);
        return begun;
    }
    QByteArray room = std::move(*best);
    m_spare.erase(best);
    room.resize(0); // the allocation stays
    room.append(begun);
    return room;
}

void SpareBuffers::keep(QByteArray spent)
{
    // Only a buffer nobody else refers to may be written into again without a copy.
    if (spent.capacity() < kSmallest || spent.capacity() > kLargest || !spent.isDetached()) return;
    if (m_spare.size() >= kKept) {
        // The smallest gives way.
        auto smallest =
            std::min_element(m_spare.begin(), m_spare.end(), [](const QByteArray &a, const QByteArray &b) {
                return a.capacity() < b.capacity();
            });
        if (smallest->capacity() >= spent.capacity()) return;
        *smallest = std::move(spent);
        return;
    }
    m_spare.push_back(std::move(spent));
}

} // namespace orvela::server
