#include "Platform/Foundation/Json.hpp"

#include <type_traits>

// The library's object type must be the map named in the header, or the
// declarations there would name a type no one uses.
static_assert(std::is_same_v<nlohmann::json::object_t,
                             std::map<std::string, nlohmann::json, std::less<>>>);
static_assert(std::is_same_v<nlohmann::json::array_t, std::vector<nlohmann::json>>);

template class nlohmann::basic_json<>;
template class std::vector<nlohmann::json>;
template class std::map<std::string, nlohmann::json, std::less<>>;
template class nlohmann::detail::serializer<nlohmann::json>;
// Only the constant iterator: the mutable one's converting members do not
// compile for every pair of types, so whole-class instantiation rejects it.
template class nlohmann::detail::iter_impl<const nlohmann::json>;
template class nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::json>;
template class nlohmann::detail::lexer<nlohmann::json,
                                       velmoran::platform::json_instances::FromString>;
template class nlohmann::detail::parser<nlohmann::json,
                                        velmoran::platform::json_instances::FromString>;
template class nlohmann::detail::lexer<nlohmann::json,
                                       velmoran::platform::json_instances::FromChars>;
template class nlohmann::detail::parser<nlohmann::json,
                                        velmoran::platform::json_instances::FromChars>;
