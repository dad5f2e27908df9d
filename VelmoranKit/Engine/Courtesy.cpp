/*
 * Detects courtesy kinds in Korean and English text by running one pattern per kind over the
 * NFC-normalized text. It maps a message's aims to the kinds that fit them, and picks ready-made
 * sentences to append. `lines` ties these together: it reads the message's aims and picks a phrase
 * table by language, tone or register. It then walks the aims in order and keeps each candidate
 * sentence the draft does not already say, judged by literal containment, by a long first word for
 * other languages, and by comparing the kinds the sentence carries with those the draft carries.
 */
#include "VelmoranKit/Engine/Courtesy.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Courtesy {
namespace {

// Indexed by the numeric value of Kind, so this order must follow the enum's declaration order
// exactly; `rawValue` and `fromRaw` both rely on it. Example: Kind::fyi is the seventh enumerator,
// index 6, which reads "fyi".
constexpr std::array<std::string_view, 15> rawValues = {"thanks", "sorry", "understand", "please", "tell",
                                                        "check",  "fyi",   "care",       "wait",   "joy",
                                                        "hard",   "wish",  "grief",      "hello",  "agree"};

// One detector row: a text in which the pattern finds a match carries `kind`. Several rows can
// match one text, so a text may carry many kinds.
struct KindPattern {
    Kind kind;
    Find::Pattern pattern;
};

// One pattern per kind for Korean; every matching row counts, so row order does not change the
// result. Some words sit in two rows, such as 좋아 under both joy and agree.
const std::array<KindPattern, 15> korean = {{
    {Kind::hello, Find::Pattern{"^안녕하"}},
    {Kind::grief, Find::Pattern{"위로|명복|조의|슬픔"}},
    {Kind::wish, Find::Pattern{"축하|행복하|고생 ?많|앞날|좋은 (?:일|하루|저녁|밤|주말|시간)|건강하|즐거운"}},
    {Kind::understand, Find::Pattern{"양해|이해 ?(?:해|부탁)|너그러|너른"}},
    {Kind::sorry, Find::Pattern{"죄송|미안|송구"}},
    {Kind::wait, Find::Pattern{"기다려 ?(?:줘|주세요|주시기|주십시오)"}},
    {Kind::care, Find::Pattern{"조심|천천히"}},
    {Kind::check, Find::Pattern{"살펴봐|확인해 ?(?:주|줘)|확인 ?(?:부탁|바랍)|한번 ?봐 ?(?:줘|주)|검토"}},
    {Kind::fyi, Find::Pattern{"참고|미리 (?:알|말씀)|착오 ?없|헷갈리|알려드려요|안내드립니다"}},
    {Kind::tell, Find::Pattern{"말씀해 ?주|알려 ?(?:줘|주)|답(?:장|변)? ?(?:해|주)|편하(?:게|실 ?때|신 ?때)[^.!?]{0,6}(?:말|답|연락)"}},
    {Kind::thanks, Find::Pattern{"감사|고마|고맙"}},
    {Kind::please, Find::Pattern{"부탁|번거로|바쁘(?:신|시)|수고스"}},
    {Kind::joy, Find::Pattern{"기뻐|기쁘|좋아|좋았|좋네|신나|설레|기대|안 ?믿기|안 ?믿겨|믿기지|행복|힘이 ?(?:되|됐)|즐거"}},
    {Kind::hard, Find::Pattern{"지친|지쳤|힘들|마음|피곤"}},
    {Kind::agree, Find::Pattern{"그렇게 ?(?:하|해)|좋아|알겠|알았"}},
}};

// English detectors, with overlap as in Korean: a bare "thanks" counts as both thanks and agree,
// and "looking forward" counts as both care and joy.
const std::array<KindPattern, 15> english = {{
    {Kind::hello,
     Find::Pattern{R"(^(?:hi|hello|hey|good (?:morning|afternoon|evening))\b.{0,40}$|\bhope you(?:'|’)?(?:re| are) (?:doing )?well\b|\bhope this (?:message |note )?finds you\b)"}},
    {Kind::grief, Find::Pattern{R"(\b(?:thoughts|heart|condolence|peace|loss)\b)"}},
    {Kind::understand,
     Find::Pattern{R"(\b(?:for|your) understanding\b|\bhope you (?:can )?understand\b|\bhope that(?:'|’)?s (?:ok|okay|all right|alright)\b)"}},
    {Kind::sorry, Find::Pattern{R"(\bsorry\b|\bapologi)"}},
    {Kind::wait, Find::Pattern{R"(\bthank(?:s| you) (?:so much )?for (?:waiting|your patience|bearing)\b|\bhang tight\b)"}},
    {Kind::check,
     Find::Pattern{R"(\b(?:take|have) a look\b|\blook(?:ing)? (?:it )?over\b|\bif you have any questions\b|\bfeel free\b)"}},
    {Kind::fyi,
     Find::Pattern{R"(\bjust so you know\b|\bheads[- ]up\b|\bfor your reference\b|\bhope (?:this|that|it) helps\b|\bplease note\b|\bkeep (?:that|this) in mind\b)"}},
    {Kind::tell,
     Find::Pattern{R"(\blet me know\b|\bhear (?:back )?from you\b|\bno (?:rush|pressure)\b|\bwhenever you\b|\bwhen you (?:get|have)\b)"}},
    {Kind::thanks, Find::Pattern{R"(\bthank|\bappreciate|\bgrateful\b)"}},
    {Kind::please, Find::Pattern{R"(\bplease\b|\bif (?:possible|you can|you could)\b|\bwould (?:be|mean) (?:great|a lot)\b)"}},
    {Kind::care,
     Find::Pattern{R"(\bsee you\b|\bsafe travels\b|\btake care\b|\blooking forward\b|\bcan(?:'|’)?t wait to see\b)"}},
    {Kind::joy,
     Find::Pattern{R"(\b(?:happy|excited|thrilled|glad|delighted|lovely|wonderful|great|fun)\b|\bcan(?:'|’)?t (?:quite )?believe\b|\blooking forward\b)"}},
    {Kind::hard, Find::Pattern{R"(\b(?:rough|worn out|hard|tired|a lot)\b)"}},
    {Kind::wish, Find::Pattern{R"(\b(?:hope|wish|have a|enjoy|congrat|best)\b)"}},
    {Kind::agree, Find::Pattern{R"(\bsounds good\b|\bworks\b|\bthanks\b|\bsee you\b|\bperfect\b)"}},
}};

// Markers of the polite register per language; `familiar` reads a text as familiar when its
// language's marker finds nothing. Portuguese and Vietnamese have no marker, so they always get
// their polite table.
const Find::Pattern politeJa{"です|ます|ません|でした|ました|ください|ございま|いたし"};
const Find::Pattern politeEs{R"(\b(?:usted(?:es)?|le|les|su|sus|podría|puede|señor\w*|adjunto)\b)"};
const Find::Pattern politeFr{R"(\b(?:vous|votre|vos|veuillez)\b)"};
const Find::Pattern politeDe{R"((?<![.!?] )(?<!^)\b(?:Sie|Ihnen|Ihr|Ihre[nrms]?)\b|\bSie\b)", true};
const Find::Pattern politeIt{R"(\b(?:lei|suo|sua|potrebbe|gentile|egregi\w*)\b)"};
const Find::Pattern politeZh{"您|贵"};

// Korean laughter; when the message laughs, `lines` drops its question aim, so no question
// sentence is added.
const Find::Pattern laughter{"ㅋㅋ|ㅎㅎ"};
// Read against the message in `lines`: an opinion question swaps the English question sentences
// for "Let me know what you think!", and a contraction, an exclamation mark or a casual word swaps
// the notice sentences for "Just wanted to let you know!".
const Find::Pattern englishAsksOpinion{R"(\bshould i\b|\bwhat do you think\b)"};
const Find::Pattern englishCasual{R"(['’](?:m|s|re|ll|ve|d)\b|!|\b(?:hey|lol|mom|dad)\b)"};

using A = MessageAim;
// The sentences offered for one aim, in the order they are tried; an aim with no row in a table
// gets nothing from it.
struct Row {
    MessageAim aim;
    std::vector<std::string_view> lines;
};
using Table = std::vector<Row>;

// Korean tables by tone; `lines` uses formal for any tone that is neither casual nor yo. A
// sentence can repeat across aims, as "고마워!" under request and ok, and the duplicate check in
// `lines` keeps one.
const Table koreanCasual = {
    {A::question, {"편할 때 알려 줘!"}},
    {A::request, {"귀찮겠지만 부탁할게!", "고마워!"}},
    {A::sorry, {"진짜 미안해, 이해해 줘.", "미안해!"}},
    {A::notice, {"참고해 줘!"}},
    {A::thanks, {"진짜 고마워!"}},
    {A::sent, {"시간 날 때 한번 봐 줘!"}},
    {A::review, {"진짜 좋았어!"}},
    {A::joy, {"너무 기뻐!", "아직도 안 믿겨!"}},
    {A::hard, {"몸도 마음도 다 지친 것 같아."}},
    {A::meet, {"조심해서 와!", "기대된다!"}},
    {A::way, {"조금만 기다려 줘!"}},
    {A::wish, {"진심으로 축하해!"}},
    {A::grief, {"마음 깊이 위로할게."}},
    {A::ok, {"고마워!"}},
};
const Table koreanYo = {
    {A::question, {"편하실 때 말씀해 주세요.", "번거로우시겠지만 부탁드려요."}},
    {A::request, {"번거로우시겠지만 부탁드려요.", "감사해요!", "미리 감사드려요!"}},
    {A::sorry, {"너그럽게 이해 부탁드려요.", "정말 죄송해요."}},
    {A::notice, {"참고 부탁드려요!"}},
    {A::thanks, {"진심으로 감사드려요!"}},
    {A::sent, {"편하실 때 한번 살펴봐 주세요.", "감사해요!"}},
    {A::review, {"정말 감사해요!"}},
    {A::joy, {"정말 기뻐요!"}},
    {A::hard, {"몸도 마음도 조금 지친 것 같아요."}},
    {A::meet, {"조심히 오세요!", "기대하고 있을게요!"}},
    {A::way, {"조금만 기다려 주세요!"}},
    {A::wish, {"진심으로 축하드려요!"}},
    {A::grief, {"마음 깊이 위로의 말씀을 드려요."}},
    {A::ok, {"감사해요!"}},
};
const Table koreanFormal = {
    {A::question, {"편하실 때 알려 주시기 바랍니다.", "번거로우시겠지만 부탁드립니다."}},
    {A::request, {"번거로우시겠지만 잘 부탁드립니다.", "미리 감사드립니다.", "감사합니다."}},
    {A::sorry, {"너른 양해 부탁드립니다.", "대단히 죄송합니다."}},
    {A::notice, {"업무에 참고해 주시기 바랍니다.", "감사합니다."}},
    {A::thanks, {"진심으로 감사드립니다."}},
    {A::sent, {"편하실 때 살펴봐 주시기 바랍니다.", "감사합니다."}},
    {A::review, {"진심으로 감사드립니다."}},
    {A::joy, {"무척 기쁩니다."}},
    {A::hard, {"몸도 마음도 조금 지친 것 같습니다."}},
    {A::meet, {"조심히 오시기 바랍니다."}},
    {A::way, {"조금만 기다려 주시기 바랍니다."}},
    {A::wish, {"진심으로 축하드립니다."}},
    {A::grief, {"마음 깊이 위로의 말씀을 드립니다."}},
    {A::ok, {"감사합니다."}},
};
// `lines` copies this table on each call before rewriting its question or notice rows, so the
// shared table itself never changes.
const Table englishLines = {
    {A::question, {"Let me know when you get a chance!", "Thank you!"}},
    {A::request, {"I'd really appreciate it, thank you!", "Thank you so much!"}},
    {A::sorry, {"I really appreciate your understanding.", "Thanks for understanding!"}},
    {A::notice, {"Please let me know if you have any questions.", "Thank you!"}},
    {A::thanks, {"I really appreciate it!"}},
    {A::sent, {"Feel free to take a look whenever you have a moment.", "Thank you!"}},
    {A::review, {"Thank you so much!"}},
    {A::joy, {"I'm so happy!"}},
    {A::hard, {"It's honestly been a lot."}},
    {A::meet, {"Looking forward to it!", "Can't wait!"}},
    {A::way, {"Thanks for waiting!"}},
    {A::wish, {"I hope it's a wonderful one!"}},
    {A::grief, {"You and your family are in my thoughts."}},
    {A::ok, {"Thanks!"}},
};

// The polite and familiar tables of one further language, chosen by `familiar`. They cover only
// question, request, sorry, notice and thanks, so other aims add nothing in these languages.
struct Other {
    Table polite;
    Table familiar;
};

// Built on the first call as a function-local static, whose initialization the language makes
// thread-safe, and handed out by reference; keys are the language codes `lines` looks up.
const std::map<std::string_view, Other>& otherLines() {
    static const std::map<std::string_view, Other> tables = {
        {"ja",
         {{{A::question, {"お手数をおかけしますが、ご確認いただけますと幸いです。"}},
           {A::request, {"お手数をおかけしますが、よろしくお願いいたします。"}},
           {A::sorry, {"ご迷惑をおかけして申し訳ございません。"}},
           {A::notice, {"どうぞよろしくお願いいたします。", "よろしくお願いします。"}},
           {A::thanks, {"本当にありがとうございます。"}}},
          {{A::question, {"時間あるときに教えてね。"}},
           {A::request, {"ごめんね、よろしく！"}},
           {A::sorry, {"ほんとごめんね。"}},
           {A::notice, {"よろしくね！"}},
           {A::thanks, {"ほんとにありがとう！"}}}}},
        {"zh",
         {{{A::question, {"方便的时候请告诉我，谢谢您！"}},
           {A::request, {"麻烦您了，非常感谢！"}},
           {A::sorry, {"给您添麻烦了，非常抱歉。"}},
           {A::notice, {"还请您留意一下，谢谢！", "谢谢您！"}},
           {A::thanks, {"真的非常感谢！"}}},
          {{A::question, {"有空告诉我一声哦！"}},
           {A::request, {"麻烦你啦，谢谢！"}},
           {A::sorry, {"真的不好意思啦。"}},
           {A::notice, {"留意一下哦！", "谢谢！"}},
           {A::thanks, {"真的太谢谢你了！"}}}}},
        {"es",
         {{{A::question, {"Quedo a la espera de su respuesta, muchas gracias."}},
           {A::request, {"Le agradezco mucho su ayuda."}},
           {A::sorry, {"Le pido disculpas por las molestias."}},
           {A::notice, {"Muchas gracias por su atención."}},
           {A::thanks, {"Se lo agradezco de verdad."}}},
          {{A::question, {"Dime algo cuando puedas, ¡gracias!", "¡Dime cuando puedas!"}},
           {A::request, {"¡Muchas gracias, de verdad!"}},
           {A::sorry, {"Perdona las molestias, de verdad."}},
           {A::notice, {"¡Espero que te venga bien!", "¡Hasta pronto!"}},
           {A::thanks, {"¡Te lo agradezco un montón!"}}}}},
        {"fr",
         {{{A::question, {"Merci d'avance pour votre réponse."}},
           {A::request, {"Je vous remercie d'avance pour votre aide."}},
           {A::sorry, {"Je vous prie de m'excuser pour la gêne occasionnée."}},
           {A::notice, {"Je vous remercie de votre attention."}},
           {A::thanks, {"Je vous remercie sincèrement."}}},
          {{A::question, {"Dis-moi quand tu peux, merci !"}},
           {A::request, {"Merci beaucoup, vraiment !"}},
           {A::sorry, {"Encore désolé, vraiment."}},
           {A::notice, {"J'espère que ça te va !", "À bientôt !"}},
           {A::thanks, {"Merci encore, vraiment !"}}}}},
        {"de",
         {{{A::question, {"Über eine kurze Rückmeldung würde ich mich freuen."}},
           {A::request, {"Vielen Dank im Voraus für Ihre Hilfe."}},
           {A::sorry, {"Bitte entschuldigen Sie die Unannehmlichkeiten."}},
           {A::notice, {"Vielen Dank für Ihr Verständnis."}},
           {A::thanks, {"Ich danke Ihnen sehr herzlich."}}},
          {{A::question, {"Sag einfach Bescheid, wenn du kannst, danke!"}},
           {A::request, {"Das wäre wirklich lieb, vielen Dank!"}},
           {A::sorry, {"Tut mir wirklich leid."}},
           {A::notice, {"Ich hoffe, das passt für dich!", "Bis bald!"}},
           {A::thanks, {"Ganz lieben Dank dafür!"}}}}},
        {"it",
         {{{A::question, {"La ringrazio in anticipo per la risposta."}},
           {A::request, {"La ringrazio molto per l'aiuto."}},
           {A::sorry, {"Mi scuso per il disagio."}},
           {A::notice, {"La ringrazio per l'attenzione."}},
           {A::thanks, {"La ringrazio di cuore."}}},
          {{A::question, {"Fammi sapere quando puoi, grazie!"}},
           {A::request, {"Grazie mille, davvero!"}},
           {A::sorry, {"Scusami davvero."}},
           {A::notice, {"Spero che per te vada bene!", "A presto!"}},
           {A::thanks, {"Grazie di cuore, davvero!"}}}}},
        {"pt",
         {{{A::question, {"Agradeço desde já pela resposta."}},
           {A::request, {"Agradeço muito pela ajuda."}},
           {A::sorry, {"Peço desculpas pelo transtorno."}},
           {A::notice, {"Agradeço pela atenção."}},
           {A::thanks, {"Agradeço de coração."}}},
          {{A::question, {"Me fala quando puder, obrigado!"}},
           {A::request, {"Muito obrigado mesmo!"}},
           {A::sorry, {"Desculpa mesmo, viu?"}},
           {A::notice, {"Espero que fique bom pra você!", "Até mais!"}},
           {A::thanks, {"Obrigado de coração!"}}}}},
        {"vi",
         {{{A::question, {"Khi nào tiện thì báo giúp nhé, cảm ơn nhiều!"}},
           {A::request, {"Phiền bạn giúp nhé, cảm ơn nhiều!"}},
           {A::sorry, {"Thật lòng xin lỗi vì sự bất tiện này."}},
           {A::notice, {"Cảm ơn nhiều!"}},
           {A::thanks, {"Thật sự cảm ơn rất nhiều!"}}},
          {{A::question, {"Khi nào tiện thì báo giúp nha!"}},
           {A::request, {"Giúp mình nha, cảm ơn nhiều!"}},
           {A::sorry, {"Xin lỗi nhiều nha."}},
           {A::notice, {"Cảm ơn nhiều nha!"}},
           {A::thanks, {"Cảm ơn nhiều lắm luôn!"}}}}},
    };
    return tables;
}

// Collects every kind whose pattern finds a match; a text with no courtesy, or an empty one, gives
// an empty set.
std::set<Kind> matching(const std::array<KindPattern, 15>& table, std::string_view text) {
    std::set<Kind> found;
    for (const KindPattern& row : table) {
        if (Find::has(row.pattern, text)) found.insert(row.kind);
    }
    return found;
}

// The line without its closing mark, whole characters kept.
std::string_view withoutLast(std::string_view line) {
    // Counts whole characters rather than bytes, so a multi-byte mark such as "。" goes in one
    // piece. Example: "Thanks!" becomes "Thanks", which `lines` looks for in the draft, so a draft
    // saying "Thanks, Sam" skips that sentence.
    const std::size_t n = platform::characterCount(line);
    return n == 0 ? line : platform::prefixCharacters(line, n - 1);
}

}  // namespace

