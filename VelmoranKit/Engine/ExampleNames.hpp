#pragma once
// The made-up people and shops of the prompts' worked examples, in one table:
// a result that names one of them took it from an example, not from the
// user, and the checks can tell.
#include <array>
#include <string_view>

namespace velmoran::ExampleNames {

// Compose, e-mail and offer examples.
inline constexpr std::string_view friendKo = "지민";        // a friend, called by name
inline constexpr std::string_view shopKo = "소담공방";       // a shop, greeted by its name
inline constexpr std::string_view managerKo = "박 팀장님";   // a manager, named with title
inline constexpr std::string_view headKo = "최 부장님";      // a department head, named with title
inline constexpr std::string_view colleagueKo = "서연님";    // asked for a meeting
inline constexpr std::string_view friendEn = "Maya";
inline constexpr std::string_view shopEn = "Lumen Home";
inline constexpr std::string_view neighbourEn = "Priya";
inline constexpr std::string_view familyEn = "Sam";
inline constexpr std::string_view clientEn = "Dana";
inline constexpr std::string_view colleagueEn = "Alex";
// Skill examples.
inline constexpr std::string_view teamKo1 = "민수";
inline constexpr std::string_view teamKo2 = "지현";
inline constexpr std::string_view teamEn1 = "Tom";
inline constexpr std::string_view teamEn2 = "Nina";
inline constexpr std::string_view signerEn = "Jordan";
// Shortening examples.
inline constexpr std::string_view callerEn = "Jess";
inline constexpr std::string_view patientEn = "Mark Ellis";

inline constexpr std::array<std::string_view, 18> all = {
    friendKo, shopKo,      managerKo, headKo,  colleagueKo, friendEn, shopEn,   neighbourEn, familyEn,
    clientEn, colleagueEn, teamKo1,   teamKo2, teamEn1,     teamEn2,  signerEn, callerEn,    patientEn};

}  // namespace velmoran::ExampleNames
