#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

// A bounded queue of batches between one reading thread and one writing thread. The reader waits
// while it is full; the writer waits (a while at most) while it is empty. Either side can end it:
// the reader when the sheet is read or has failed, the writer when it needs no more rows (a
// cancellation, or leaving by an exception).
template <typename T> class ImportBatchQueue
{
public:
    explicit ImportBatchQueue(size_t capacity) : m_capacity(capacity) {}

    // Reader: false when the writer wants no more batches.
    bool push(T &&batch)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_space.wait(lock, [this] { return m_stopped || m_batches.size() < m_capacity; });
        if (m_stopped)
            return false;
        m_batches.push_back(std::move(batch));
        m_ready.notify_one();
        return true;
    }
    // Reader: no more batches; `failure` is what stopped the reading, if anything did.
    void finish(std::exception_ptr failure) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = std::move(failure);
        m_finished = true;
        m_ready.notify_one();
    }
    bool stopped() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopped;
    }

    enum class Pop
    {
        Batch,
        Waited, // nothing arrived within the time given
        End     // read to the end and every batch taken, or the reading failed
    };
    // Writer.
    Pop pop(T &batch, std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ready.wait_for(lock, wait, [this] { return m_finished || !m_batches.empty(); }))
            return Pop::Waited;
        // A failed reading ends the batches at once: those before it are never stored.
        if (m_batches.empty() || m_failure)
            return Pop::End;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_space.notify_one();
        return Pop::Batch;
    }
    // Writer: the reader stops at its next push and the batches still queued are dropped.
    void stop() noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_batches.clear();
        m_space.notify_one();
    }
    // Writer, after End: what stopped the reading thread, if anything did.
    std::exception_ptr failure() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failure;
    }

private:
    const size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<T> m_batches;
    std::exception_ptr m_failure;
    bool m_finished = false;
    bool m_stopped = false;
};
