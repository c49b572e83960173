// Work done side by side and handed over in job order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "common/orderedwork.h"

namespace quorvik {
namespace {

// Early jobs take longest, so workers finish out of order; the taker still
// gets every result in job order, and no worker runs further ahead than allowed.
TEST(OrderedWork, ResultsComeInJobOrderWhateverFinishesFirst) {
  struct Case {
    unsigned threads;
    std::size_t ahead;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{8, 3}, Case{8, 100}}) {
    SCOPED_TRACE("threads " + std::to_string(c.threads) + ", ahead " + std::to_string(c.ahead));
    constexpr std::size_t kJobs = 24;
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> tooFarAhead{false};
    OrderedWork<std::size_t> work(kJobs, c.threads, c.ahead, [&](std::size_t j) {
      // A job starts only when fewer than `ahead` results beyond the last taken one wait.
      if (j >= taken.load() + c.ahead + 1) tooFarAhead = true;
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (kJobs - j) % 1700));
      return j * j;
    });
    for (std::size_t i = 0; i < kJobs; ++i) {
      EXPECT_EQ(work.take(i), i * i);
      taken = i + 1;
    }
    EXPECT_FALSE(tooFarAhead);
  }
}

TEST(OrderedWork, AFailedJobFailsAtItsTurnAndTheOthersStillCome) {
  OrderedWork<int> work(6, 3, 6, [](std::size_t j) -> int {
    if (j == 2) throw std::runtime_error("job 2 failed");
    return static_cast<int>(j);
  });
  EXPECT_EQ(work.take(0), 0);
  EXPECT_EQ(work.take(1), 1);
  EXPECT_THROW(work.take(2), std::runtime_error);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(work.take(static_cast<std::size_t>(i)), i);
}

// An opening that stops half-way (a file far from the others) leaves the
// rest of the jobs unstarted and waits only for the running ones.
TEST(OrderedWork, StoppingEarlyStartsNoFurtherJobs) {
  std::atomic<int> started{0};
  {
    OrderedWork<int> work(1000, 4, 2, [&](std::size_t j) {
      ++started;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return static_cast<int>(j);
    });
    EXPECT_EQ(work.take(0), 0);
    EXPECT_EQ(work.take(1), 1);
  }
  EXPECT_LE(started.load(), 5);
}

}  // namespace
}  // namespace quorvik