// Expects one of the 15 enumerators; the cast gives its position in rawValues.
std::string_view rawValue(Kind kind) { return rawValues[static_cast<std::size_t>(kind)]; }

// Linear search by exact, case-sensitive comparison; any other string, such as "Thanks", gives
// nothing.
std::optional<Kind> fromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == raw) return static_cast<Kind>(i);
    }
    return std::nullopt;
}

// Normalizes to NFC first, so decomposed Hangul or accented letters match the composed forms in
// the patterns. Nothing, as opposed to an empty set, means the language has no detectors.
std::optional<std::set<Kind>> kinds(std::string_view text, std::string_view language) {
    if (language == "ko") return matching(korean, platform::nfc(text));
    if (language == "en") return matching(english, platform::nfc(text));
    return std::nullopt;
}

// Adds each aim's kinds onto a greeting; duplicates collapse in the set and view adds nothing.
// Example: aims request and sorry give hello, please, thanks, sorry and understand.
std::set<Kind> fitting(const std::vector<MessageAim>& aims) {
    std::set<Kind> out{Kind::hello};
    for (const MessageAim aim : aims) {
        switch (aim) {
            case A::question: out.insert({Kind::tell, Kind::please}); break;
            case A::request: out.insert({Kind::please, Kind::thanks}); break;
            case A::sorry: out.insert({Kind::sorry, Kind::understand}); break;
            case A::notice: out.insert({Kind::fyi, Kind::understand}); break;
            case A::thanks: out.insert({Kind::thanks, Kind::joy}); break;
            case A::sent: out.insert({Kind::check, Kind::fyi}); break;
            case A::review: out.insert({Kind::thanks, Kind::joy}); break;
            case A::joy: out.insert(Kind::joy); break;
            case A::hard: out.insert(Kind::hard); break;
            case A::meet: out.insert(Kind::care); break;
            case A::way: out.insert({Kind::wait, Kind::care}); break;
            case A::wish: out.insert(Kind::wish); break;
            case A::grief: out.insert(Kind::grief); break;
            case A::ok: out.insert(Kind::agree); break;
            case A::view: break;
        }
    }
    return out;
}

