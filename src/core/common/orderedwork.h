#pragma once
// Jobs 0..n-1 run on a few worker threads and their results are taken in
// job order, so what the taker does with them never depends on which worker
// finished first. Workers keep at most `ahead` results waiting beyond the
// one last taken, which bounds the memory of work done in advance (an
// object's loaded documents).
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quorvik {

template <class T>
class OrderedWork {
 public:
  OrderedWork(std::size_t jobs, unsigned threads, std::size_t ahead, std::function<T(std::size_t)> run)
      : run_(std::move(run)), done_(jobs), failed_(jobs), ahead_(ahead < 1 ? 1 : ahead) {
    const unsigned n = threads < 1 ? 1u : threads;
    workers_.reserve(n);
    // A thread the system cannot start leaves fewer workers; with none, take() runs the job itself.
    try {
      for (unsigned t = 0; t < n && t < jobs; ++t) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
  }

  // Jobs not started yet are dropped; jobs running are waited for.
  ~OrderedWork() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (auto& w : workers_) w.join();
  }

  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Waits for job i and hands its result over; jobs are taken in increasing
  // order, each once. An exception of the job is thrown here.
  T take(std::size_t i) {
    if (workers_.empty()) return run_(i);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_[i].has_value() || failed_[i]; });
    taken_ = i + 1;
    changed_.notify_all();
    if (failed_[i]) std::rethrow_exception(failed_[i]);
    T result = std::move(*done_[i]);
    done_[i].reset();
    return result;
  }

 private:
  void work() {
    for (;;) {
      std::size_t job = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || next_ >= done_.size() || next_ < taken_ + ahead_; });
        if (stop_ || next_ >= done_.size()) return;
        job = next_++;
      }
      std::optional<T> result;
      std::exception_ptr failure;
      try {
        result.emplace(run_(job));
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        if (failure) failed_[job] = failure;
        else done_[job] = std::move(result);
      }
      changed_.notify_all();
    }
  }

  std::function<T(std::size_t)> run_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<T>> done_;
  std::vector<std::exception_ptr> failed_;
  std::size_t ahead_;
  std::size_t next_ = 0;   // the next job a worker starts
  std::size_t taken_ = 0;  // jobs below this were handed over
  bool stop_ = false;
  std::vector<std::thread> workers_;  // last: started when everything above is ready
};

}  // namespace quorvik
