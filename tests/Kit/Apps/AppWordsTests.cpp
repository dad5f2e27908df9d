// The app page's cards, the catalogue's sentences and the action refusals read
// in the user's language: each text the code looks up by its English wording
// has an entry in the shipped tables, with its slots and separators kept.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/AppCatalog+Cards.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/Orders.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"

namespace velmoran {
namespace {

using Card = std::pair<std::string, std::string>;

constexpr std::string_view separator = "\u203A";

std::size_t countOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class AppWords : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Words::bundle(); }
    void TearDown() override { Words::setBundle(saved_); }

    static void useLanguage(std::string_view code) {
        auto words = Words::wordsIn(code);
        ASSERT_TRUE(words) << code;
        Words::setBundle(std::move(words));
    }
    // No table: every text shows its English key.
    static void useEnglishKeys() { Words::setBundle(std::make_shared<const WordsBundle>()); }

private:
    std::shared_ptr<const WordsBundle> saved_;
};

// Every row of the card table, with and without the Google wording, and the
// calendars line: a key that drifts from its table entry shows in English.
TEST_F(AppWords, EveryTroubleCardReadsInKorean) {
    struct Case {
        std::string app;
        std::optional<ConnectionError::Case> trouble;
    };
    std::vector<Case> cases{{"linear", std::nullopt}, {"google-calendar", ConnectionError::unreachable}};
    for (const auto trouble :
         {ConnectionError::notConnected, ConnectionError::signInAgain, ConnectionError::permissionMissing,
          ConnectionError::unreachable, ConnectionError::busy, ConnectionError::refused, ConnectionError::locked,
          ConnectionError::noFullAccess, ConnectionError::broken, ConnectionError::declined,
          ConnectionError::changed}) {
        cases.push_back({"gmail", trouble});
        cases.push_back({"slack", trouble});
    }
    for (const auto& c : cases) {
        testing::Hub hub;
        if (c.trouble) hub.fail(c.app, *c.trouble);
        const std::string label = c.app + " / " + (c.trouble ? std::string(rawValue(*c.trouble)) : "none");
        useEnglishKeys();
        const Card english = AppCards::card(*hub.hub, c.app);
        useLanguage("ko");
        const Card korean = AppCards::card(*hub.hub, c.app);
        EXPECT_NE(korean.first, english.first) << label;
        EXPECT_NE(korean.second, english.second) << label;
        EXPECT_NE(korean.first.find(AppCatalog::info(c.app).name), std::string::npos) << label << ": " << korean.first;
        EXPECT_EQ(countOf(korean.second, separator), countOf(english.second, separator)) << label;
    }
}

TEST_F(AppWords, CatalogueSentencesReadInKorean) {
    useLanguage("ko");
    const Card calendar = AppCatalog::needs("calendar");
    EXPECT_EQ(calendar.first, "캘린더 접근이 꺼져 있어요");
    EXPECT_NE(calendar.second.find("iOS"), std::string::npos);
    const Card other = AppCatalog::needs("kakao-talk");
    EXPECT_EQ(other.first, "Kakao-Talk 접근이 꺼져 있어요");
    EXPECT_NE(other.second.find("Velmoran"), std::string::npos);
    EXPECT_EQ(AppCatalog::leftOut({"slack", "gmail"}), "Gmail은(는) 제외했어요. Slack은(는) 제외했어요.");

    // Rows built now read in the language in use, assistants' lines included.
    auto info = testing::everyService();
    info["VLGoogleWrites"] = "YES";
    info["VLGoogleMeetRecords"] = "YES";
    testing::Hub hub(info);
    useEnglishKeys();
    const auto english = AppCatalog::accountsOf(*hub.hub);
    useLanguage("ko");
    const auto korean = AppCatalog::accountsOf(*hub.hub);
    ASSERT_EQ(korean.size(), english.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        ASSERT_EQ(korean[i].can.size(), english[i].can.size()) << english[i].id;
        for (std::size_t j = 0; j < english[i].can.size(); ++j)
            EXPECT_NE(korean[i].can[j], english[i].can[j]) << english[i].id << " shows it in English";
    }
}

// Texts read from tables built once per process, or not yet looked up by
// their code, checked by key in every language the kit ships.
TEST_F(AppWords, EveryLanguageHasTheAppTextsWithTheirSlots) {
    const std::vector<std::string_view> keys{
        // phone apps and public data
        "See what you have on and when", "Find times you're free", "Add an event you said yes to",
        "Say where you are, as a place name", "Look for places near you first",
        "Find a person's number, email or address", "See what's left to do, and when it's due",
        "Add a reminder you said yes to", "Say what you're listening to, with its link",
        "Say the weather where you are, or where you name", "Today, tomorrow, a day of the week or the weekend",
        "Find a place by its name", "Say how long it takes to get there, by car, on foot or by transit",
        "Sum up a person, a place or a thing in a few sentences", "With the link to the article",
        "Money in another currency, at the European Central Bank's rates", "Units, time zones and dates",
        "Tips, sums and splitting a bill",
        // what a skill needs
        "Calendar access is off", "Location access is off", "Contacts access is off", "Reminders access is off",
        "Music access is off", "%@ access is off", "%@ was left out.",
        "One tap and iOS asks you. Then come back here, and the skill goes on.",
        "Velmoran needs this app for the skill. You can allow it in the app.",
        // the cards' titles and the Full Access lines
        "%@ isn't connected", "Connect %@ again", "%@ wasn't allowed", "Can't reach %@", "%@ is busy",
        "%@ isn't allowed", "%@ is locked", "%@ needs Full Access", "%@ didn't answer as expected",
        "%@ turned the request down", "%@ has changed",
        "iOS lets this keyboard use the internet only with Full Access: Settings \u203A General \u203A Keyboard "
        "\u203A Keyboards \u203A Velmoran.",
        "iOS lets this keyboard reach Google only with Full Access: Settings \u203A General \u203A Keyboard \u203A "
        "Keyboards \u203A Velmoran.",
        // why an action in a connected app did nothing
        "That isn't there any more. Choose another.",
        "Whoever manages it doesn't let Velmoran change this. Nothing was changed.",
        "It wasn't taken as it is. Nothing was changed.", "There's no connection. Nothing was changed.",
        "It is answering too many requests. Nothing was changed.", Orders::skippedLine, Orders::emptyLine,
        Orders::unsureLine};
    for (const char* language : {"ko", "ja", "ar"}) {
        const auto words = Words::wordsIn(language);
        ASSERT_TRUE(words) << language;
        for (const auto key : keys) {
            const std::string* text = words->find(key);
            if (!text) {
                ADD_FAILURE() << language << " lacks \"" << key << '"';
                continue;
            }
            EXPECT_NE(*text, key) << language;
            EXPECT_EQ(countOf(*text, "%@"), countOf(key, "%@")) << language << ": " << *text;
            EXPECT_EQ(countOf(*text, separator), countOf(key, separator)) << language << ": " << *text;
            EXPECT_FALSE(countOf(key, "Velmoran") > 0 && countOf(*text, "Velmoran") == 0)
                << language << " drops the product name: " << *text;
        }
    }
}

}  // namespace
}  // namespace velmoran
