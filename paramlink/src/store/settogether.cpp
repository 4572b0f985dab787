/*
 * Sets several values one after another through the config's own set, trying every value even
 * after a refusal. Each set's sequence is collected when LastWrite reports one. The first refusal
 * is kept and noted again once the loop ends, so it is what the caller's thread is left with.
 */
#include "paramlink/settogether.h"

#include "paramlink/configlink.h"
#include "store/configbase.h"

namespace paramlink {

Together ConfigBase::SetTogether(const std::vector<ValueToSet>& values, std::vector<std::uint32_t>* sequences)
{
    Together outcome = Together::Taken;
    std::string firstRefusal;
    for (const ValueToSet& v : values) {
        const bool integer = v.kind == ValueKind::Integer;
        const bool taken = set(v.id, v.kind, integer ? v.intValue : 0, integer ? nullptr : v.bytes.data(),
                               integer ? 0 : v.bytes.size());
        std::uint32_t sequence = 0;
        // sequences gets an entry only for the sets whose LastWrite succeeds, so it may be shorter
        // than values.
        if (sequences && LastWrite(this, sequence))
            sequences->push_back(sequence);
        if (!taken && outcome == Together::Taken) {
            outcome = Together::Refused;
            firstRefusal = LastRefusal(this);
        }
    }
    // The calling thread's last set tells the first refusal.
    if (outcome == Together::Refused)
        noteRefusal(std::move(firstRefusal));
    return outcome;
}

} // namespace paramlink

Together SetValuesTogether(Config* config, const std::vector<ValueToSet>& values, std::vector<std::uint32_t>* sequences)
{
    // sequences is emptied first, so it holds only this call's sets, even when nothing is sent.
    if (sequences)
        sequences->clear();
    auto* ours = dynamic_cast<paramlink::ConfigBase*>(config);
    if (!ours)
        return Together::NotSent;
    // An empty list is taken without any set being made.
    if (values.empty())
        return Together::Taken;
    return ours->SetTogether(values, sequences);
}
