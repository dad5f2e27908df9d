#pragma once
// The JSON library, compiled once. Every file of ours includes this instead
// of <nlohmann/json.hpp>: the declarations below keep each file from emitting
// its own copy of the library's parser, serializer and value members, which
// under the sanitizers were a seventh of all the code the build generated.
// Json.cpp holds the one copy. Inline members are still instantiated where an
// optimizing build inlines them.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmoran::platform::json_instances {
// The two inputs our files parse from: a string's characters and a view's.
using FromString = nlohmann::detail::iterator_input_adapter<std::string::const_iterator>;
using FromChars = nlohmann::detail::iterator_input_adapter<const char*>;
}  // namespace velmoran::platform::json_instances

extern template class nlohmann::basic_json<>;
extern template class std::vector<nlohmann::json>;
extern template class std::map<std::string, nlohmann::json, std::less<>>;
extern template class nlohmann::detail::serializer<nlohmann::json>;
extern template class nlohmann::detail::iter_impl<const nlohmann::json>;
extern template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;
extern template class nlohmann::detail::lexer<nlohmann::json,
                                              velmoran::platform::json_instances::FromString>;
extern template class nlohmann::detail::parser<nlohmann::json,
                                               velmoran::platform::json_instances::FromString>;
extern template class nlohmann::detail::lexer<nlohmann::json,
                                              velmoran::platform::json_instances::FromChars>;
extern template class nlohmann::detail::parser<nlohmann::json,
                                               velmoran::platform::json_instances::FromChars>;
