#include "server/keptanswers.h"

namespace paramlink {

void KeptAnswers::Settled(const Origin& origin, const std::string& refusal)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_wake)
        return;
    _answers.push_back(Answer{origin, refusal});
    _waiting.store(true);
    // Under the lock, so Close never returns while the server is woken.
    _wake();
}

std::vector<KeptAnswers::Answer> KeptAnswers::Take()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<Answer> taken;
    taken.swap(_answers);
    _waiting.store(false);
    return taken;
}

void KeptAnswers::Close()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _wake = nullptr;
    _answers.clear();
    _waiting.store(false);
}

} // namespace paramlink
