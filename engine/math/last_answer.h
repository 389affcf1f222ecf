#pragma once
// The last answer of a function of values, kept with its question: asked the same
// again, bit for bit, it gives the kept answer instead of working it out. For a
// caller that asks the same frame after frame, as a car driving straight at its
// waypoint does of its heading, its turn and its rays' directions. Bit for bit is
// exact for any function of the values alone (a zero of the other sign, or another
// NaN, is only asked anew).
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace av {

template <class Answer, class... Values> class LastAnswer {
    static_assert((std::is_trivially_copyable_v<Values> && ...), "compared by their bytes");

public:
    template <class Work> const Answer& operator()(Work&& work, const Values&... values)
    {
        if (!m_valid || !asked(values...)) {
            m_question = {values...};
            m_answer = work(values...);
            m_valid = true;
        }
        return m_answer;
    }

private:
    bool asked(const Values&... values) const
    {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return ((std::memcmp(&values, &std::get<I>(m_question), sizeof(Values)) == 0) && ...);
        }(std::index_sequence_for<Values...>{});
    }

    std::tuple<Values...> m_question{};
    Answer m_answer{};
    bool m_valid = false;
};

}
