#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

#include <gtest/gtest.h>

namespace velmoran {
namespace {

TEST(LanguageCatalog, SystemKeyboardsGiveTheirCatalogueLanguage) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"en_GB@sw=QWERTY;hw=Automatic", "en-GB"},
        {"en_US@sw=QWERTY", "en"},
        {"fa_AF", "fa"},
        {"tl_PH", "fil"},       // by its mode
        {"tl", "fil"},          // by its language
        {"tl_Tglg", "fil-Tglg"},
        {"vi_VN@sw=Telex", "vi"},
        {"ko_KR@sw=QWERTY-Korean", "ko"},
        {"sr_Latn", "sr-Latn"},
        {"sr_Cyrl", "sr"},
        {"pt_PT", "pt-PT"},
        {"pt_BR", "pt"},
        {"nb_NO", "nb"},
        {"de_LU", "de"},        // no mode of its own: the language
        // Chinese and Japanese keyboards, unknown languages and non-language keyboards: nothing.
        {"ja_JP-Kana", std::nullopt},
        {"zh_Hant-Pinyin@sw=Pinyin", std::nullopt},
        {"zh_Hans_HK@sw=Pinyin", std::nullopt},
        {"zh_TW@sw=Zhuyin", std::nullopt},
        {"yue_Hant-HWR", std::nullopt},
        {"xx_YY", std::nullopt},
        {"com.example.keyboard", std::nullopt},
        {"emoji@sw=Emoji", std::nullopt},
        {"", std::nullopt},
        {"@sw=QWERTY", std::nullopt},
    };
    for (const auto& [identifier, code] : cases) EXPECT_EQ(LanguageCatalog::keyboard(identifier), code) << identifier;
}

TEST(LanguageCatalog, InfoKnowsExactlyTheCatalogueCodes) {
    ASSERT_TRUE(LanguageCatalog::info("en"));
    EXPECT_EQ(LanguageCatalog::info("vi")->modes,
              (std::vector<std::string>{"vi_VN-Telex", "vi_VN-VNI", "vi_VN-VIQR"}));
    EXPECT_EQ(LanguageCatalog::info("zu")->modes, std::vector<std::string>{"zu"});
    for (const char* known : {"fil", "pt-PT", "es-419", "ff-Adlm", "zgh"}) EXPECT_TRUE(LanguageCatalog::info(known)) << known;
    for (const char* unknown : {"ja", "zh-Hans", "zh", "EN", "pt-pt", "", "tl"}) {
        EXPECT_FALSE(LanguageCatalog::info(unknown)) << unknown;
    }
}

}  // namespace
}  // namespace velmoran
