#pragma once
// One connected app as a find source: its names and nouns as the grammar,
// the app questions' reader, and the hub's reads over all the app's accounts.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class Connections;
class ConnectionsFind;

class AppFinder final : public FindSource {
public:
    AppFinder(std::string app, std::shared_ptr<Connections> hub, std::shared_ptr<ConnectionsFind> reads);

    std::string app() const override { return app_; }
    FindGrammar grammar() const override;
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    // One query of at most 8 items over every usable account of the app.
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;
    bool isReady() const override;
    std::optional<std::string> body(const FoundItem& item, std::stop_token token) override;

    // The query an ask reads as: its number as a key, else the app
    // question's query searched with the ask's own words, else its words.
    AppQuery query(const FindAsk& ask, platform::Date now, const platform::Calendar& calendar) const;
    // The item as shown: the key and the title, a line of facts, and its forms.
    static FoundItem found(const AppItem& item, const FindAsk& ask, const platform::Calendar& calendar,
                           platform::Date now, bool isCertain);
    // Whether an item is surely the one asked for.
    static bool isCertain(const AppItem& item, const AppQuery& query);
    // The issue trackers whose keys look alike: a key that names neither is
    // looked for in the twin too.
    static const std::map<std::string, std::string>& twins();

private:
    std::string app_;
    std::shared_ptr<Connections> hub_;
    std::shared_ptr<ConnectionsFind> reads_;
};

}  // namespace velmoran
