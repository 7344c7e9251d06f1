// Resources outside Windows: data linked into the program, registered by name.
#include "keel/Resource.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace keel {

namespace {

struct TRegistry {
    std::mutex Lock;
    std::map<std::pair<uint16_t, std::string>, std::span<const uint8_t>> Entries;
};

// Made on first use: the generated tables register while static objects are built.
TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

} // namespace

void RegisterResource(uint16_t type, std::string_view name, std::span<const uint8_t> bytes)
{
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.Lock);
    std::pair<uint16_t, std::string> key{type, std::string(name)};
    if (bytes.empty())
        registry.Entries.erase(key);
    else
        registry.Entries[std::move(key)] = bytes;
}

std::span<const uint8_t> FindResourceBytes(uint16_t type, std::string_view name)
{
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.Lock);
    const auto it = registry.Entries.find({type, std::string(name)});
    return it != registry.Entries.end() ? it->second : std::span<const uint8_t>();
}

} // namespace keel
