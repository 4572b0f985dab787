// The answers to a server's clients' kept sets (keptsets.h): settled on the
// keeper's thread, sent by the server's loop, which the keeper wakes.
#ifndef PARAMLINK_KEPTANSWERS_H
#define PARAMLINK_KEPTANSWERS_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "store/configstore.h"

namespace paramlink {

class KeptAnswers : public KeptAnswersIF {
public:
    explicit KeptAnswers(std::function<void()> wake) : _wake(std::move(wake)) {}

    // Any thread.
    void Settled(const Origin& origin, const std::string& refusal) override;

    struct Answer {
        Origin origin;
        std::string refusal;
    };
    // The loop's: whether an answer waits (a look without the lock, so a
    // set that is not kept costs nothing more), and the answers settled so
    // far, in the order they were.
    bool Waiting() const { return _waiting.load(); }
    std::vector<Answer> Take();
    // The server goes: nothing is kept, nor wake called, once this returns.
    void Close();

private:
    std::mutex _mutex;
    std::function<void()> _wake;
    std::vector<Answer> _answers;
    // Changed only under _mutex, where it is true exactly when _answers
    // holds an answer; set before the wake that follows it.
    std::atomic<bool> _waiting{false};
};

} // namespace paramlink

#endif
