#pragma once
// A time zone as a request names it: its identifier and its names in
// English, Korean and Japanese; the table of places and short codes people
// use, and a look-up among the time-zone identifiers for cities the table
// does not list. The tables never change; every function is pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct Zone {
    std::string id;
    std::string en;
    std::string ko;
    std::string ja;
    // Named by a short code such as "PST": the code is its name in every language.
    bool isShort = false;

    friend bool operator==(const Zone&, const Zone&) = default;

    // One row of the table: a zone and the lower-case words that lead to it,
    // English, then Korean, then Japanese.
    struct Row {
        std::string_view id;
        std::string_view en;
        std::string_view ko;
        std::string_view ja;
        std::vector<std::string_view> words;
    };
    static const std::vector<Row>& table();
    // Lower-case short codes ("pst", "kst") and the identifiers they stand for.
    static const std::vector<std::pair<std::string_view, std::string_view>>& shorts();
    // Every word of the table and every short code, longest first (words of
    // one length in table order).
    static const std::vector<std::string>& words();

    // The zone a table word or short code means, named in the script the user
    // wrote it in ("시애틀" keeps "시애틀" as its Korean name).
    static std::optional<Zone> named(std::string_view word);
    // The zone of a city the table does not list, among the time-zone
    // identifiers of the five continents ("bogota" is "America/Bogota").
    static std::optional<Zone> city(std::string_view word);

    // The zone's name in a language.
    std::string name(std::string_view language) const;
};

}  // namespace velmoran
