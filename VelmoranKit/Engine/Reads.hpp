#pragma once
// A finder's or performer's reading of a request, for the planning readers:
// a reader that fails has read nothing, so planning goes on with its other
// rules. The failure still goes to the failure observer, and cancellation
// passes through.
#include <exception>
#include <optional>
#include <source_location>

#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran::Reads {

template <class Reader>
auto guarded(const Reader& reader, const AskedDraft& draft,
             std::source_location where = std::source_location::current()) -> decltype(reader.reads(draft)) {
    try {
        return reader.reads(draft);
    } catch (...) {
        platform::handle({std::current_exception(), where});
        return std::nullopt;
    }
}

inline std::optional<FindAsk> find(const FindSource& source, const AskedDraft& draft) {
    return guarded(source, draft);
}

inline std::optional<ActionAsk> action(const ActionPerformer& performer, const AskedDraft& draft) {
    return guarded(performer, draft);
}

}  // namespace velmoran::Reads
