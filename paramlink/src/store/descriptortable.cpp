/*
 * Holds one config's descriptors in a vector of owned entries, indexed by id and by id name. One
 * mutex guards all three, and a generation counter rises on each add and each clear. AddDescriptor
 * takes ownership and reads the id, name and kind before it takes the lock. An optional refusal
 * hook may veto the descriptor, and a duplicate id is refused. Lookups return raw pointers into
 * the entries, which stay valid until clear frees them. DescriptorRegistry hands out one table per
 * config id, created the first time that id is asked for.
 */
#include "paramlink/descriptortable.h"

#include "tovikconfig/paramdescriptor.h"

DescriptorTable::DescriptorTable(eConfigID_t configID) : _configID(configID) {}

DescriptorTable::~DescriptorTable() = default;

void DescriptorTable::clear()
{
    // doomed takes the entries out, so the descriptors are destroyed when this method returns,
    // after the lock is released. The cleared hook is copied under the lock and called outside it,
    // so it may call back into the table without deadlocking on the mutex.
    std::vector<Entry> doomed;
    std::function<void()> cleared;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _byID.clear();
        _byName.clear();
        doomed.swap(_entries);
        ++_generation;
        // The hook runs only when something was removed; clearing an empty table still raises the
        // generation.
        if (!doomed.empty())
            cleared = _clearedHook;
    }
    // Descriptors are freed outside the lock; nothing inside the library
    // holds their pointers.
    if (cleared)
        cleared();
}

void DescriptorTable::SetClearedHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _clearedHook = std::move(hook);
}

bool DescriptorTable::AddDescriptor(ParamDescriptor* descriptor)
{
    // Ownership is taken at once, so a descriptor refused below, by the hook or as a duplicate id,
    // is deleted when owned goes out of scope. A null pointer gives false.
    std::unique_ptr<ParamDescriptor> owned(descriptor);
    if (!owned)
        return false;
    // Read the descriptor before it is shared with other threads.
    const std::uint32_t id = owned->GetParamID();
    std::string name = owned->GetParamIDName();
    DescriptorKindInfo kind = ResolveDescriptorKind(owned.get());

    std::function<bool(ParamDescriptor*)> hook;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The hook is copied under the lock and called without it, so it may use the table itself;
        // a true from it refuses the descriptor.
        hook = _refusalHook;
    }
    if (hook && hook(owned.get()))
        return false;

    std::lock_guard<std::mutex> lock(_mutex);
    // A second descriptor with an id already held is refused and the first stays. Names are not
    // checked, and emplace does not overwrite, so a duplicate name keeps pointing at the earlier
    // entry.
    if (_byID.count(id))
        return false;
    // Both indexes store positions in _entries. Entries are only appended until clear empties all
    // three together, so the positions stay valid.
    const size_t index = _entries.size();
    _entries.push_back(Entry{id, std::move(owned), std::move(kind)});
    _byID.emplace(id, index);
    _byName.emplace(std::move(name), index);
    ++_generation;
    return true;
}

ParamDescriptor* DescriptorTable::GetDescriptor(eParam_t const& id) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _byID.find(id);
    return it == _byID.end() ? nullptr : _entries[it->second].descriptor.get();
}

ParamDescriptor* DescriptorTable::GetDescriptor(std::string const& idName) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _byName.find(idName);
    return it == _byName.end() ? nullptr : _entries[it->second].descriptor.get();
}

std::string DescriptorTable::GetParamIDName(eParam_t id) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _byID.find(id);
    // An unknown id gives an empty name.
    return it == _byID.end() ? std::string() : _entries[it->second].descriptor->GetParamIDName();
}

std::vector<eParam_t> DescriptorTable::GetParamIDs() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<eParam_t> ids;
    ids.reserve(_entries.size());
    // Ids come in the order their descriptors were added.
    for (const auto& entry : _entries)
        ids.push_back(eParam_t(entry.id));
    return ids;
}

size_t DescriptorTable::size() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries.size();
}

bool DescriptorTable::LookupKind(eParam_t id, DescriptorKindInfo& out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _byID.find(id);
    if (it == _byID.end())
        return false;
    out = _entries[it->second].kind;
    return true;
}

bool DescriptorTable::LookupHeld(eParam_t id, DescriptorKindInfo& out) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _byID.find(id);
    if (it == _byID.end())
        return false;
    const Entry& entry = _entries[it->second];
    // The held integers are resolved on the first request and cached in the entry; the table's
    // lock guards this write inside a const method.
    if (!entry.heldRead) {
        entry.held = ResolveHeldIntegers(entry.descriptor.get());
        entry.heldRead = true;
    }
    out = entry.kind;
    out.held = entry.held;
    return true;
}

std::vector<DescriptorTable::Summary> DescriptorTable::Summaries() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<Summary> out;
    out.reserve(_entries.size());
    for (const auto& entry : _entries)
        out.push_back(Summary{eParam_t(entry.id), std::string(), entry.kind});
    // Names come from the name index, so an entry whose name duplicated an earlier one keeps an
    // empty idName.
    for (const auto& named : _byName)
        out[named.second].idName = named.first;
    return out;
}

// Read without taking the mutex; a value different from an earlier call means a descriptor was
// added, or the table cleared, in between.
std::uint64_t DescriptorTable::GetGeneration() const { return _generation.load(std::memory_order_acquire); }

void DescriptorTable::SetRefusalHook(std::function<bool(ParamDescriptor*)> hook)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _refusalHook = std::move(hook);
}

DescriptorTable* DescriptorRegistry::GetDescriptorTable(eConfigID_t const& configID)
{
    // Never destroyed: store threads may still look tables up while the
    // process exits.
    static std::mutex* mutex = new std::mutex;
    static auto* tables = new std::map<eConfigID_t, std::unique_ptr<DescriptorTable>>;
    std::lock_guard<std::mutex> lock(*mutex);
    // operator[] inserts an empty slot for a new id, which is then filled. Every config id ever
    // asked for keeps its table for the whole process, and the returned pointer stays valid.
    auto& slot = (*tables)[configID];
    if (!slot)
        slot.reset(new DescriptorTable(configID));
    return slot.get();
}
