// The day-word tables: for each language, the day keys with the forms that
// name them surely and the forms that may name them. Every pattern is written
// for lower-cased text and goes through Find. Entry order matters: the reader
// tries compound days first and otherwise keeps this order, and a sure match
// masks its text for the entries after it (so in Chinese "three" must come
// before "after").
#include "VelmoranKit/Engine/Facts.hpp"

namespace velmoran::Facts {

// Builds a maybe pattern for an abbreviated weekday that counts only when a number follows it.
// Traced for "lun", the pattern is \blun\b followed by a lookahead. So "lun 12", "lun. 12" and
// "lun, le 3" match, while "lun" alone, "lunes" and "lun matin" do not. The lookahead consumes
// nothing, so a match covers only the abbreviation itself.
std::string shortDay(std::string_view form) {
    std::string pattern = R"re(\b)re";
    // The form is inserted as regex text without escaping, so it must be plain letters, as it is
    // in every call below. The \b on each side keeps it from matching inside a longer word.
    pattern += form;
    // An optional dot, comma and space may come first. After them, one of a few short linking
    // words and its space may come before the digit. Two- and three-letter forms such as "mar",
    // "do" or "so" are also ordinary words, so only a following number lets them count as a day.
    pattern += R"re(\b(?=\.?,? ?(?:(?:um|ab|den|à|le|a las|el|alle|il) )?[0-9]))re";
    // Used only as the maybe side of Spanish, French and German weekdays. daysOf never masks a
    // maybe match, so the lookahead only decides whether the day is noted at all.
    return pattern;
}

// Maps a base language code to its entries. entriesFor looks a language up through Lang::base, and
// a language with no table yields no days. Each entry is a key from dayNames, a sure pattern and a
// maybe pattern; an empty string means that side has none, and the readers skip it. Some sure
// forms carry guards for words with other senses. For example, Spanish "la mañana" and German
// "guten morgen" fail the sure form and match only the bare maybe form.
const std::map<std::string, std::vector<DayEntry>>& tables() {
    // Built once, thread-safely, on first use; never changed afterwards.
    static const std::map<std::string, std::vector<DayEntry>> built{
        {"ko",  // Korean
         {
             {"week2", R"re(다다음 ?주|담담 ?주)re", R"re((?:2|두) ?주 ?(?:뒤|후))re"},
             {"weekAgo2", R"re(지지난 ?주|저저번 ?주)re", R"re((?:2|두) ?주 ?전)re"},
             {"month2", R"re(다다음 ?달|담담 ?달)re", R"re((?:2|두) ?(?:달|개월) ?(?:뒤|후))re"},
             {"mon", R"re(월요일|월욜)re", ""},
             {"tue", R"re(화요일|화욜)re", ""},
             {"wed", R"re(수요일|수욜)re", ""},
             {"thu", R"re(목요일|목욜)re", ""},
             {"fri", R"re(금요일|금욜)re", ""},
             {"sat", R"re(토요일|토욜)re", ""},
             {"sun", R"re(일요일|일욜)re", ""},
             {"after", R"re(내일 ?모레|낼모레|모레(?!시계))re", R"re(이틀 ?(?:뒤|후)|(?<![0-9])2일 ?(?:뒤|후))re"},
             {"three", R"re((?<!그)글피)re", R"re(사흘 ?(?:뒤|후)|(?<![0-9])3일 ?(?:뒤|후))re"},
             {"before", R"re(그저께|(?<!엊)그제(?!야|서)|엊그제)re", R"re(이틀 ?전|(?<![0-9])2일 ?전)re"},
             {"tomorrow", R"re(내일|명일|(?:(?:(?<=^)|(?<=[.!?,~\n])|(?<=[.!?,~\n] )|(?<=그럼 )|(?<=우리 ))낼(?= ?(?:볼래|볼까|봐|보자|만나|뭐 ?해|머 ?해|저녁|점심|아침|오전|오후|[0-9]{1,2}시|시간 ?(?:있|괜|어때)))|(?<![가-힣])낼(?= (?:새벽|아침|오전|점심|오후|저녁|밤) ?(?:[0-9]|한|두|세|네|다섯|여섯|일곱|여덟|아홉|열|에|쯤))|(?<![가-힣])낼(?=(?:도|은|까지|부터|이나)(?:[^가-힣]|$))))re", R"re(하루 ?(?:뒤|후)|(?<![가-힣])낼|(?<=[너나난넌우리저])낼(?= ))re"},
             {"yesterday", R"re(어제|어저께)re", R"re(하루 ?전)re"},
         }},
        {"en",  // English
         {
             // "after next" alone would also read the month after next as the week
             // after next, and its mask would then hide the month from "month2".
             {"week2", R"re(\bweek after next\b|(?<!month )\bafter next\b)re", R"re(\b(?:two|2) weeks\b)re"},
             {"weekAgo2", R"re(\bweek before last\b)re", R"re(\b(?:two|2) weeks ago\b)re"},
             {"month2", R"re(\bmonth after next\b)re", R"re(\b(?:two|2) months\b)re"},
             {"mon", R"re(\bmondays?\b)re", R"re(\bmon\b)re"},
             {"tue", R"re(\btues(?:days?)?\b)re", R"re(\btue\b)re"},
             {"wed", R"re(\bwednesdays?\b)re", R"re(\bweds?\b)re"},
             {"thu", R"re(\bthurs?(?:days?)?\b)re", R"re(\bthu\b)re"},
             {"fri", R"re(\bfri(?:days?)?\b)re", ""},
             {"sat", R"re(\bsaturdays?\b)re", R"re(\bsat\b)re"},
             {"sun", R"re(\bsundays?\b)re", R"re(\bsun\b)re"},
             {"after", R"re(\bday after tomorrow\b)re", R"re(\b(?:in|within) (?:two|2) days\b|\b(?:two|2) days (?:from now|later)\b)re"},
             {"three", "", R"re(\b(?:in|within) (?:three|3) days\b|\b(?:three|3) days (?:from now|later)\b|\btwo days after tomorrow\b)re"},
             {"before", R"re(\bday before yesterday\b)re", R"re(\b(?:two|2) days ago\b|\b(?:a )?(?:couple of|few) days ago\b)re"},
             {"tomorrow", R"re(\b(?:tomorrow|tomorow|tommorow|tmrw|tmr|tmw|2moro)\b)re", R"re(\bthe next day\b)re"},
             {"yesterday", R"re(\byesterday\b|\byday\b)re", R"re(\blast night\b|\byesterdays\b)re"},
         }},
        {"ja",  // Japanese
         {
             {"week2", R"re(再来週|さ来週|翌々週)re", R"re([2二２]週間後)re"},
             {"weekAgo2", R"re(先々週)re", R"re([2二２]週間前)re"},
             {"month2", R"re(再来月|さ来月|翌々月)re", R"re([2二２][かヶカ]月後)re"},
             {"mon", R"re(月曜)re", R"re(\(月\)|（月）)re"},
             {"tue", R"re(火曜)re", R"re(\(火\)|（火）)re"},
             {"wed", R"re(水曜)re", R"re(\(水\)|（水）)re"},
             {"thu", R"re(木曜)re", R"re(\(木\)|（木）)re"},
             {"fri", R"re(金曜)re", R"re(\(金\)|（金）)re"},
             {"sat", R"re(土曜)re", R"re(\(土\)|（土）)re"},
             {"sun", R"re(日曜)re", R"re(\(日\)|（日）)re"},
             {"after", R"re(明後日|あさって)re", R"re([2二２]日後)re"},
             {"three", R"re(しあさって|明々後日)re", R"re([3三３]日後)re"},
             {"before", R"re(一昨日|おととい)re", R"re([2二２]日前)re"},
             {"tomorrow", R"re(明日(?!後)|あした|あす(?=[はにのも、]))re", R"re(翌日)re"},
             {"yesterday", R"re(昨日(?<!一昨日)|きのう)re", R"re(昨夜|昨晩)re"},
         }},
        {"zh",  // Chinese
         {
             {"week2", R"re(下下(?:个|個)?(?:周|週|星期|礼拜))re", R"re([两兩2](?:周|週|个?星期)[后後])re"},
             {"weekAgo2", R"re(上上(?:个|個)?(?:周|週|星期|礼拜))re", R"re([两兩2](?:周|週|个?星期)前)re"},
             {"month2", R"re(下下(?:个|個)月)re", R"re([两兩2]个?月[后後])re"},
             {"mon", R"re(星期一|周一|礼拜一|週一)re", ""},
             {"tue", R"re(星期二|周二|礼拜二|週二)re", ""},
             {"wed", R"re(星期三|周三|礼拜三|週三)re", ""},
             {"thu", R"re(星期四|周四|礼拜四|週四)re", ""},
             {"fri", R"re(星期五|周五|礼拜五|週五)re", ""},
             {"sat", R"re(星期六|周六|礼拜六|週六)re", ""},
             {"sun", R"re(星期[日天]|周日|礼拜[日天]|週日)re", ""},
             {"three", R"re(大[后後]天)re", R"re(三天[后後])re"},
             {"after", R"re((?<!大)[后後]天)re", R"re(两天[后後]|兩天後)re"},
             {"before", R"re((?<!大)前天)re", R"re(两天前|兩天前)re"},
             {"tomorrow", R"re(明天|明日)re", ""},
             {"yesterday", R"re(昨天|昨日)re", R"re(昨晚)re"},
         }},
        {"es",  // Spanish
         {
             {"week2", "", R"re(\b(?:dos|2) semanas|subsiguiente|siguiente)re"},
             {"weekAgo2", "", R"re(hace (?:dos|2) semanas|antepasada)re"},
             {"month2", "", R"re(\b(?:dos|2) meses|subsiguiente|siguiente)re"},
             {"mon", R"re(\blunes\b)re", shortDay("lun")},
             {"tue", R"re(\bmartes\b)re", shortDay("mar")},
             {"wed", R"re(\bmi[ée]rcoles\b)re", ""},
             {"thu", R"re(\bjueves\b)re", ""},
             {"fri", R"re(\bviernes\b)re", ""},
             {"sat", R"re(\bs[áa]bados?\b)re", ""},
             {"sun", R"re(\bdomingos?\b)re", ""},
             {"after", R"re(\bpasado mañana)re", R"re(\b(?:en|dentro de) (?:dos|2) d[ií]as)re"},
             {"three", "", R"re(\b(?:en|dentro de) (?:tres|3) d[ií]as)re"},
             {"before", R"re(\banteayer\b|\bantier\b|\bantes de ayer)re", R"re(\bhace (?:dos|2) d[ií]as)re"},
             {"tomorrow", R"re((?<!pasado )(?<!la )(?<!una )(?<!esta )(?<!cada )(?<!media )(?<!de )mañana(?! es\b))re", R"re(mañana)re"},
             {"yesterday", R"re((?<!de )\bayer\b)re", R"re(\banoche\b)re"},
         }},
        {"fr",  // French
         {
             {"week2", "", R"re((?:deux|2) semaines|d['’]après|suivante)re"},
             {"weekAgo2", "", R"re((?:deux|2) semaines)re"},
             {"month2", "", R"re((?:deux|2) mois|d['’]après|suivant)re"},
             {"mon", R"re(\blundis?\b)re", shortDay("lun")},
             {"tue", R"re(\bmardis?\b)re", shortDay("mar")},
             {"wed", R"re(\bmercredis?\b)re", shortDay("mer")},
             {"thu", R"re(\bjeudis?\b)re", shortDay("jeu")},
             {"fri", R"re(\bvendredis?\b)re", shortDay("ven")},
             {"sat", R"re(\bsamedis?\b)re", shortDay("sam")},
             {"sun", R"re(\bdimanches?\b)re", shortDay("dim")},
             {"after", R"re(après[- ]demain)re", R"re(dans (?:deux|2) jours)re"},
             {"three", "", R"re(dans (?:trois|3) jours)re"},
             {"before", R"re(avant[- ]hier)re", R"re(il y a (?:deux|2) jours)re"},
             {"tomorrow", R"re((?<!après-)(?<!après )\bdemain\b)re", R"re(lendemain)re"},
             {"yesterday", R"re((?<!avant-)(?<!avant )\bhier\b)re", ""},
         }},
        {"de",  // German
         {
             {"week2", "", R"re(übernächste|(?:zwei|2) wochen)re"},
             {"weekAgo2", "", R"re(vorletzte|(?:zwei|2) wochen)re"},
             {"month2", "", R"re(übernächste|(?:zwei|2) monate)re"},
             {"mon", R"re(\bmontags?\b)re", shortDay("mo")},
             {"tue", R"re(\bdienstags?\b)re", shortDay("di")},
             {"wed", R"re(\bmittwochs?\b)re", shortDay("mi")},
             {"thu", R"re(\bdonnerstags?\b)re", shortDay("do")},
             {"fri", R"re(\bfreitags?\b)re", shortDay("fr")},
             {"sat", R"re(\bsamstags?\b|\bsonnabends?\b)re", shortDay("sa")},
             {"sun", R"re(\bsonntags?\b)re", shortDay("so")},
             {"after", R"re(übermorgen)re", R"re(\bin (?:zwei|2) tagen)re"},
             {"three", "", R"re(\bin (?:drei|3) tagen)re"},
             {"before", R"re(vorgestern)re", R"re(\bvor (?:zwei|2) tagen)re"},
             {"tomorrow", R"re((?<!guten )(?<!am )(?<!heute )(?<!gestern )(?<!jeden )(?<!den )(?<!der )(?<!diesen )(?<!einen )(?<!schönen )(?<!über)(?<!^)\bmorgen\b)re", R"re(\bmorgen\b)re"},
             {"yesterday", R"re((?<!vor)\bgestern\b)re", ""},
         }},
        {"it",  // Italian
         {
             {"week2", "", R"re((?:due|2) settimane|successiva|dopo la prossima)re"},
             {"weekAgo2", "", R"re((?:due|2) settimane)re"},
             {"month2", "", R"re((?:due|2) mesi|successivo)re"},
             {"mon", R"re(\bluned[ìi]\b)re", ""},
             {"tue", R"re(\bmarted[ìi]\b)re", ""},
             {"wed", R"re(\bmercoled[ìi]\b)re", ""},
             {"thu", R"re(\bgioved[ìi]\b)re", ""},
             {"fri", R"re(\bvenerd[ìi]\b)re", ""},
             {"sat", R"re(\bsabato\b)re", ""},
             {"sun", R"re(\bdomenica\b)re", ""},
             {"after", R"re(dopodomani)re", R"re(\b(?:tra|fra) (?:due|2) giorni)re"},
             {"three", "", R"re(\b(?:tra|fra) (?:tre|3) giorni)re"},
             {"before", R"re(l['’]altro ?ieri|altroieri|avantieri)re", R"re(\b(?:due|2) giorni fa)re"},
             {"tomorrow", R"re((?<!dopo)\bdomani\b)re", ""},
             {"yesterday", R"re((?<!altro )(?<!avant)\bieri\b)re", ""},
         }},
        {"pt",  // Portuguese
         {
             {"week2", "", R"re((?:duas|2) semanas|seguinte|retrasada)re"},
             {"weekAgo2", "", R"re((?:duas|2) semanas|retrasada)re"},
             {"month2", "", R"re((?:dois|2) meses|seguinte)re"},
             {"mon", R"re(segunda-feira)re", R"re(\bsegunda\b)re"},
             {"tue", R"re(ter[çc]a-feira)re", R"re(\bter[çc]a\b)re"},
             {"wed", R"re(quarta-feira)re", R"re(\bquarta\b)re"},
             {"thu", R"re(quinta-feira)re", R"re(\bquinta\b)re"},
             {"fri", R"re(sexta-feira)re", R"re(\bsexta\b)re"},
             {"sat", R"re(s[áa]bado)re", ""},
             {"sun", R"re(\bdomingo\b)re", ""},
             {"after", R"re(depois de amanhã)re", R"re(\bem (?:dois|2) dias|daqui a (?:dois|2) dias)re"},
             {"three", "", R"re(\bem (?:três|3) dias|daqui a (?:três|3) dias)re"},
             {"before", R"re(anteontem)re", R"re((?:dois|2) dias atrás|há (?:dois|2) dias)re"},
             {"tomorrow", R"re((?<!depois de )\bamanhã\b)re", ""},
             {"yesterday", R"re((?<!ante)\bontem\b)re", ""},
         }},
        {"vi",  // Vietnamese
         {
             {"week2", "", R"re(tuần sau nữa|(?:hai|2) tuần|tuần kia)re"},
             {"weekAgo2", "", R"re(tuần trước nữa|(?:hai|2) tuần)re"},
             {"month2", "", R"re(tháng sau nữa|(?:hai|2) tháng)re"},
             {"mon", R"re(thứ hai|thứ 2(?![0-9]))re", R"re(\bthu 2\b|\bt2\b)re"},
             {"tue", R"re(thứ ba|thứ 3(?![0-9]))re", R"re(\bthu 3\b|\bt3\b)re"},
             {"wed", R"re(thứ tư|thứ 4(?![0-9]))re", R"re(\bthu 4\b|\bt4\b)re"},
             {"thu", R"re(thứ năm|thứ 5(?![0-9]))re", R"re(\bthu 5\b|\bt5\b)re"},
             {"fri", R"re(thứ sáu|thứ 6(?![0-9]))re", R"re(\bthu 6\b|\bt6\b)re"},
             {"sat", R"re(thứ bảy|thứ 7(?![0-9]))re", R"re(\bthu 7\b|\bt7\b)re"},
             {"sun", R"re(chủ nhật)re", R"re(\bcn\b)re"},
             {"after", R"re(ngày kia|ngày mốt)re", R"re((?:hai|2) ngày nữa|\bmốt\b|ngày kìa)re"},
             {"three", "", R"re((?:ba|3) ngày nữa)re"},
             {"before", R"re(hôm kia)re", R"re((?:hai|2) ngày trước)re"},
             {"tomorrow", R"re(ngày mai)re", R"re(\bmai\b|hôm sau)re"},
             {"yesterday", R"re(hôm qua)re", R"re(tối qua|qua)re"},
         }},
        {"nl",  // Dutch
         {
             {"mon", R"re(\bmaandag)re", ""},
             {"tue", R"re(\bdinsdag)re", ""},
             {"wed", R"re(\bwoensdag)re", ""},
             {"thu", R"re(\bdonderdag)re", ""},
             {"fri", R"re(\bvrijdag)re", ""},
             {"sat", R"re(\bzaterdag)re", ""},
             {"sun", R"re(\bzondag)re", ""},
             {"after", R"re(overmorgen)re", R"re(over (?:twee|2) dagen)re"},
             {"three", "", R"re(over (?:drie|3) dagen)re"},
             {"before", R"re(eergisteren)re", R"re((?:twee|2) dagen geleden)re"},
             {"tomorrow", "", R"re(\bmorgen\b)re"},
             {"yesterday", R"re((?<!eer)gisteren)re", ""},
         }},
        {"sv",  // Swedish
         {
             {"mon", R"re(\bmåndag)re", ""},
             {"tue", R"re(\btisdag)re", ""},
             {"wed", R"re(\bonsdag)re", ""},
             {"thu", R"re(\btorsdag)re", ""},
             {"fri", R"re(\bfredag)re", ""},
             {"sat", R"re(\blördag)re", ""},
             {"sun", R"re(\bsöndag)re", ""},
             {"after", R"re(övermorgon)re", R"re(om två dagar)re"},
             {"three", "", R"re(om tre dagar)re"},
             {"before", R"re(förrgår)re", R"re(två dagar sedan)re"},
             {"tomorrow", R"re(\bi ?morgon\b)re", ""},
             {"yesterday", R"re(\bi ?går\b)re", ""},
         }},
        {"da",  // Danish
         {
             {"mon", R"re(\bmandag)re", ""},
             {"tue", R"re(\btirsdag)re", ""},
             {"wed", R"re(\bonsdag)re", ""},
             {"thu", R"re(\btorsdag)re", ""},
             {"fri", R"re(\bfredag)re", ""},
             {"sat", R"re(\blørdag)re", ""},
             {"sun", R"re(\bsøndag)re", ""},
             {"after", R"re(overmorgen)re", R"re(om to dage)re"},
             {"three", "", R"re(om tre dage)re"},
             {"before", R"re(forgårs)re", R"re(to dage siden)re"},
             {"tomorrow", R"re(\bi ?morgen\b)re", ""},
             {"yesterday", R"re(\bi ?går\b)re", ""},
         }},
        {"nb",  // Norwegian Bokmål
         {
             {"mon", R"re(\bmandag)re", ""},
             {"tue", R"re(\btirsdag)re", ""},
             {"wed", R"re(\bonsdag)re", ""},
             {"thu", R"re(\btorsdag)re", ""},
             {"fri", R"re(\bfredag)re", ""},
             {"sat", R"re(\blørdag)re", ""},
             {"sun", R"re(\bsøndag)re", ""},
             {"after", R"re(overmorgen)re", R"re(om to dager)re"},
             {"three", "", R"re(om tre dager)re"},
             {"before", R"re(forgårs)re", R"re(to dager siden)re"},
             {"tomorrow", R"re(\bi ?morgen\b)re", ""},
             {"yesterday", R"re(\bi ?går\b)re", ""},
         }},
        {"tr",  // Turkish
         {
             {"mon", R"re(pazartesi)re", ""},
             {"tue", R"re(\bsalı)re", ""},
             {"wed", R"re(çarşamba)re", ""},
             {"thu", R"re(perşembe)re", ""},
             {"fri", R"re(\bcuma(?!rtesi))re", ""},
             {"sat", R"re(cumartesi)re", ""},
             {"sun", "", R"re(\bpazar\b)re"},
             {"after", R"re(öbür gün|ertesi gün)re", R"re(iki gün sonra)re"},
             {"three", "", R"re(üç gün sonra)re"},
             {"before", R"re(evvelsi gün|önceki gün)re", R"re(iki gün önce)re"},
             {"tomorrow", R"re(\byarın)re", ""},
             {"yesterday", R"re(\bdün\b)re", ""},
         }},
    };
    // daysOf reads compound keys first and otherwise keeps this order, and each sure match
    // replaces its text with a mask. Traced for English "the day after tomorrow", the after entry
    // matches first and masks the phrase, so the tomorrow entry finds nothing and only "after" is
    // noted. For non-English languages in Romanize::latinLanguages, a sure pattern with non-ASCII
    // letters is retried with diacritics stripped from both pattern and text, so "apres-demain"
    // still counts. For Vietnamese that retry gives only a maybe, and its maybe forms carry bare
    // spellings such as "thu 2".
    return built;
}

// Gives English names for the day keys, whatever the text's language, and missingDays reports each
// missing key by its name here. Only the draft's sure keys are demanded, and a sure or maybe match
// in the rewrite satisfies them. inventedDays flags only those sure keys of the rewrite that no
// source names at all. So a maybe form can excuse a rewrite but never fail it, and broad maybe
// words such as Spanish "siguiente", shared by week2 and month2, stay harmless.
const std::map<std::string, std::string>& dayNames() {
    // Every key used in the tables has a name here; a key without one would be reported as the raw
    // key. missingDays lists names in the keys' bytewise order, so "after" comes before "tomorrow"
    // whatever the names read.
    static const std::map<std::string, std::string> names{
        {"mon", "Monday"},
        {"tue", "Tuesday"},
        {"wed", "Wednesday"},
        {"thu", "Thursday"},
        {"fri", "Friday"},
        {"sat", "Saturday"},
        {"sun", "Sunday"},
        {"tomorrow", "tomorrow"},
        {"yesterday", "yesterday"},
        {"after", "the day after tomorrow"},
        {"before", "the day before yesterday"},
        {"three", "in three days"},
        {"week2", "the week after next"},
        {"weekAgo2", "the week before last"},
        {"month2", "the month after next"},
    };
    // Returns a reference to the static map. The map is built once on the first call with
    // thread-safe initialisation and never changed, so any thread may read it.
    return names;
}

}  // namespace velmoran::Facts
