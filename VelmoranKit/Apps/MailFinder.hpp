#pragma once
// One mail app as a find source: takes a request that asks something of the
// user's mail, answers it through the hub's mail search, and shows the
// answer with the mail it came from, then the other candidate mails.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Apps/MailItem.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class Connections;
class ContactsSource;

class MailFinder final : public FindSource {
public:
    // With `contacts`, a sender named after "from" may be one of the user's
    // contacts as well as a name the name reader knows.
    MailFinder(std::shared_ptr<Connections> connections, std::string app,
               std::shared_ptr<ContactsSource> contacts = nullptr)
        : connections_(std::move(connections)), app_(std::move(app)), contacts_(std::move(contacts)) {}

    std::string app() const override { return app_; }
    FindGrammar grammar() const override;
    std::optional<FindAsk> reads(const AskedDraft& draft) const override;
    // Throws what the hub's read of this finder's own app throws.
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date now, std::stop_token token) override;

    // The mail question an ask searches with: the request's own reading
    // where it is a mail question, else its words, with the sender the whole
    // request named.
    static MailAsk question(const FindAsk& ask, const MailAsk::Known& known = {});
    // Whether the request is plainly a mail look-up by itself.
    static bool standsAlone(const MailAsk& ask, std::string_view text);
    static FoundItem found(const MailFound& found, const std::string& app, const FindAsk& ask,
                           const platform::Calendar& calendar, bool isCertain);
    // Whether the answer is surely the mail asked for.
    static bool isCertain(const MailFound& found, const MailAsk& ask);

private:
    std::shared_ptr<Connections> connections_;
    std::string app_;
    std::shared_ptr<ContactsSource> contacts_;
};

}  // namespace velmoran
