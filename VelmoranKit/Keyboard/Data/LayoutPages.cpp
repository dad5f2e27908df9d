// Generated data: do not edit by hand (see README in this folder).
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"

namespace velmoran::KeyboardData {

namespace {
struct Page {
    std::string_view id;
    std::string_view text;
};
constexpr Page pages[] = {
        {"p0", R"page(q w e r t y u i o p
a s d f g h j k l
⇧51.3 z x c v b n m ⌫51.7
=w w ŵ
=e ë é e è ê ě ẽ ē ė ę
=r r ř
=t t ț ť þ
=y ÿ ŷ ý y
=u ų ů ű ũ ü ú ù u û ǔ ū
=i į ı ī ĩ ï í ì i î ǐ
=o ő ō õ ø œ ǒ ö ó ò o ô
=a a à á â ä ǎ ⏎ æ ã å ā ă ą
=s s ß ş ș ś š
=d d ď ð
=g g ğ ġ
=h h ħ
=k ķ k
=l ľ ļ ł l
=z z ź ž ż
=c c ç ć č ċ
=n ň ņ ń ñ n
^s S ẞ Ś Š Ş Ș)page"},
        {"p1", R"page(1 2 3 4 5 6 7 8 9 0
- / : ; ( ) ¤ & @ "│”
⇧51.3 . , ? ! '│’ ⌫51.7
=0 ° 0
=- - – — •
=/ / \
=& & §
=" « » „ “ ” "
=. . …
=? ? ¿
=! ! ¡
=' ` ‘ ’ ')page"},
        {"p2", R"page([ ] { } # % ^ * + =
_ \ | ~ < > ¤1 ¤2 ¤3 •
⇧51.3 . , ? ! '│’ ⌫51.7
=% % ‰
== ≈ ≠ =
=. . …
=? ? ¿
=! ! ¡
=' ` ‘ ’ ')page"},
        {"p5", R"page(@69 ~38.3 p y f g c r l ⌫57.7
@-0 ~38.3 a o e u i d h t n s
@49.7 ~38.3 ⇧49.7 q j k x b m w v z
=y ÿ ŷ ý y
=g g ğ ġ
=c ċ ć c ç č
=r r ř
=l ľ ļ ł l
=a a à á â ä ǎ ⏎ æ ã å ā ă ą
=o ő ò o ó ô ö ǒ œ ø õ ō
=e ë é e è ê ě ẽ ē ė ę
=u ų ü ú ù u û ǔ ũ ū ű ů
=i ĩ ï í ì i î ǐ ī ı į
=d d ď ð
=h h ħ
=t ť t ț þ
=n ň ņ ń ñ n
=s š ś ș ş ß s
=k ķ k
=w w ŵ
=z ż ž ź z
^s Ș Ş Š Ś ẞ S)page"},
        {"p35", R"page(q≔ㅂ⇧ㅃ w≔ㅈ⇧ㅉ e≔ㄷ⇧ㄸ r≔ㄱ⇧ㄲ t≔ㅅ⇧ㅆ y≔ㅛ u≔ㅕ i≔ㅑ o≔ㅐ⇧ㅒ p≔ㅔ⇧ㅖ
a≔ㅁ s≔ㄴ d≔ㅇ f≔ㄹ g≔ㅎ h≔ㅗ j≔ㅓ k≔ㅏ l≔ㅣ
⇧51.3 z≔ㅋ x≔ㅌ c≔ㅊ v≔ㅍ b≔ㅠ n≔ㅜ m≔ㅡ ⌫51.7
=q ㅂ ㅃ
=w ㅈ ㅉ
=e ㄷ ㄸ
=r ㄱ ㄲ
=t ㅅ ㅆ
=o ㅒ ㅐ
=p ㅖ ㅔ
^q
^w
^e
^r
^t
^o
^p)page"},
        {"p76", R"page(@19.7 ק ר א ט ו ן ם פ ⌫49.7
ש ד ג כ ע י ח ל ך ף
ז ס ב ה נ מ צ ת ץ
=ק ק קּ
=א אָ אַ א
=ט ט טּ
=ו ו וֹ וֺ וּ
=ן ן ןּ
=ם ם םּ
=פ פֿ פּ פ
=ש ש שׂ שּׂ שׁ שּׁ
=ד ד דּ
=ג ג ג׳ גּ
=כ כ כּ כֿ
=י ײַ יִ יּ י
=ח ח׳ ח
=ל לּ ל
=ך ךּ ך
=ף ףּ ף
=ז ז ז׳ זּ
=ס ס סּ
=ב ב בּ בֿ
=ה ה הּ
=נ נ נּ
=מ מ מּ
=צ צּ צ׳ צ
=ת תּ ת׳ ת
=ץ ץּ ץ׳ ץ)page"},
        {"p77", R"page(1 2 3 4 5 6 7 8 9 0
- / : ; )│( (│) ¤ & @ ״
⇧51.3 . , ? ! ׳ ⌫51.7
=0 ° 0
=- - ־ – — •
=/ / \
=& & §
=״ » « „ ” “ " ״
=. . …
=, ,
=? ? ¿
=! ! ¡
=׳ ‘ ’ ' ׳)page"},
        {"p121", R"page(%49.38
க ங ச ஞ ட அ ஆ இ
ண த ந ப ம ஈ உ ஊ
ய ர ல வ ழ எ ஏ ஐ
ள ற ன ஜ ஶ ஒ ஓ ஔ
@-0 ஷ ஸ ஹ க்ஷ ஶ்ரீ ஃ ் ⌫49
=க க
=ச ச
=அ அ
=ஆ ஆ ா
=இ ி இ
=ஈ ஈ ீ
=உ உ ு
=ஊ ூ ஊ
=எ எ ெ
=ஏ ஏ ே
=ஐ ை ஐ
=ஒ ஒ ொ
=ஓ ஓ ோ
=ஔ ௌ ஔ
=்   ்)page"},
        {"p122", R"page(௧ ௨ ௩ ௪ ௫ ௬ ௭ ௮ ௯ ௦
1 2 3 4 5 6 7 8 9 0
[ ] < > # % ~ * + =
- / : ; ( ) ¤ ௹ @ "│”
~39.4 @-0 . , । ॥ ? ! ௐ ௳ '│’ ⌫39.7
=1 1
=2 2
=3 3
=4 4
=5 5
=6 6
=7 7
=8 8
=9 9
=0 ° 0
=% % ‰
== ≈ ≠ =
=- - – — •
=/ / \
=" « » „ “ ” "
=. . …
=? ? ¿
=! ! ¡
=' ` ‘ ’ ')page"},
};
}  // namespace

std::optional<std::string_view> pageText(std::string_view id) {
    for (const Page& page : pages)
        if (page.id == id) return page.text;
    return std::nullopt;
}

}  // namespace velmoran::KeyboardData
