#pragma once

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace interchange {

/// Batches handed from the thread that reads a file to the one that stores them, in the file's
/// order, each with how far into the file it was read. At most a few batches wait at a time, so
/// memory stays small whatever the file; the batches gone through go back to the reading thread
/// to be freed there (memory given back by the thread that took it costs the least).
template <class T>
class BatchQueue {
public:
    static constexpr size_t kWaiting = 4;

    /// Adds a batch, waiting while the queue is full; false once the user stopped.
    bool push(std::vector<T>&& batch, qint64 position) {
        std::deque<std::vector<T>> spent;
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [this] { return stop_ || ready_.size() < kWaiting; });
        spent.swap(spent_);
        if (stop_)
            return false;
        ready_.push_back({std::move(batch), position});
        lock.unlock();
        changed_.notify_all();
        return true;
    }  // the spent batches are freed here, after the lock

    /// The reading ended: with the reason when it ended early, else at the file's end.
    void close(const QString& failure) {
        {
            std::lock_guard<std::mutex> lock(m_);
            failure_ = failure;
            done_ = true;
        }
        changed_.notify_all();
    }

    /// The next batch (waits for it), and how far into the file it was read; false at the end
    /// and after a failure, which adds nothing: the batches still waiting are not wanted.
    bool next(std::vector<T>& batch, qint64* position = nullptr) {
        std::unique_lock<std::mutex> lock(m_);
        if (!batch.empty())
            spent_.push_back(std::move(batch));
        batch.clear();
        changed_.wait(lock, [this] { return !ready_.empty() || done_; });
        if (!failure_.isEmpty() || ready_.empty())
            return false;
        batch = std::move(ready_.front().batch);
        if (position)
            *position = ready_.front().position;
        ready_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    /// The user wants no more: a waiting push returns false.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        changed_.notify_all();
    }

    bool stopped() const {
        std::lock_guard<std::mutex> lock(m_);
        return stop_;
    }

    QString failure() const {
        std::lock_guard<std::mutex> lock(m_);
        return failure_;
    }

private:
    struct Ready {
        std::vector<T> batch;
        qint64 position;
    };
    mutable std::mutex m_;
    std::condition_variable changed_;
    std::deque<Ready> ready_;
    std::deque<std::vector<T>> spent_;
    bool done_ = false, stop_ = false;
    QString failure_;
};

}  // namespace interchange
