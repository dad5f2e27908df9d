#pragma once
// Which mail app a request is meant for: the app it names ("in my gmail",
// "아웃룩 메일에서"), or, when it names none, the first connected one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

class Connections;

namespace MailRoute {

struct App {
    std::string_view id;
    std::vector<std::string_view> words;  // the words a request names it by
};

// The mail apps in order of preference.
const std::vector<App>& names();

// The id of the mail app the text names, or nothing; the Outlook calendar is no mail app.
std::optional<std::string> named(std::string_view text);
// Whether `app` should answer the request; `sure` when the caller knows it is about mail.
bool asks(std::string_view text, const std::string& app, const Connections& hub, bool sure);
// The request without its mention of the mail app.
std::string unnamed(std::string_view text);

}  // namespace MailRoute

}  // namespace velmoran
