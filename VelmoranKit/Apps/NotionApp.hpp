#pragma once
// The user's Notion pages, through Notion's remote MCP server: pages found by
// words or as the recent ones, a page's text, and creating a page or adding
// text at the end of one.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Apps/MCPSource.hpp"

namespace velmoran {

class NotionApp final : public MCPSource {
public:
    using MCPSource::MCPSource;
    // Notion on both its domains, and any published Notion site.
    static const std::set<std::string>& links();
    static const MCPServer& server();

    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The recent pages under "page", databases marked as such.
    Choices choices(const Account& account, const Patience& patience, std::stop_token stop) const override;

    // A page's text cleaned for reading; none for a database or a page
    // without words.
    std::optional<std::string> body(const std::string& page, const Account& account, const Patience& patience,
                                    std::stop_token stop = {}) const;
    // A page's text as Notion gives it.
    std::string text(const std::string& page, const Account& account, const Patience& patience,
                     std::stop_token stop = {}) const;
    // Creates a page under the parent (a page, or a database to add a row
    // to), or as a private draft without one. None when the answer does not
    // confirm the page: it may exist all the same.
    std::optional<AppItem> make(const std::string& title, const std::string& body,
                                const std::optional<AccountChoice>& parent, bool isDatabase, const Account& account,
                                const Patience& patience, std::stop_token stop = {}) const;
    // Adds the text at the end of the page.
    void append(const std::string& text, const std::string& page, const Account& account, const Patience& patience,
                std::stop_token stop = {}) const;

    static std::vector<AppItem> items(const JSON& result, const Account& account);
    // Page text reduced to its words: tags, link targets and markers gone.
    static std::optional<std::string> plain(std::string_view text);
    // Text written as page content, Notion's markup characters escaped.
    static std::string escaped(std::string_view text);
    Needs needs() const override;

    // What each of the recent pages says when the server could give only
    // the workspace's, not the user's own.
    static constexpr std::string_view workspaceRecent = "Recent in the workspace";

private:
    std::vector<AppItem> recentInWorkspace(int most, const Account& account, const Patience& patience,
                                           std::stop_token stop) const;
};

}  // namespace velmoran
