// The change thresholds measured with letter models weighing one side of the
// pair: the rows by typed language, "target:threshold" for each target.
#include "VelmoranKit/Keyboard/CrossoverLetterModel.hpp"
#include "VelmoranKit/Keyboard/CrossoverThresholds.hpp"

namespace velmoran {

namespace {

constexpr std::string_view letterText =
    "ar cs:3 de:4.9 el:3.7 en:3.4 es:4 fr:4.1 he:4.8 hi:3 it:4 ko:3.2 pl:3 pt:3.9 ru:4.5 th:3 tr:5.5 uk:4.1\n"
    "cs ar:3 de:3 el:3.6 en:4.6 es:4.7 fr:5.2 he:4.4 hi:3.5 it:5.1 ko:3.3 pl:4.3 pt:3.5 ru:3 th:3 tr:3.4 uk:3\n"
    "de ar:3 cs:3.9 el:3 en:7 es:3 fr:3 he:3 hi:3 it:3 ko:6 pl:3 pt:4.1 ru:3 th:3 tr:3.5 uk:3\n"
    "el ar:3 cs:3 de:3.5 en:3 es:3 fr:3 he:3 hi:3 it:3 ko:3.5 pl:3 pt:3 ru:3 th:3 tr:3 uk:3\n"
    "en ar:3 cs:3 de:3.5 el:3 es:3.8 fr:3 he:3.2 hi:3 it:3 ko:3.2 pl:3 pt:3 ru:3 th:3 tr:3 uk:3\n"
    "es ar:3 cs:3 de:3 el:3.1 en:3 fr:3 he:4.9 hi:3 it:3 ko:3 pl:3 pt:3 ru:3 th:3 tr:3 uk:3\n"
    "fr ar:3 cs:3 de:3 el:3 en:7 es:3 he:5.7 hi:3 it:7 ko:3 pl:3 pt:3 ru:3.1 th:3 tr:3 uk:3\n"
    "he ar:3 cs:3 de:3 el:3 en:3 es:3 fr:3 hi:3 it:3 ko:3.9 pl:3 pt:3 ru:3 th:3 tr:3 uk:3\n"
    "hi ar:3 cs:3 de:3.3 el:3.1 en:3.6 es:3 fr:3 he:7 it:4.8 ko:6.3 pl:4.9 pt:4.1 ru:4.1 th:3 tr:6.1 uk:3.9\n"
    "it ar:4.7 cs:3 de:3 el:3 en:3 es:6.5 fr:3 he:3.5 hi:3 ko:3 pl:3 pt:3 ru:3 th:3 tr:3.7 uk:3.3\n"
    "ko ar:3 cs:3 de:3 el:3 en:3 es:3 fr:3 he:5 hi:3 it:3 pl:3 pt:3 ru:3 th:3 tr:3 uk:3\n"
    "pl ar:3.5 cs:4 de:3.7 el:3 en:3 es:3 fr:3 he:5.2 hi:3 it:3 ko:3.6 pt:3 ru:3 th:3 tr:3 uk:3\n"
    "pt ar:3.1 cs:4.7 de:3 el:3.3 en:3 es:7 fr:3 he:3.1 hi:3 it:3 ko:3 pl:3 ru:3 th:3 tr:3 uk:3\n"
    "ru ar:3 cs:3 de:3 el:3 en:3 es:3.1 fr:3 he:4.7 hi:3.5 it:4.5 ko:4.1 pl:3.7 pt:3 th:3 tr:3 uk:3\n"
    "th ar:3 cs:3 de:4.2 el:3 en:3.2 es:3 fr:3 he:3.7 hi:3 it:3.8 ko:4.9 pl:4.3 pt:3 ru:3 tr:5 uk:3\n"
    "tr ar:3 cs:3.7 de:5.2 el:3.9 en:4.4 es:3.4 fr:3.4 he:4 hi:3 it:3.1 ko:3 pl:3 pt:4.4 ru:3 th:3.3 uk:3\n"
    "uk ar:3 cs:3 de:3.5 el:3 en:3.3 es:4.7 fr:3 he:4.8 hi:3.4 it:3.3 ko:4.2 pl:3 pt:3 ru:6.1 th:3 tr:3.4\n";

}  // namespace

const std::map<std::string, float, std::less<>>& CrossoverLetterModel::thresholds() {
    static const auto table = CrossoverThresholds::table(letterText);
    return table;
}

}  // namespace velmoran
