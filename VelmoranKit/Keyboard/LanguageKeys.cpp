#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

std::string_view rawValue(KeyPage page) {
    switch (page) {
        case KeyPage::letters: return "letters";
        case KeyPage::numbers: return "numbers";
        case KeyPage::symbols: return "symbols";
    }
    return "letters";
}

std::string Key::id() const {
    switch (kind_) {
        case Kind::charKey: return "key-" + text_;
        case Kind::page: return "key-page-" + std::string(rawValue(page_));
        case Kind::morePage: return "key-more-" + std::string(rawValue(page_));
        case Kind::shift: return "key-shift";
        case Kind::deleteKey: return "key-delete";
        case Kind::space: return "key-space";
        case Kind::returnKey: return "key-return";
        case Kind::language: return "key-language";
        case Kind::globe: return "key-globe";
        case Kind::tab: return "key-tab";
        case Kind::capsLock: return "key-capslock";
        case Kind::dismiss: return "key-dismiss";
    }
    return "key";
}

const CurrencyKeys& CurrencyKeys::dollar() {
    static const CurrencyKeys keys{"$", {"€", "£", "¥"}, {"₽", "¥", "€", "$", "¢", "£", "₩"}};
    return keys;
}

std::shared_ptr<const LanguageLayout> LanguageLayout::english() {
    static const std::shared_ptr<const LanguageLayout> layout = std::make_shared<const LanguageLayout>("en_US.QWERTY");
    return layout;
}

namespace KeyAlternates {
const std::map<std::string, std::string>& capitalOf() {
    static const std::map<std::string, std::string> table{{"ß", "ẞ"}, {"ı", "İ"}};
    return table;
}
}  // namespace KeyAlternates

}  // namespace velmoran
