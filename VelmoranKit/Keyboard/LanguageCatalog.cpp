#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace velmoran::LanguageCatalog {

namespace {

// The keyboard's languages in catalogue order, each with the system input
// modes that belong to it (comma-separated, underscore form).
struct Line {
    std::string_view code;
    std::string_view modes;
};

constexpr std::array<Line, 196> lines{{
    {"en", "en_US"},
    {"es", "es_ES"},
    {"fr", "fr_FR"},
    {"de", "de_DE"},
    {"pt", "pt_BR"},
    {"it", "it_IT"},
    {"ko", "ko_KR"},
    {"ru", "ru_RU"},
    {"ar", "ar"},
    {"hi", "hi"},
    {"vi", "vi_VN-Telex,vi_VN-VNI,vi_VN-VIQR"},
    {"tr", "tr_TR"},
    {"th", "th_TH"},
    {"id", "id_ID"},
    {"nl", "nl_NL"},
    {"pl", "pl_PL"},
    {"uk", "uk_UA"},
    {"fa", "fa,fa_AF"},
    {"he", "he_IL"},
    {"el", "el_GR"},
    {"sv", "sv_SE"},
    {"da", "da_DK"},
    {"nb", "nb_NO"},
    {"fi", "fi_FI"},
    {"cs", "cs_CZ"},
    {"sk", "sk_SK"},
    {"hu", "hu_HU"},
    {"ro", "ro_RO"},
    {"bg", "bg_BG"},
    {"hr", "hr_HR"},
    {"sr", "sr_Cyrl"},
    {"bn", "bn"},
    {"ur", "ur"},
    {"ta", "ta"},
    {"te", "te"},
    {"mr", "mr"},
    {"gu", "gu"},
    {"kn", "kn"},
    {"ml", "ml"},
    {"pa", "pa"},
    {"ms", "ms_MY"},
    {"fil", "tl_PH"},
    {"acf", "acf_MQ"},
    {"af", "af"},
    {"ak", "ak"},
    {"am", "am"},
    {"apw", "apw"},
    {"ars", "ars"},
    {"as", "as"},
    {"az", "az_Latn"},
    {"be", "be"},
    {"bla", "bla"},
    {"bn-Latn", "bn_Latn"},
    {"bo", "bo"},
    {"brx", "brx"},
    {"ca", "ca_ES"},
    {"cho", "cho"},
    {"chr", "chr"},
    {"cic", "cic"},
    {"ckb", "ckb"},
    {"com", "com"},
    {"cst", "cst"},
    {"cv", "cv"},
    {"cy", "cy_GB"},
    {"de-AT", "de_AT"},
    {"de-CH", "de_CH"},
    {"doi", "doi_Deva"},
    {"dv", "dv"},
    {"dz", "dz"},
    {"en-AU", "en_AU"},
    {"en-CA", "en_CA"},
    {"en-GB", "en_GB"},
    {"en-IN", "en_IN"},
    {"en-JP", "en_JP"},
    {"en-NZ", "en_NZ"},
    {"en-PH", "en_PH"},
    {"en-SG", "en_SG"},
    {"en-ZA", "en_ZA"},
    {"eo", "eo"},
    {"es-419", "es_419"},
    {"es-MX", "es_MX"},
    {"et", "et_EE"},
    {"eu", "eu_ES"},
    {"eu-FR", "eu_FR"},
    {"ff-Adlm", "ff_Adlm"},
    {"fil-Tglg", "tl_Tglg"},
    {"fla", "fla"},
    {"fo", "fo"},
    {"fr-BE", "fr_BE"},
    {"fr-CA", "fr_CA"},
    {"fr-CH", "fr_CH"},
    {"ga", "ga_IE"},
    {"gcf", "gcf"},
    {"gl", "gl_ES"},
    {"gn", "gn"},
    {"gu-Latn", "gu_Latn"},
    {"ha", "ha"},
    {"haw", "haw"},
    {"hch", "hch"},
    {"hi-Latn", "hi_Latn"},
    {"hmn", "hmn_Hmng"},
    {"ht", "ht"},
    {"hy", "hy"},
    {"ig", "ig"},
    {"inh", "inh"},
    {"is", "is_IS"},
    {"isc", "isc"},
    {"iu-Latn", "iu_Latn"},
    {"ka", "ka"},
    {"kab", "kab_Latn"},
    {"kgp", "kgp"},
    {"kio", "kio"},
    {"kk", "kk_Cyrl"},
    {"kl", "kl"},
    {"km", "km"},
    {"kok", "kok_Deva"},
    {"ks", "ks_Arab"},
    {"ks-Deva", "ks_Deva"},
    {"ku", "ku_Latn"},
    {"ky", "ky_Cyrl"},
    {"lb", "lb"},
    {"lo", "lo"},
    {"lt", "lt_LT"},
    {"lut", "lut"},
    {"lv", "lv_LV"},
    {"mai", "mai"},
    {"mg", "mg"},
    {"mi", "mi"},
    {"mic", "mic"},
    {"mid", "mid"},
    {"mk", "mk_MK"},
    {"mn", "mn"},
    {"mni", "mni_Mtei"},
    {"mni-Beng", "mni_Beng"},
    {"mr-Latn", "mr_Latn"},
    {"ms-Arab", "ms_Arab"},
    {"mt", "mt"},
    {"mus", "mus"},
    {"my", "my"},
    {"ne", "ne"},
    {"nez", "nez"},
    {"nl-BE", "nl_BE"},
    {"nn", "nn"},
    {"nnp", "nnp"},
    {"nqo", "nqo"},
    {"nv", "nv"},
    {"or", "or"},
    {"osa", "osa"},
    {"pa-Latn", "pa_Latn"},
    {"pqm", "pqm"},
    {"ps", "ps"},
    {"pt-PT", "pt_PT"},
    {"rej", "rej_Rjng"},
    {"rhg", "rhg"},
    {"rm", "rm"},
    {"rn", "rn"},
    {"rw", "rw"},
    {"sa", "sa"},
    {"sah", "sah"},
    {"sat", "sat_Olck"},
    {"sat-Deva", "sat_Deva"},
    {"sd", "sd"},
    {"sd-Deva", "sd_Deva"},
    {"se", "se"},
    {"shp", "shp"},
    {"si", "si"},
    {"sjd", "sjd"},
    {"sje", "sje"},
    {"sju", "sju"},
    {"sl", "sl_SI"},
    {"sm", "sm"},
    {"sma", "sma"},
    {"smj", "smj"},
    {"smn", "smn"},
    {"sms", "sms"},
    {"sq", "sq"},
    {"sr-Latn", "sr_Latn"},
    {"srs", "srs"},
    {"sw", "sw"},
    {"syr", "syr"},
    {"ta-Latn", "ta_Latn"},
    {"te-Latn", "te_Latn"},
    {"tg", "tg_Cyrl"},
    {"tk", "tk_Latn"},
    {"to", "to"},
    {"tyv", "tyv"},
    {"ug", "ug"},
    {"uz", "uz_Latn"},
    {"uz-Arab", "uz_Arab"},
    {"uz-Cyrl", "uz_Cyrl"},
    {"xh", "xh"},
    {"yi", "yi"},
    {"yo", "yo"},
    {"yrl", "yrl"},
    {"zgh", "zgh_Tfng"},
    {"zu", "zu"},
}};

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        if (end != 0) pieces.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

std::string dashed(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

}  // namespace

std::optional<std::string> keyboard(std::string_view identifier) {
    const std::string wanted = dashed(identifier.substr(0, identifier.find('@')));
    // Identifiers with a "." name keyboards that are no language.
    if (wanted.empty() || wanted.find('.') != std::string::npos) return std::nullopt;
    for (const Line& line : lines) {
        for (const std::string& mode : split(line.modes, ',')) {
            if (dashed(mode) == wanted) return std::string(line.code);
        }
    }
    // Chinese and Japanese keyboards are input methods the keyboard does not
    // stand in for: no language.
    std::string base = wanted.substr(0, wanted.find('-'));
    if (base == "zh" || base == "yue" || base == "ja") return std::nullopt;
    if (info(wanted)) return wanted;
    if (base == "tl") base = "fil";
    if (info(base)) return base;
    return std::nullopt;
}

std::optional<LanguageInfo> info(std::string_view code) {
    for (const Line& line : lines) {
        if (line.code == code) {
            LanguageInfo entry;
            entry.code = std::string(line.code);
            entry.modes = split(line.modes, ',');
            return entry;
        }
    }
    return std::nullopt;
}

}  // namespace velmoran::LanguageCatalog

namespace velmoran {

LanguageInfo KeyboardLanguage::info() const {
    if (auto entry = LanguageCatalog::info(code)) return *entry;
    return *LanguageCatalog::info("en");
}

}  // namespace velmoran
