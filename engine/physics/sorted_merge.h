#pragma once
// Sorted lists made one sorted list over the world's threads. The keys are cut into
// spans, one a thread, at keys sampled from the lists; each thread merges its span's
// part of every list by twos, round after round between its stretch of the output
// and a buffer of the stretch's size, the last round into the output. Every item is
// then moved about as often as one thread merging the lists by twos would move it,
// and the whole takes one loop over the threads instead of a loop for each round of
// merging. Equal items come out in the lists' order, as merging by twos leaves them.
#include "engine/core/world.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace av::detail {

template <class T> class SortedMerge {
public:
    // The first `count` of `lists`, each sorted by <, into out.
    void merge(World& world, const std::vector<std::vector<T>>& lists, std::size_t count, std::vector<T>& out);

private:
    struct Segment {
        const T* begin;
        const T* end;
    };
    void merge_span(const std::vector<std::vector<T>>& lists, std::size_t count, std::size_t span, T* to);

    std::size_t m_spans = 0;
    std::vector<T> m_samples;
    std::vector<T> m_splitters;         // where each span after the first begins
    std::vector<std::size_t> m_cuts;    // of span s in list r at s * count + r; spans + 1 rows
    std::vector<std::size_t> m_starts;  // of each span in the output, and its end
    std::vector<std::vector<T>> m_buffers;        // one a span
    std::vector<std::vector<Segment>> m_segments; // two a span
};

template <class T>
void SortedMerge<T>::merge(World& world, const std::vector<std::vector<T>>& lists, std::size_t count, std::vector<T>& out)
{
    // Below this many items a thread merges them all: waking the others costs more.
    constexpr std::size_t least_a_span = 1024;
    std::size_t total = 0;
    for (std::size_t r = 0; r < count; ++r)
        total += lists[r].size();
    m_spans = std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(world.threads()), total / least_a_span));
    if (count <= 1)
        m_spans = 1;

    // Keys at even steps through each list; among them, the ones at even steps
    // through all cut the spans.
    m_samples.clear();
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t s = 1; s < m_spans; ++s)
            if (!lists[r].empty())
                m_samples.push_back(lists[r][lists[r].size() * s / m_spans]);
    std::sort(m_samples.begin(), m_samples.end());
    m_splitters.clear();
    for (std::size_t s = 1; s < m_spans; ++s)
        m_splitters.push_back(m_samples[m_samples.size() * s / m_spans]);

    m_cuts.assign((m_spans + 1) * count, 0);
    m_starts.assign(m_spans + 1, 0);
    for (std::size_t r = 0; r < count; ++r) {
        const std::vector<T>& list = lists[r];
        for (std::size_t s = 1; s < m_spans; ++s)
            m_cuts[s * count + r] = static_cast<std::size_t>(
                std::lower_bound(list.begin(), list.end(), m_splitters[s - 1]) - list.begin());
        m_cuts[m_spans * count + r] = list.size();
    }
    for (std::size_t s = 0; s < m_spans; ++s) {
        std::size_t size = 0;
        for (std::size_t r = 0; r < count; ++r)
            size += m_cuts[(s + 1) * count + r] - m_cuts[s * count + r];
        m_starts[s + 1] = m_starts[s] + size;
    }

    out.resize(total);
    if (m_buffers.size() < m_spans) {
        m_buffers.resize(m_spans);
        m_segments.resize(2 * m_spans);
    }
    world.share_out(m_spans, [&](std::size_t s) { merge_span(lists, count, s, out.data() + m_starts[s]); });
}

// The span's segments of the lists merged by twos, round after round; the rounds
// alternate between the buffer and the output so that the last lands in the output.
template <class T>
void SortedMerge<T>::merge_span(const std::vector<std::vector<T>>& lists, std::size_t count, std::size_t span, T* to)
{
    std::vector<Segment>* segments = &m_segments[2 * span];
    std::vector<Segment>* next = &m_segments[2 * span + 1];
    segments->clear();
    for (std::size_t r = 0; r < count; ++r) {
        const T* list = lists[r].data();
        const std::size_t begin = m_cuts[span * count + r], end = m_cuts[(span + 1) * count + r];
        if (begin != end)
            segments->push_back({list + begin, list + end});
    }
    int rounds = 0;
    for (std::size_t n = segments->size(); n > 1; n = (n + 1) / 2)
        ++rounds;
    if (rounds == 0) {
        if (!segments->empty())
            std::copy(segments->front().begin, segments->front().end, to);
        return;
    }
    std::vector<T>& buffer = m_buffers[span];
    buffer.resize(m_starts[span + 1] - m_starts[span]);
    for (int round = 0; round < rounds; ++round) {
        T* into = (rounds - round) % 2 == 1 ? to : buffer.data();
        next->clear();
        for (std::size_t i = 0; i < segments->size(); i += 2) {
            const Segment& a = (*segments)[i];
            T* end = i + 1 < segments->size()
                         ? std::merge(a.begin, a.end, (*segments)[i + 1].begin, (*segments)[i + 1].end, into)
                         : std::copy(a.begin, a.end, into);
            next->push_back({into, end});
            into = end;
        }
        std::swap(segments, next);
    }
}

}