// Only the language code picks the marker; any code without one, "ko" and "en" included, returns
// false before the text is read. Example: French "tu peux venir ?" has no vous, votre, vos or
// veuillez, so it is familiar.
bool familiar(std::string_view rawText, std::string_view language) {
    const Find::Pattern* marker = nullptr;
    if (language == "ja") marker = &politeJa;
    if (language == "es") marker = &politeEs;
    if (language == "fr") marker = &politeFr;
    if (language == "de") marker = &politeDe;
    if (language == "it") marker = &politeIt;
    if (language == "zh") marker = &politeZh;
    if (marker == nullptr) return false;
    return !Find::has(*marker, platform::nfc(rawText));
}

std::vector<std::string> lines(std::string_view rawText, std::string_view rawMessage, std::string_view language,
                               KoreanTone tone) {
    // `text` is the draft the sentences will join, and `message` decides which aims are served;
    // both are normalized so the literal comparisons below see the same code points.
    const std::string text = platform::nfc(rawText);
    const std::string message = platform::nfc(rawMessage);
    // The order of these aims becomes the order of the output.
    std::vector<MessageAim> aims = MessageAims::of(message, language);
    const bool isKorean = language == "ko";
    const bool isEnglish = language == "en";
    if (isKorean && Find::has(laughter, message)) std::erase(aims, A::question);

    Table table;
    if (isKorean) {
        table = tone == KoreanTone::casual ? koreanCasual : tone == KoreanTone::yo ? koreanYo : koreanFormal;
    } else if (isEnglish) {
        table = englishLines;
        // Only the local copy's rows change, and both checks read the message, not the draft.
        for (Row& row : table) {
            if (row.aim == A::question && Find::has(englishAsksOpinion, message)) {
                row.lines = {"Let me know what you think!"};
            }
            if (row.aim == A::notice && Find::has(englishCasual, message)) row.lines = {"Just wanted to let you know!"};
        }
    } else if (const auto other = otherLines().find(language); other != otherLines().end()) {
        // Register is judged from the draft text, not from the message.
        table = familiar(text, language) ? other->second.familiar : other->second.polite;
    } else {
        // A language with no table gets no sentences.
        return {};
    }

    // Kinds the draft already carries; empty for languages without detectors, which then rely on
    // the two textual checks alone.
    const std::set<Kind> present = kinds(text, language).value_or(std::set<Kind>{});
    const std::string lowerText = platform::lowercased(text);
    std::vector<std::string> out;
    for (const MessageAim aim : aims) {
        for (const Row& row : table) {
            if (row.aim != aim) continue;
            for (const std::string_view line : row.lines) {
                // A sentence offered by two aims, such as English "Thank you!" for both question
                // and notice, is added only once.
                if (std::find(out.begin(), out.end(), line) != out.end()) continue;
                // Skips a sentence whose body, with its final mark dropped, already appears
                // verbatim in the draft.
                if (text.find(withoutLast(line)) != std::string::npos) continue;
                if (!isKorean && !isEnglish) {
                    // For the other languages, the first space-separated word stands for the
                    // sentence: if it has at least four characters and appears in the draft,
                    // ignoring case, the sentence is skipped. Example: "Merci d'avance…" gives
                    // "Merci", five characters, so a draft containing "merci" skips it. A line
                    // with no space, as in Chinese or Japanese, uses the whole line.
                    const std::string_view first = line.substr(0, line.find(' '));
                    if (platform::characterCount(first) >= 4 &&
                        lowerText.find(platform::lowercased(first)) != std::string::npos) {
                        continue;
                    }
                }
                // Kinds the candidate sentence itself carries, matched on the sentence as written;
                // always empty for the other languages, so the test below never skips there.
                std::set<Kind> lineKinds;
                if (isKorean) lineKinds = matching(korean, line);
                if (isEnglish) lineKinds = matching(english, line);
                std::set<Kind> rest = lineKinds;
                rest.erase(Kind::please);
                if (!lineKinds.empty()) {
                    if (!rest.empty()) {
                        if (std::all_of(rest.begin(), rest.end(), [&](Kind k) { return present.contains(k); })) continue;
                    } else if (present.contains(Kind::please)) {
                        continue;
                    }
                }
                out.emplace_back(line);
            }
        }
    }
    return out;
}

}  // namespace velmoran::Courtesy
