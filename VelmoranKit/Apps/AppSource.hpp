#pragma once
// The reader of one connected app: finds items for a query with one account,
// lists the account's containers, and gets ready before a first read.
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"
#include "VelmoranKit/Apps/ConnectionNet.hpp"

namespace velmoran {

class AppSource {
public:
    using Choices = std::map<std::string, std::vector<AccountChoice>>;

    virtual ~AppSource() = default;
    virtual const std::string& app() const = 0;
    virtual std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                                      const Patience& patience, std::stop_token stop) const = 0;
    // The account's containers by kind; none unless the app has some.
    virtual Choices choices(const Account& account, const Patience& patience, std::stop_token stop) const;
    virtual void prepare(const Account& account, const Patience& patience, std::stop_token stop) const;
};

}  // namespace velmoran
