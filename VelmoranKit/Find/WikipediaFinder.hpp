#pragma once
// The encyclopedia as a find source: reads "look up X on Wikipedia", "X
// wiki", "위키백과에서 X 찾아 줘" or "ウィキペディアで X", asks the suiting
// language edition's API for the three best hits with their introductions,
// and gives the usable ones as items with a short summary, the article link
// and the title.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Apps/NetError.hpp"
#include "VelmoranKit/Apps/Patience.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class WikipediaFinder : public FindSource {
public:
    // The answer of one API request: its URL, the hosts it may reach and its
    // deadline give the decoded JSON object. Throws what the network does.
    using Fetch = std::function<nlohmann::json(const std::string& url, const std::set<std::string>& hosts,
                                               const Patience& patience, std::stop_token stop)>;

    // The domain after the edition code.
    static constexpr std::string_view domain = "wikipedia.org";

    // By default the shared public connection.
    explicit WikipediaFinder(Fetch fetch = {}, std::shared_ptr<platform::Clock> clock = nullptr);

    std::string app() const override { return "wikipedia"; }
    FindGrammar grammar() const override;
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    // One to three items; throws EngineError (refused) with a sentence for the user.
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;

    // The topic a request names, or nothing.
    static std::optional<std::string> read(std::string_view text);
    // The edition code for a topic asked in a language.
    static std::string edition(std::string_view topic, std::string_view language);
    static const std::set<std::string>& editions();
    // The request URL of a look-up.
    static std::string address(std::string_view edition, std::string_view words);
    // One answer page as an item, or nothing when it is unusable.
    static std::optional<FoundItem> item(const nlohmann::json& page, std::string_view asked, std::string_view host);
    // The leading sentences of an introduction, at most 600 characters.
    static std::string sentences(std::string_view text, std::size_t most);

private:
    Fetch fetch_;
    std::shared_ptr<platform::Clock> clock_;
};

}  // namespace velmoran
