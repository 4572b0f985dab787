/*
 * ReplyDeadline asks a ConfigBase to limit reply waits and, on destruction, ends the limit with
 * the token it got. ConfigBase's own versions do nothing and give token 0.
 */
#include "paramlink/replydeadline.h"

#include "store/configbase.h"

namespace paramlink {

std::uint64_t ConfigBase::LimitReplies(std::chrono::milliseconds) { return 0; }

void ConfigBase::EndReplyLimit(std::uint64_t) {}

} // namespace paramlink

ReplyDeadline::ReplyDeadline(Config* config, std::chrono::milliseconds within) : _config(config), _guard(0)
{
    if (auto* ours = dynamic_cast<paramlink::ConfigBase*>(_config))
        _guard = ours->LimitReplies(within);
}

ReplyDeadline::~ReplyDeadline()
{
    if (auto* ours = dynamic_cast<paramlink::ConfigBase*>(_config))
        ours->EndReplyLimit(_guard);
}
