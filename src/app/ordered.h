// Work on many items spread over threads, with the results taken in item order. Private to
// the app module: batch mode and the run over several inputs correct files this way.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace mendwise::driver {

/// Runs an item function over items 0 to n - 1 on `jobs` threads, at most `ahead` items beyond
/// those the caller has taken, so that memory stays bounded however many items there are.
/// Each thread makes its own item function with `make` (a pipeline is not shared between
/// threads). Destroying it stops the threads after the item each is on.
template <typename R>
class OrderedWork {
 public:
  using Make = std::function<std::function<R(std::size_t)>()>;

  OrderedWork(std::size_t n, unsigned jobs, std::size_t ahead, const Make& make)
      : results_(n), ahead_(ahead) {
    for (unsigned j = 0; j < jobs && j < n; ++j) {
      workers_.emplace_back([this, make] { work(make()); });
    }
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  ~OrderedWork() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    workers_.clear();
  }

  /// Waits for the result of item `i`, then takes it with the results of the items after it
  /// that are in too: at least one, in item order.
  std::vector<R> take_from(std::size_t i) {
    std::vector<R> ready;
    {
      std::unique_lock lock(mutex_);
      done_.wait(lock, [&] { return results_[i].has_value(); });
      for (std::size_t k = i; k < results_.size() && results_[k]; ++k) {
        ready.push_back(std::move(*results_[k]));
        results_[k].reset();
      }
      taken_ = i + ready.size();
    }
    room_.notify_all();
    return ready;
  }

 private:
  void work(const std::function<R(std::size_t)>& item) {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock,
                   [&] { return stop_ || next_ >= results_.size() || next_ < taken_ + ahead_; });
        if (stop_ || next_ >= results_.size()) return;
        i = next_++;
      }
      R result = item(i);
      {
        const std::lock_guard lock(mutex_);
        results_[i] = std::move(result);
      }
      done_.notify_one();
    }
  }

  std::vector<std::optional<R>> results_;
  std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable done_;  // a result is in
  std::condition_variable room_;  // results were taken, or the work stops
  std::size_t next_ = 0;          // the next item a thread takes
  std::size_t taken_ = 0;         // items taken by the caller so far
  bool stop_ = false;
  std::vector<std::jthread> workers_;  // last: joined before the state above goes
};

}  // namespace mendwise::driver
