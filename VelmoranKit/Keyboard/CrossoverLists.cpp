#include "VelmoranKit/Keyboard/CrossoverLists.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

namespace velmoran {

namespace {

constexpr std::string_view latinText =
    "dma dna rna mrna pcr cns ivf icu bmi adhd ocd ptsd std ems emt rn cpr aks eks gke gcp gcs "
    "aws ec vpc vpn vps vm vms vnc rdp ssh ssl tls tcp udp dns dhcp nat lan wan wlan nfc rfid "
    "usb hdd ssd nvme ram rom cpu gpu tpu npu fpga asic soc pcb psu ups rgb cmyk hdr sdr hdmi "
    "dp dvi vga oled lcd led qhd uhd fhd wqhd fps hz ghz mhz kb mb gb tb pb kbps mbps gbps iot "
    "ar vr xr mr ai ml dl nlp llm gpt rag cnn rnn lstm gan svm knn pca sql db dbs rds s3 sqs "
    "sns sdk api apis cli gui ui ux ide ci cd pr prs mr mrs qa sla slo sli kpi okr roi roas cac "
    "ltv arr mrr ctr cpc cpm cpa cvr seo sem smb b2b b2c saas paas iaas crm erp cms dms lms hr "
    "hrd cs csm pm pmo po cto ceo cfo coo cmo cpo cso vp svp evp md dm dms bd gtm mvp poc rfp "
    "rfq nda msa sow loi mou ipo vc pe lp gp etf fx fomc gdp cpi ppi bps eps per pbr roe roa "
    "ebitda capex opex pnl usd krw jpy eur gbp cny hkd sgd twd thb vnd idr inr aud cad chf nzd "
    "mxn brl rub try btc eth xrp sol usdt usdc nft dao defi icn gmp pus cju nrt hnd kix lax jfk "
    "sfo sea lhr cdg hkg sin bkk taipei nyc la sf dc uk usa eu un nato imf who wto oecd fbi cia "
    "nsa nasa esa fda cdc dhl ups fedex usps ems sms mms rcs lte gsm cdma esim imei otp pin mfa "
    "sso sms tv dvd cd atm pos qr pdf doc docx ppt pptx xls xlsx csv txt zip rar png jpg jpeg "
    "gif svg mp3 mp4 mov avi html css js ts jsx tsx php py rb cpp http https ftp url urls uri "
    "xml json yaml toml md regex src img href div css px em rem vh vw btn nav env cfg conf "
    "config repo repos git gh npm pnpm yarn pip brew apt sudo chmod chown grep awk sed tmux zsh "
    "bash vim vscode kube k8s helm ecs ecr iam arn cdn dkim spf dmarc mx cname txt ttl ssl cert "
    "certs rsa aes sha md5 jwt oauth oidc saml cors csrf xss sqli ddos cve owasp rn fyi btw imo "
    "imho tbh ngl idk idc idgaf iirc afaik afk brb bbl ttyl gtg g2g omw otw omg omfg wtf wth "
    "lol lmao lmfao rofl smh ffs fml tfw mfw ikr istg icymi tldr tl dr eta etd asap eod eow eom "
    "cob ooo wfh pto rsvp tbd tba tbc np nvm jk jks gg ggs ggwp gl hf glhf ez gj wp nt ns mvp "
    "noob pvp pve npc rpg mmorpg fps moba rng dps hp mp xp lvl cd cds aoe cc buff nerf op og "
    "goat gm gn gnight hbd ily ilysm imy ty tysm tyt thx thnx tks pls plz plss sry srsly rly "
    "ppl bc cuz coz cos tho thru abt b4 u ur urs ya yr yrs wk wks mo mos hr hrs min mins sec "
    "secs tmr tmrw tmw tom tonite tn rn mon tue tues wed thu thur thurs fri sat sun jan feb mar "
    "apr jun jul aug sep sept oct nov dec bday bf bff gf bffs hw hmwk qs hq fr frfr ong nah yea "
    "yeh yep yup nope ok okk kk k hm hmm hmmm mm mmm uh uhh um umm aw aww ew eww ooh oof psh "
    "pfft shh tsk meh yay woo woot huh eh ehh ah ahh oh ohh ugh argh grr brr zzz dm dms pm pms "
    "rt rts ff fb ig yt tt tg wa sc snap irl url fomo yolo tbt ootd grwm pov asmr vlog mukbang "
    "kpop jpop kdrama bts exo nct skz txt ive twice nmixx aespa sg bg gg cb mv mc dj mma nba "
    "nfl mlb nhl ufc epl ucl fifa wbc kbo sfw nsfw nsfl ama eli5 til tifu aita oc op diy faq "
    "faqs tos eula gdpr hipaa iso ansi ieee rfc spec specs dept mgr mgmt govt natl intl info "
    "intro demo promo pics pic vid vids app apps dev devs prod stg qa uat rc ga alpha beta req "
    "reqs res ack nack sync async msg msgs txn txns acct accts amt qty sku asin upc isbn mfg "
    "pkg pkgs lib libs dep deps ref refs def defs func fn fns var vars val vals int str bool "
    "obj arr ptr idx len num cnt sum avg std var dev max min abs rand ctx cfg mgr svc srv ctrl "
    "alt cmd del esc fwd rev dup tmp temp prev cur curr nxt init exec proc sys usr lib bin etc "
    "opt www dir dirs fmt fmts lint cls obj ops devops sre soc cicd eda etl elt olap oltp bi dw "
    "kfc bhc bbq cgv gs cu cj lg sk kt lgu ktx srt skt hmm hd kia bmw vw tsmc amd arm intel ibm "
    "hp dell asus lg msi nvidia qcom sap adp kpmg pwc ey bcg ubs hsbc jpm gs ms rbc nbc abc cbs "
    "cnn bbc espn hbo mbc kbs sbs jtbc tvn ebs ytn dnd rma rks gma gmas gpa gre gmat lsat mcat "
    "sat act toeic toefl ielts opic phd mba bsc msc ba bs ma jd llm hs ms es uni kaist snu "
    "yonsei mit ucla usc nyu cmu gt dmz jsa mou rok dprk prc roc uae ussr wwi wwii bc ad bce ce "
    "ac dc ev evs suv rv atv mpg mph kph rpm hp psi abs gps tmi vip rip aka etc eg ie vs ps nb "
    "re fw fwd cc bcc attn asst assoc corp inc ltd llc co bros sr jr mr mrs ms dr st ave blvd "
    "apt ste fl rm po hwy rd";

constexpr std::string_view koreanText =
    "ㅜㅠ ㅠㅜ ㅜㅜ ㅠㅠ ㅡㅡ ㅗㅗ ㅓㅓ ㅏㅏ ㅇㅇ ㄴㄴ ㄱㄱ ㄷㄷ ㅋㅋ ㅎㅎ ㅋㅎ ㅎㅋ ㅂㅂ ㅃㅃ ㅉㅉ ㅊㅊ ㅌㅌ ㅍㅍ ㅈㅈ ㅅㅅ ㄹㄹ ㄱㅅ ㄳ ㅄ ㅇㅋ ㅇㅎ ㅇㅉ "
    "ㅇㅈ ㅇㄷ ㅇㄴ ㅇㅅ ㅇㅂ ㅇㄹ ㅈㅅ ㅈㅂ ㅈㄹ ㅈㄴ ㅈㅁ ㅈㅇ ㅊㅋ ㅊㅅ ㅎㅇ ㅎㄷ ㅎㄱ ㅎㄹ ㅂㅇ ㅂㄹ ㅂㅅ ㅅㄱ ㅅㅂ ㅅㄹ ㅅㅌ ㅁㄹ ㅁㅊ ㅁㅇ ㅁㅈ ㄱㅊ "
    "ㄱㄷ ㄱㅇ ㄱㅈ ㄱㄴ ㄲㅂ ㄲㅈ ㄴㅇ ㄴㄱ ㄹㅇ ㄹㄷ ㄷㅊ ㄷㄱ ㅌㅊ ㅍㅇ ㅃㄹ ㅎㄷㄷ ㅇㄱㄹㅇ ㄱㅇㄷ ㄱㅆ ㅎㅇㅌ ㅍㅇㅌ ㅅㄹㅎ ㅂㄱㅅㄷ ㅇㅅㅇ ㅇㅁㅇ ㅇㅂㅇ "
    "ㅍㅅㅍ ㅍㅂㅍ ㅎㅅㅎ ㅎㅂㅎ ㅎㅁㅎ ㅇㅈㅇ ㅁㅅㅁ ㅠㅁㅠ ㅜㅁㅜ ㅠㅅㅠ ㅜㅅㅜ ㅡㅅㅡ ㅡㅁㅡ ㅡㅂㅡ ㅠㅂㅠ ㅜㅂㅜ ㄱㅅㄱㅅ ㄱㄷㄱㄷ ㄱㅊㄱㅊ ㅊㅋㅊㅋ ㅇㅋㅇㅋ "
    "ㅇㅈㅇㅈ ㅁㅊㅁㅊ ㅋㅎㅋㅎ ㅎㅇㅎㅇ ㅅㄱㅇ ㄱㅅㅇ ㅈㅅㅇ ㅊㅋㅇ ㅇㄴㅇ ㅎㅇㅇ ㄴㄴㅇ ㅇㅋㅇ ㅂㅇㅇ ㅇㅉㄹㄱ ㅇㅉㅇ ㅅㅅㅅ ㄱㄱㄱ ㄷㄷㄷ ㄴㄴㄴ ㅇㅇㅇ ㅃㅃㅇ "
    "ㅈㄱㄴ ㄴㄱㄴ ㅁㅊㄴ ㅁㅅㅎ ㄹㄱㄴ ㄹㅈㄷ ㄱㅁㄷ ㅅㅁㄷ";

constexpr std::string_view countersText =
    "시간 시 분 초 일 월 개월 년 주일 주 명 개 만원 천원 원 층 번째 번 살 대 장 권 잔 병 마리 인분 인 호 동 차 회 배 위 등 학년 학기 반 교시 프로 "
    "퍼센트 퍼 키로 박 쪽 가지 군데 시쯤 시반 시경 분쯤 분만 일째 달";

constexpr std::string_view afterCountersText =
    "에 은 는 이 가 을 를 도 만 로 쯤 전 후 반 째 까지 부터 에서 이요 이야 이에요 입니다 이나 씩 동안 짜리 의 정도 정도요 이면 면 요 에요 뒤 안에 이상 "
    "이하 이고 인데";

constexpr std::string_view gluedText =
    "처럼 에 에서 에게 에겐 에는 에도 에선 으로 로 으론 론 으로는 로는 으로도 로도 까지 부터 만 도 은 는 이 가 을 를 이랑 랑 하고 보다 이나 나 의 과 와 "
    "한테 한테서 께 께서 마다 밖에 조차 마저 뿐 대로 만큼 쯤 정도 이요 이에요 예요 입니다 이야 야 이고 고 이면 면 인데 이라 라 이라고 라고 이라서 라서 이지 "
    "지 이죠 죠 이네 네 씩 짜리 같은 같이 보다는 라도 이라도 이든 든 이며 며 이지만 지만 용 전용 버전 모델 폰 앱 쪽 때 때문에 덕분에 관련 기준 이후 이전 "
    "전 후 중 내 안 밖 위 아래 사이 대신 위해 통해 하는 한 할 해서 해요 했어 해 하고";

constexpr std::string_view particlesText =
    "은는이가을를로에도랑만의으";

constexpr std::string_view unitsText =
    "am pm st nd rd th km kg cm mm mg ml gb mb kb tb hz mph kph fps dpi px em rem min mins sec "
    "secs hr hrs yr yrs lb lbs oz ft in x k m g d h s p w v usd krw eur jpy gbp aud cad chf cny "
    "pcs pt pts bn mn ish";

constexpr std::string_view tailsText =
    "com net org kr co io dev app me ai jp cn us uk de fr eu edu gov info biz tv gg ly so xyz "
    "go or ac pe re ne jpg jpeg png gif pdf doc docx xls xlsx ppt pptx txt md csv zip tar gz "
    "mp3 mp4 mov avi heic svg hwp hwpx html htm css js ts jsx tsx json xml yml yaml py rb go rs "
    "sh sql swift java kt cpp log env ini conf lock";

constexpr std::string_view labelsText =
    "id ids pw pwd pass passwd password passcode passphrase login user username userid account "
    "acct email e-mail mail wifi wi-fi ssid pin otp token key code url link host domain http "
    "https www ftp ssh scp git checkout branch merge push pull clone commit cd mv cp rm ls cat "
    "touch mkdir ping curl wget npm pnpm yarn npx brew pip docker kubectl sudo grep vim nano "
    "open source export import 아이디 비번 비밀번호 패스워드 패스 암호 이메일 메일 계정 와이파이 인증번호 로그인 닉네임 닉 주소 도메인 링크 "
    "인스타 카톡아이디 유저네임";

std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

CrossoverList words(std::string_view text) {
    const auto all = pieces(text);
    return {all.begin(), all.end()};
}

}  // namespace

namespace CrossoverShort {

const CrossoverList& latin() {
    static const CrossoverList list = words(latinText);
    return list;
}

const CrossoverList& korean() {
    static const CrossoverList list = words(koreanText);
    return list;
}

bool isOne(std::string_view text, const CrossoverTongue& tongue) {
    if (text.empty()) return false;
    if (tongue.language.code == "ko") return korean().contains(platform::nfc(text));
    if (tongue.script() == 1u) return latin().contains(platform::nfc(platform::lowercased(text)));
    return false;
}

}  // namespace CrossoverShort

namespace CrossoverAround {

const std::vector<std::string>& counters() {
    static const std::vector<std::string> list = pieces(countersText);
    return list;
}

const CrossoverList& afterCounters() {
    static const CrossoverList list = words(afterCountersText);
    return list;
}

const CrossoverList& glued() {
    static const CrossoverList list = words(gluedText);
    return list;
}

const CrossoverList& particles() {
    static const CrossoverList list = [] {
        CrossoverList made;
        for (const auto c : platform::characters(particlesText)) made.emplace(c);
        return made;
    }();
    return list;
}

const CrossoverList& units() {
    static const CrossoverList list = words(unitsText);
    return list;
}

const CrossoverList& tails() {
    static const CrossoverList list = words(tailsText);
    return list;
}

const CrossoverList& labels() {
    static const CrossoverList list = words(labelsText);
    return list;
}

}  // namespace CrossoverAround

}  // namespace velmoran
