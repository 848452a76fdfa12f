#ifndef KELVANE_MESSAGEROUNDS_H
#define KELVANE_MESSAGEROUNDS_H

#include <WinUser.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Numbered messages sent from a thread of their own, each once the one
// before has reached its window, to a window whose thread sleeps in its loop
// in between. A round that does not arrive while nothing else wakes that
// thread is stuck; the sender then stops.
class MessageRounds
{
public:
    static const UINT kMessage = WM_USER + 7;

    static MessageRounds &instance()
    {
        static MessageRounds rounds;
        return rounds;
    }

    // The procedure of the windows that take the rounds: wParam is the round.
    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != kMessage)
            return DefWindowProcW(window, message, wParam, lParam);
        MessageRounds &rounds = instance();
        std::lock_guard<std::mutex> guard(rounds.lock);
        rounds.arrived.push_back(wParam);
        rounds.arrival.notify_all();
        return 0;
    }

    // Sends rounds 1 to count through send, then calls done, on a new thread.
    void start(int count, std::function<void(DWORD)> send, std::function<void()> done)
    {
        arrived.clear();
        stuck = 0;
        sender = std::thread([this, count, send, done] {
            for (DWORD round = 1; round <= DWORD(count); ++round) {
                send(round);
                std::unique_lock<std::mutex> guard(lock);
                const auto came = [this, round] {
                    return std::find(arrived.begin(), arrived.end(), WPARAM(round)) != arrived.end();
                };
                if (!arrival.wait_for(guard, std::chrono::seconds(5), came)) {
                    stuck = int(round);
                    break;
                }
            }
            done();
        });
    }

    // Waits for the sender: the round that did not arrive, 0 when all did.
    int finish()
    {
        sender.join();
        return stuck;
    }

private:
    std::mutex lock;
    std::condition_variable arrival;
    std::vector<WPARAM> arrived;
    int stuck = 0;
    std::thread sender;
};

#endif
