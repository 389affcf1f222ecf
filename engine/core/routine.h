#pragma once
// Timed routines as C++20 coroutines:
//
//   Routine EsperarTempo(float tempo) { ...; co_await wait_seconds(tempo); ... }
//   start_routine("EsperarTempo", EsperarTempo(TempoDaImagem));
//
// A routine's first step runs inside start_routine. Each co_await waits for seconds
// of scaled time, for the next frame, or for an asynchronous operation. A routine
// ends when it returns, when a step fails (the engine logs it), or when its
// component's object is deactivated or destroyed.
#include <coroutine>
#include <exception>
#include <memory>

namespace av {

// Something a routine can wait for; the platform finishes it (a download, a scene load).
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool done() const = 0;
};

class Routine {
public:
    enum class Wait { None, Seconds, Frame, Operation };

    struct promise_type {
        Wait wait = Wait::None;
        double until = 0.0;            // Seconds: scaled time at which the wait ends
        unsigned long long frame = 0;  // the frame in which the routine suspended
        std::shared_ptr<const AsyncOperation> operation;
        std::exception_ptr error;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    Handle release()
    {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    Handle m_handle;
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitOperation {
    std::shared_ptr<const AsyncOperation> operation;
    bool await_ready() const noexcept { return !operation || operation->done(); }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Seconds of scaled game time; zero or less ends at the next frame.
inline WaitSeconds wait_seconds(float seconds) { return {seconds}; }
inline WaitFrame next_frame() { return {}; }
inline WaitOperation wait_for(std::shared_ptr<const AsyncOperation> op) { return {std::move(op)}; }

}
