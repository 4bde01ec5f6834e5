#include "platform/util/BackgroundWork.h"

#include <mutex>
#include <thread>
#include <vector>

namespace {

// The threads started; joined at the latest when the program's statics end,
// so that none outlives what it uses.
struct TBackgroundThreads {
    std::mutex lock;
    std::vector<std::thread> threads;

    void Join()
    {
        std::vector<std::thread> ending;
        {
            std::lock_guard guard(lock);
            ending.swap(threads);
        }
        for (std::thread& t : ending)
            t.join();
    }
    ~TBackgroundThreads() { Join(); }
};

TBackgroundThreads& Threads()
{
    static TBackgroundThreads threads;
    return threads;
}

} // namespace

void RunInBackground(std::function<void()> work)
{
    TBackgroundThreads& t = Threads();
    std::lock_guard guard(t.lock);
    t.threads.emplace_back(std::move(work));
}

void WaitForBackgroundWork()
{
    Threads().Join();
}
