/*
 * Decides whether short Korean or English phrases name a person, and picks the owner out of
 * English possessives. Word tables are space-separated literals, split once on first use into sets
 * of views. `isName` tests one Hangul word against given-name, surname and name-syllable sets,
 * with lists of common words and places as vetoes. `personKo` strips possessive openers, kinship
 * words, job titles and honorific endings before calling `isName`. `personEn` accepts up to three
 * English words through titles, name lists, romanised Korean syllables or capitalisation, and
 * `owner` strips a possessive ending and tests what is left.
 */
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Text/Names.hpp"

#include <array>
#include <utility>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Names {

namespace {

// --- tables ------------------------------------------------------------------

constexpr std::string_view kinKoWords =
    "엄마 아빠 어머니 아버지 어무니 아부지 할머니 할아버지 외할머니 외할아버지 언니 오빠 누나 형 동생 여동생 "
    "남동생 이모 고모 삼촌 외삼촌 숙모 작은아빠 큰아빠 작은엄마 큰엄마 이모부 고모부 장모님 장인어른 시어머니 "
    "시아버지 어머님 아버님 형수님 매형 형부 처제 처남 남편 아내 와이프";

// Two-syllable surnames. `isName` compares the first six bytes of a word, that is its first two
// syllables, against them.
constexpr std::string_view familyPairsWords =
    "남궁 황보 제갈 선우 독고 사공 서문 동방";

// Two-syllable given names. They are matched against a whole two-syllable word, or against what
// follows a one-syllable surname.
constexpr std::string_view givenWords =
    "민지 지훈 지원 서연 서준 도윤 시우 하준 예준 주원 지호 지우 준서 건우 우진 선우 현우 서진 연우 유준 정우 "
    "승우 승현 준혁 은우 지환 승민 유진 지안 이준 시윤 민준 서윤 하은 하윤 윤서 채원 지유 수아 지아 다은 은서 "
    "예은 소율 예린 수빈 지민 채은 유나 서현 시은 민서 다인 예원 하린 소윤 가은 나은 연서 시아 서우 유주 수민 "
    "주아 민주 예나 사랑 이서 하율 아윤 아린 지율 리아 나윤 세아 다연 혜원 아인 채윤 민수 철수 영희 영수 영철 "
    "영호 영숙 영자 순자 정숙 미숙 경숙 정희 명희 미경 은경 은정 은주 은영 은희 은미 은지 은혜 은비 은별 은채 "
    "은솔 현정 현주 현진 현지 현수 현아 현경 현미 현희 현석 현준 현서 현민 현철 현호 현욱 현태 현식 현숙 지영 "
    "지현 지연 지은 지혜 지수 지선 지숙 지성 지용 지석 지웅 지완 지윤 지효 지예 지나 수진 수정 수연 수현 수지 "
    "수경 수미 수영 수희 수인 수호 수철 수찬 미영 미정 미진 미선 미연 미희 미라 미나 미주 미래 혜진 혜영 혜정 "
    "혜경 혜선 혜미 혜림 혜지 혜리 혜수 혜연 혜인 혜란 보라 보영 보미 보경 보람 보현 보연 유리 유미 유정 유경 "
    "유선 유빈 유림 유민 유안 유찬 유하 성민 성호 성진 성훈 성현 성수 성우 성준 성철 성욱 성재 성환 성원 성일 "
    "성은 성희 성규 성태 성필 상민 상훈 상현 상우 상철 상호 상진 상욱 상원 상희 상준 상규 상일 동현 동훈 동진 "
    "동욱 동우 동민 동원 동수 동희 동준 동건 동규 동환 동혁 동호 재현 재훈 재민 재원 재석 재영 재호 재욱 재우 "
    "재준 재혁 재희 재윤 재범 재성 재진 재형 재환 재철 재용 정민 정훈 정현 정호 정수 정은 정아 정연 정원 정진 "
    "정환 정욱 정미 정화 정순 정인 정임 정혜 정윤 정혁 정식 정석 정빈 정태 정규 정선 정란 정음 태현 태훈 태영 "
    "태민 태호 태우 태윤 태준 태희 태경 태양 태성 태원 태욱 태환 태형 태규 태웅 태연 태리 승호 승훈 승준 승환 "
    "승원 승재 승희 승연 승아 승혜 승욱 승수 승진 승기 승태 승철 승주 승규 승빈 승윤 용준 용호 용수 용우 용민 "
    "용석 용진 용훈 용환 용재 용현 종현 종훈 종민 종수 종호 종석 종우 종원 종혁 종윤 종철 종욱 종서 진우 진호 "
    "진수 진영 진희 진아 진주 진경 진성 진혁 진석 진욱 진환 진원 진규 진화 진서 진솔 기현 기훈 기민 기호 기석 "
    "기태 기범 기영 기웅 기원 기준 기찬 기수 기철 준호 준영 준수 준형 준희 준우 준석 준기 준원 준성 준환 준태 "
    "준상 준열 준하 준용 광수 광호 광현 광민 광석 광일 광진 광희 경민 경호 경수 경훈 경아 경희 경미 경은 경진 "
    "경자 경화 경태 경준 경철 경선 경란 경현 경연 경원 병호 병준 병수 병훈 병철 병현 병욱 병찬 윤아 윤정 윤지 "
    "윤희 윤주 윤진 윤호 윤석 윤성 윤재 윤기 윤수 윤경 윤미 윤하 윤슬 윤채 윤우 윤찬 윤후 소연 소영 소희 소정 "
    "소민 소현 소진 소라 소미 소은 소이 소원 소담 소유 세영 세현 세진 세희 세연 세훈 세민 세은 세준 세원 세윤 "
    "세정 세라 세인 세호 선영 선희 선미 선아 선경 선주 선정 선화 선호 선민 선율 선혜 선자 선옥 선욱 선재 명수 "
    "명진 명호 명준 명훈 명주 명숙 명자 나연 나영 나리 나라 나희 나래 나경 나현 나정 나미 나율 다혜 다영 다현 "
    "다솜 다빈 다경 다희 다미 다온 다율 다정 다원 도현 도훈 도영 도준 도연 도희 도경 도은 도원 도하 도진 도형 "
    "도언 도아 라희 라온 라엘 로아 로운 리나 리안 채영 채린 채연 채현 채아 채희 채민 채빈 하나 하영 하늘 하연 "
    "하진 하람 하정 하온 하솔 하경 하민 하빈 하임 하루 해린 해인 해원 해진 해주 해준 해성 해수 효진 효정 효주 "
    "효민 효리 효은 효선 효린 효원 효빈 효재 효준 효섭 희진 희정 희수 희연 희주 희선 희영 희원 희재 희경 희망 "
    "희준 희철 희찬 희성 가영 가현 가희 가연 가람 가인 가온 건호 건희 건영 건형 건욱 규리 규현 규민 규진 규호 "
    "규원 규빈 규태 규영 규연 금희 금숙 길동 남희 남준 남수 남규 누리 단비 달래 대현 대호 대성 대훈 대영 대민 "
    "대한 대원 덕수 두리 란희 래원 만수 무진 문희 문수 바다 범수 범준 범석 별이 보검 복순 봄이 빛나 산하 새롬 "
    "새별 새봄 설아 설희 솔이 솔비 송이 숙자 숙희 순영 순희 순옥 슬기 슬아 슬비 시현 시영 시온 시원 시연 시후 "
    "시율 시호 신영 신혜 신애 신우 아라 아름 아영 아현 아람 아진 안나 애리 애란 애자 애경 양희 여진 여울 연주 "
    "연희 연경 연아 연지 연수 연정 연재 연호 연진 연두 영민 영진 영준 영훈 영미 영은 영주 영선 영아 영란 영옥 "
    "영순 영재 영우 영환 영석 영일 영길 영남 영광 영웅 영채 예지 예림 예슬 예진 예빈 예서 예성 예찬 예훈 예주 "
    "예솔 예영 예담 예봄 오현 옥자 옥희 완수 우석 우성 우현 우영 우빈 우주 우림 우람 우찬 우혁 우재 우정 원석 "
    "원준 원희 원영 원호 원빈 원진 원재 원태 원우 원일 윤혁 의진 이나 이든 이안 이솔 이현 이한 이슬 이룸 인영 "
    "인수 인호 인철 인경 인혜 인선 인애 인성 인재 인하 일환 자영 자현 장미 제니 제이 제인 주연 주영 주현 주희 "
    "주호 주은 주혜 주형 주성 주환 주미 주리 주찬 주하 중기 중현 찬호 찬영 찬희 찬우 찬미 찬혁 찬열 찬민 창민 "
    "창호 창수 창현 창희 창욱 창훈 철민 철호 철우 초롱 초희 춘자 충현 탐희 파랑 필립 필준 학수 한나 한별 한솔 "
    "한울 한비 한결 한길 한빛 한수 한영 한준 한희 향기 향미 허준 형준 형석 형민 형우 형진 형욱 형수 형주 형철 "
    "혜성 호준 호진 호영 호연 호석 호성 홍석 홍준 화영 화정 환희 환호 훈민 휘성 휘재 흥민 희동";

// Titles, places, times and other everyday words. Each match is whole-word, and it vetoes both a
// whole word and the given-name part after a surname.
constexpr std::string_view notGivenWords =
    "선생 교수 사장 부장 과장 차장 대리 팀장 실장 이사 상무 전무 대표 원장 회장 소장 국장 반장 조장 총장 교장 "
    "점장 기사 작가 감독 의사 간호사 변호사 판사 검사 고객 손님 담당 담당자 관리자 주인 집주인 건물주 사모 "
    "원어민 선배 후배 동료 친구 애인 지인 신랑 신부 학생 학부모 신입 막내 장남 장녀 가족 식구 이웃 주민 시민 국민 "
    "회원 직원 사원 주임 인턴 알바 가수 배우 선수 코치 아이돌 병원 학원 공원 유치원 어린이집 회사 사무실 본사 "
    "지사 지점 가게 식당 호텔 숙소 펜션 카페 학교 대학 도서관 은행 미용실 세탁소 약국 편의점 마트 시장 백화점 "
    "극장 영화관 체육관 수영장 예식장 행사장 결혼식장 장례식장 회의장 공항 역 정류장 주차장 관리실 경비실 "
    "부동산 구청 시청 동사무소 주민센터 경찰서 소방서 우체국 택배 배송 배송지 물류 운송 화물 시댁 처가 친정 본가 "
    "자취방 기숙사 고시원 아파트 오피스텔 빌라 원룸 매장 창고 공장 교회 성당 절 사찰 유학원 여행사 대사관 영사관 "
    "거래처 업체 협력사 고객사 하청 외주 인사팀 총무팀 지원팀 운영팀 영업팀 개발팀 마케팅 전화 휴대폰 핸드폰 "
    "이메일 메일 주소 번호 연락처 계좌 카드 비밀 인증 여권 주민등록 사업자 면허 차량 좌석 대기 와이파이 노션 "
    "접수 문의 사건 모델 제품 시리얼 페이지 홈페이지 사이트 아이피 지갑 예약 주문 송장 운송장 편명 항공편 버스 "
    "지하철 택시 기차 사물함 현관 방 호실 동호수 층 우편 우편함 선물 박스 물건 상품 청첩장 초대장 링크 영상 강의 "
    "수업 시험 과제 자료 문서 서류 계약서 이력서 영수증 명함 오늘 내일 모레 어제 나중 이따 지금 방금 아까 오전 "
    "오후 저녁 아침 점심 주말 평일 새벽 다음 이번 지난 매일 매주 가끔 자주 항상 언제 어디 누구 무엇 뭐 왜 어떻게 "
    "모두 전부 전체 아무 아무나 모든 다른 같은 새 옛날 원래 진짜 정말 빨리 얼른 조금 잠깐 우리 너희 저희 너네 "
    "걔네 자기 당신 본인 서로 상대 상대방 그분 이분 저분 그쪽 저쪽 이쪽 여기 거기 저기 맛집 꽃집 빵집 술집 고깃집 "
    "피자집 치킨집 국밥집 가정 지하 지상 지역 지방 서울 부산 인천 대구 광주 대전 울산 제주 수원 성남 용인 주소지 "
    "근무지 거주지 사업장 현장 공사장 정비소 주유소 충전소 판매자 구매자 발신자 수신자 보호자 환자 대표자 "
    "책임자 작성자 신청자 참석자 참가자 당첨자 사진 시진 우수 실수 점수 신수 주의 유의 주제 부제 수제 이제 문제 "
    "숙제 전시 공연 공지 공사 공부 공개 공용 공통 주요 중요 필요 수요 소요 정보 정리 정산 정류 정문 후문 본문 "
    "전문 지문 신문 설문 상담 상금 상장 주장 현금 현재 현황 인사 인원 인력 인기 인상 사인 확인 개인 원인 성인 "
    "노인 외국인";

// A single English word from this list always counts as a person.
constexpr std::string_view kinEnWords =
    "mom mum mommy mama mother dad daddy papa father grandma grandpa grandmother grandfather granny nana wife husband brother sister son daughter fiance "
    "fiancee girlfriend boyfriend";

// A leading word that marks the words after it as a name. Grandma and grandpa appear here and in
// the kin list, so they work both alone and in front of a name.
constexpr std::string_view titlesWords =
    "aunt auntie uncle dr mr mrs ms miss grandma grandpa";

// Checked only against the first typed word, after any title.
constexpr std::string_view givenEnWords =
    "aaron abby abigail adam adrian aidan alan albert alex alexa alexander alexis alfred alice alicia allison alyssa amanda amber amy ana andrea andrew andy "
    "angel angela anita ann anna anne annie anthony antonio aria ariana arthur ashley ashton audrey austin ava avery barbara barry becca becky bella ben "
    "benjamin bernard beth betty beverly bill billy blake bob bobby bonnie brad bradley brandon brenda brent brett brian brianna brittany brooke bruce bryan "
    "caleb cameron carl carla carlos carmen carol caroline carter casey cassie catherine cathy charles charlie charlotte chase chelsea cheryl chloe chris "
    "christian christina christine christopher claire clara cody cole colin connor cooper corey craig crystal curtis cynthia daisy dale dan dana daniel "
    "daniela danielle danny daphne darren dave david dawn dean deborah debbie dennis derek diana diane diego donald donna doris dorothy doug douglas drew "
    "dylan earl eddie edgar edward elaine eleanor elena eli elijah elizabeth ella ellen ellie emily emma eric erica erik erin ernest esther ethan eugene eva "
    "evan evelyn faith fiona frances francis frank fred gabriel gabby gary george gerald gina gloria grace grant greg gregory hailey haley hannah harold "
    "harper harry heather hector helen henry holly howard hugo ian ingrid irene isaac isabel isabella isla ivan ivy jack jackie jackson jacob jade jake james "
    "jamie jan jane janet janice jared jasmine jason jay jean jeff jeffrey jen jenna jennifer jenny jeremy jerome jerry jesse jessica jill jim jimmy joan "
    "joanna joe joel john johnny jon jonathan jordan jorge jose joseph josh joshua joyce juan judith judy julia julian julie june justin kai karen karl kate "
    "katherine kathleen kathy katie kayla keith kelly ken kenneth kenny kevin kim kimberly kirsten kristen kyle lara larry laura lauren lea leah lee leo leon "
    "leonard leslie levi liam lila lily linda lisa liz logan lois lori louis louise lucas lucy luis luke luna lydia lynn mackenzie maddie madison maggie marc "
    "marcus margaret maria marie marilyn mario marissa mark martha martin marvin mary mason mateo matt matthew maureen max maya megan mel melanie melissa mia "
    "michael michelle miguel mike mila miles mina miranda mitchell molly monica morgan nadia naomi natalie natasha nate nathan neil nicholas nick nicole nina "
    "noah nolan nora norman olive oliver olivia omar oscar owen paige pamela patricia patrick paul paula pedro penny peter phil philip phoebe priya rachel "
    "ralph ramon randy ravi ray raymond rebecca regina ricardo richard rick ricky riley rita rob robert robin rodney roger ron ronald rosa rose ross roy "
    "russell ruth ryan sabrina sadie sally sam samantha samuel sandra sara sarah savannah scott sean sebastian sergio seth shannon sharon shawn sheila "
    "shirley sienna simon skylar sofia sonia sophia sophie stacy stan stella stephanie stephen steve steven stuart sue susan suzanne sydney tara taylor ted "
    "teresa terry theo theresa thomas tiffany tim timothy tina todd tom tommy toni tony tracy travis trevor tyler valerie vanessa vera veronica vicky victor "
    "victoria vincent violet virginia wade walter wanda wayne wendy wesley will william willow wyatt yasmin yusuf zach zachary zoe zoey mei ming wei xin ling "
    "yan hao chen hiroshi yuki kenji sakura haruto aiko takashi naoki anjali arjun rahul neha sanjay fatima ahmed mohammed ali layla hassan nguyen linh minh "
    "thao olga dmitri svetlana igor natalia lars sven freya pierre luc celine hans greta giulia marco lorenzo";

// Checked only against the second word of exactly two.
constexpr std::string_view familyEnWords =
    "kim lee park choi jung chung kang cho yoon jang lim han oh seo shin kwon hwang ahn song ryu yoo hong moon yang son bae baek heo nam shim noh kwak cha "
    "joo woo smith johnson williams brown jones garcia miller davis rodriguez martinez hernandez lopez gonzalez wilson anderson thomas taylor moore jackson "
    "martin perez thompson harris clark lewis robinson walker nguyen tran chen wang li zhang liu patel singh khan tanaka suzuki sato";

// Words that can never be part of an English name. `owner` also uses the list to refuse things
// that are not persons.
constexpr std::string_view thingsEnWords =
    "the a an this that these those your their his her its our my new old any some what which whose who where when why how it he she they we you i everyone "
    "everybody someone somebody anyone anybody nobody one ones people person others other another each every all both order invoice tracking booking "
    "confirmation account card flight room seat model serial phone cell mobile email e-mail mail work home office part case ticket page lot version build pin "
    "id tax license passport reference ref web site website ip wallet shipping billing return contact random wrong right best lucky issue pr bug large small "
    "big total house street emergency support customer service first last next same different real fake good bad today tonight tomorrow yesterday morning "
    "afternoon evening night week weekend month year day hour minute season semester term quarter spring summer autumn fall winter monday tuesday wednesday "
    "thursday friday saturday sunday january february march april may june july august september october november december store shop hotel motel hostel "
    "airbnb restaurant cafe coffee bar pub club gym salon spa clinic hospital doctor dentist vet pharmacy school college university class course teacher "
    "professor tutor principal library museum church temple bank company business firm startup factory warehouse garage landlord tenant owner manager boss "
    "ceo hr admin assistant secretary receptionist front desk concierge plumber electrician mechanic contractor driver courier delivery mover cleaner nanny "
    "sitter babysitter lawyer attorney accountant agent broker realtor host guest client supplier seller buyer passenger patient student member team group "
    "crew staff department branch headquarters venue hall theater theatre cinema stadium arena park zoo beach airport airline station terminal port embassy "
    "consulate court police fire building apartment condo flat neighbor neighbour friend roommate colleague coworker kid kids child children baby babies guy "
    "girl boy man woman men women dog cat pet car truck bus train taxi uber package parcel refund exam test quiz trip tour vacation holiday reservation "
    "appointment interview lecture lesson homework assignment essay deadline shipment mailbox locker parking elevator lobby kitchen bathroom bedroom garden "
    "balcony roof basement door window table chair couch bed fridge oven washer dryer tv remote charger battery cable keyboard mouse monitor camera "
    "headphones speaker watch bag key keys shoes jacket coat dress shirt hat glasses gift present cake dinner lunch breakfast brunch drinks snack food pizza "
    "water beer wine bill rent salary payment receipt bonus loan mortgage budget price cost score goal plan idea problem question answer story joke news "
    "weather rain snow sun game player match final stage show play song band dance video photo picture link post comment message text chat call meeting zoom "
    "slack doc docs sheet deck slide report memo draft file folder inbox calendar schedule agenda task list note notes reminder alarm timer update release "
    "fix feature code repo server blog form survey poll vote contract lease deal offer sale discount coupon password login profile username world country "
    "city town state government president mayor party event wedding concert movie project product app database system company's internet wifi network router "
    "printer computer laptop phone's album book article paper document recipe menu restaurant's church's earth moon life let here there that's";

// Joined into `romanisedPattern`, which matches two or three of these syllables.
constexpr std::string_view romanSylWords =
    "min ji jee soo su seo seung sung hyun hyeon woo jun joon jin jae jung jeong young yeong yun yoon yeon eun un hee hui ha na ra ri ah a won hoon hun ho "
    "chan chae da do dong ga gi ki gyu kyu kyung gyeong hye hwan hyuk in mi nam sang seok suk sol tae yeji ye yu yoo byung bo bin sun ju joo myung kang rim "
    "lim rin lin rae ro ru si shi so seul sook";

// One-syllable surnames, tested only as the first syllable of a three-syllable word.
constexpr std::string_view familySyllables = "김이박최정강조윤장임한오서신권황안송류유전홍고문양손배백허남심노하곽성차주우구민나진지엄채원천방공현함변염여추도소석선설마길연위표명기반라왕금옥육인맹제모탁국어은편용";

// Syllables allowed in a given name. Both `isName` paths that build a name from syllables require
// them.
constexpr std::string_view nameSyllableLetters =
    "가강건경고곤관광교구국권규균근금기길나남노능다단달담대덕도돈동두라란람래량려련렬령례로록룡루류륜률리린림마만명모무문미민바방배백범별병보복본봄봉부빈사산삼상새서석선설섭성세소솔송수숙순슬승시식신실아안애양언엄여연열엽영예오옥온완왕요용우욱운웅원월위유육윤율은을음의이익인일임자잔장재저전정제조종주준중지진찬창채천철청초총추춘충치칠탁태택필하학한해향허헌혁현협형혜호홍화환황회효후훈휘휴흔흠흥희";

// Hangul spellings of foreign names. `isName` only checks whether a word is a key here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 107> foreignKoEntries = {{
    {"제임스", "James"},
    {"존", "John"},
    {"잭", "Jack"},
    {"조", "Joe"},
    {"조지", "George"},
    {"조셉", "Joseph"},
    {"제이슨", "Jason"},
    {"제이크", "Jake"},
    {"제프", "Jeff"},
    {"제니", "Jenny"},
    {"제니퍼", "Jennifer"},
    {"제시카", "Jessica"},
    {"줄리아", "Julia"},
    {"줄리", "Julie"},
    {"저스틴", "Justin"},
    {"피터", "Peter"},
    {"폴", "Paul"},
    {"패트릭", "Patrick"},
    {"필", "Phil"},
    {"프리야", "Priya"},
    {"사라", "Sarah"},
    {"새라", "Sarah"},
    {"샘", "Sam"},
    {"사만다", "Samantha"},
    {"스티브", "Steve"},
    {"스티븐", "Steven"},
    {"소피아", "Sophia"},
    {"소피", "Sophie"},
    {"스콧", "Scott"},
    {"마이클", "Michael"},
    {"마이크", "Mike"},
    {"마크", "Mark"},
    {"매튜", "Matthew"},
    {"매트", "Matt"},
    {"맥스", "Max"},
    {"메리", "Mary"},
    {"미아", "Mia"},
    {"마리아", "Maria"},
    {"멜리사", "Melissa"},
    {"데이비드", "David"},
    {"데이브", "Dave"},
    {"다니엘", "Daniel"},
    {"대니", "Danny"},
    {"다나", "Dana"},
    {"크리스", "Chris"},
    {"크리스틴", "Christine"},
    {"찰스", "Charles"},
    {"클로이", "Chloe"},
    {"케빈", "Kevin"},
    {"케이트", "Kate"},
    {"케이티", "Katie"},
    {"캐서린", "Catherine"},
    {"켈리", "Kelly"},
    {"에릭", "Eric"},
    {"에밀리", "Emily"},
    {"엠마", "Emma"},
    {"에반", "Evan"},
    {"이든", "Ethan"},
    {"엘리자베스", "Elizabeth"},
    {"앤드류", "Andrew"},
    {"앤디", "Andy"},
    {"알렉스", "Alex"},
    {"앨리스", "Alice"},
    {"애나", "Anna"},
    {"안나", "Anna"},
    {"에이미", "Amy"},
    {"브라이언", "Brian"},
    {"벤", "Ben"},
    {"브랜든", "Brandon"},
    {"라이언", "Ryan"},
    {"레이첼", "Rachel"},
    {"로라", "Laura"},
    {"리사", "Lisa"},
    {"루크", "Luke"},
    {"루카스", "Lucas"},
    {"레오", "Leo"},
    {"톰", "Tom"},
    {"토마스", "Thomas"},
    {"팀", "Tim"},
    {"토니", "Tony"},
    {"해리", "Harry"},
    {"헨리", "Henry"},
    {"한나", "Hannah"},
    {"그레이스", "Grace"},
    {"올리비아", "Olivia"},
    {"올리버", "Oliver"},
    {"노아", "Noah"},
    {"니콜", "Nicole"},
    {"닉", "Nick"},
    {"윌리엄", "William"},
    {"윌", "Will"},
    {"빅토리아", "Victoria"},
    {"리처드", "Richard"},
    {"로버트", "Robert"},
    {"로즈", "Rose"},
    {"에드워드", "Edward"},
    {"프랭크", "Frank"},
    {"아담", "Adam"},
    {"아론", "Aaron"},
    {"이안", "Ian"},
    {"제이", "Jay"},
    {"켄", "Ken"},
    {"유키", "Yuki"},
    {"히로시", "Hiroshi"},
    {"켄지", "Kenji"},
    {"라훌", "Rahul"},
    {"아준", "Arjun"},
}};

// --- patterns ------------------------------------------------------------------

}  // namespace

// Joins the `word` of every title whose selected flag is set, separated by '|'. If no title has
// the flag, the result is empty.
std::string jobTitleAlternation(bool JobTitle::*which) {
    std::string out;
    for (const JobTitle& title : jobTitles) {
        if (!(title.*which)) continue;
        if (!out.empty()) out += '|';
        out += title.word;
    }
    return out;
}

namespace {

// Drops "우리" or "울" at the start, with an optional space after it.
const Find::Pattern openingPossessivePattern{
    R"(^(?:우리|울) ?)"};

const Find::Pattern honorificPattern{
    R"(님$)"};

// Removes a person title at the end, with an optional space before it and an optional 님 after it.
const Find::Pattern jobTitlePattern{" ?(?:" + jobTitleAlternation(&JobTitle::person) + ")님?$"};

// The word must start with a letter. After that it may contain only letters, apostrophes, dots and
// hyphens.
const Find::Pattern lettersPattern{
    R"(^[\p{L}][\p{L}'’.-]*$)"};

// Common English noun or verb suffixes. "-ing" needs three letters before it, so "king" passes and
// "dating" does not.
const Find::Pattern endingsPattern{
    R"((?:[a-z]{3}ing|tion|ment|ness|ship|[a-z]{3}ies)$)"};

// Unanchored, so any of these words anywhere inside the name vetoes it.
const Find::Pattern placeWordPattern{
    R"((?:보기|바구니|장소|사무실|시간|번호|주소|회사|학원|병원|공원|센터|가게|식당|호텔|선생|고객|담당|직원|회원|사원|손님|기사|관리|연락|배송|주문|예약|결혼|출장|여행|회의|미팅|행사|수업|시험|강의|생일|선물|자리|동네|아파트|빌라|구역|정류|주차|세탁|미용|체육|수영|도서|우체|경찰|소방|구청|시청|은행|약국|마트|시장|백화|극장|공항))"};

// Anchored at the start, so only a word that begins with one of these vetoes the name.
const Find::Pattern commonWordPattern{
    R"(^(?:이번|이거|이것|이쪽|이분|이유|이사|이상|이미|이제|이후|이전|정말|정도|정리|정보|정산|지금|지난|지하|지역|지원|지인|주말|주문|주소|주인|주차|주요|고객|고모|고마|고양|고향|고생|오늘|오전|오후|오빠|유명|유료|유학|전화|전체|전부|전에|전달|조금|조심|조용|안내|안녕|안부|원래|원장|원하|현재|현장|현금|공지|공사|공부|공유|방금|방문|방학|성함|성격|성인|신청|신입|신랑|신부|신규|신용|심사|차장|차량|차례|문의|문제|문자|문서|문의|남편|남자|남은|남동|배송|배달|배우|백신|백화|서류|서울|서명|서비|손님|송장|송금|양식|양쪽|연락|연습|연말|연차|염색|우리|우선|우편|우산|임시|임대|장기|장소|장남|장녀|전세|진료|진짜|진행|채용|천천|최근|최대|최소|최고|추가|추천|하루|하나|한번|한국|한강|함께|허리|홍보|황금|구매|구역|구청|국내|국민|권한|금액|금방|금요|기사|기간|기타|나중|나도|노트|도착|도시|도로|도서|명함|명단|모두|모든|모임|민원|반장|변경|변호|사장|사진|사람|설명|설날|소개|소식|어디|어제|어머|여기|여행|여권|용돈|위치|은행|음식|인사|인증|인원|제품|제일|제주|편의))"};

// --- helpers -------------------------------------------------------------------

// The tables' words are views into the literals above, which live as long as
// the process.
WordSet wordSet(std::string_view literal) {
    // Any run of spaces counts as one separator. The views point into the literal, so the set must
    // not outlive it.
    WordSet set;
    std::size_t i = 0;
    while (i < literal.size()) {
        while (i < literal.size() && literal[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < literal.size() && literal[i] != ' ') ++i;
        if (i > start) set.insert(literal.substr(start, i - start));
    }
    return set;
}

// Each scalar of the literal as one member.
WordSet characterSet(std::string_view literal) {
    // One member per scalar, so each Hangul syllable becomes a three-byte entry.
    WordSet set;
    std::size_t i = 0;
    while (i < literal.size()) {
        const std::size_t start = i;
        TextScan::nextScalar(literal, i);
        set.insert(literal.substr(start, i - start));
    }
    return set;
}

const WordSet& notGiven() {
    static const WordSet set = wordSet(notGivenWords);
    return set;
}
const WordSet& familySyllableSet() {
    static const WordSet set = characterSet(familySyllables);
    return set;
}
const WordSet& nameSyllables() {
    static const WordSet set = characterSet(nameSyllableLetters);
    return set;
}
const WordSet& titles() {
    static const WordSet set = wordSet(titlesWords);
    return set;
}
const WordSet& givenEn() {
    static const WordSet set = wordSet(givenEnWords);
    return set;
}
const WordSet& familyEn() {
    static const WordSet set = wordSet(familyEnWords);
    return set;
}
const WordSet& thingsEn() {
    static const WordSet set = wordSet(thingsEnWords);
    return set;
}

// Two or three romanised Korean syllables, optionally hyphenated ("minjun",
// "seo-yeon").
std::string romanisedFrom(std::string_view words) {
    // Builds ^(?:s|…)-?(?:s|…)(?:-?(?:s|…))?$. "minjun" splits into min + jun, and "seo-yeon" into
    // seo + yeon.
    std::string syllables;
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && words[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < words.size() && words[i] != ' ') ++i;
        // Happens only after trailing spaces, when the loop is already at the end of the string.
        if (i == start) continue;
        if (!syllables.empty()) syllables.push_back('|');
        syllables.append(words.substr(start, i - start));
    }
    return "^(?:" + syllables + ")-?(?:" + syllables + ")(?:-?(?:" + syllables + "))?$";
}

const Find::Pattern romanisedPattern{romanisedFrom(romanSylWords)};

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> splitOnSpaces(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The Hangul syllables of a word made only of them, each as its three bytes.
std::vector<std::string_view> syllables(std::string_view word) {
    // Steps three bytes at a time, which matches Hangul syllables in UTF-8. Callers check
    // `allSyllables` first. Any trailing bytes short of three are dropped.
    std::vector<std::string_view> list;
    for (std::size_t i = 0; i + 3 <= word.size(); i += 3) list.push_back(word.substr(i, 3));
    return list;
}

// The last character; only the text's end is segmented.
std::string_view lastCharacter(std::string_view text) {
    // Only the last 128 bytes are split into characters.
    return platform::suffixCharacters(TextScan::lastAtScalar(text, 128), 1);
}

bool startsUpperCase(std::string_view word) {
    const auto c = TextScan::firstScalar(word);
    return c && u_hasBinaryProperty(static_cast<UChar32>(*c), UCHAR_UPPERCASE) != 0;
}

bool fitsAsWord(std::string_view lower) {
    // The word must have 2 to 16 characters, look like a word, not be a thing word, and not carry
    // a common suffix. "meeting" fails on its suffix.
    const std::size_t count = platform::characterCount(lower);
    if (count < 2 || count > 16) return false;
    if (!Find::has(lettersPattern, lower)) return false;
    if (thingsEn().contains(lower)) return false;
    return !Find::has(endingsPattern, lower);
}

}  // namespace

// --- shared tables ---------------------------------------------------------------

const WordSet& kinKo() {
    // The kinship sets are shared with other code through accessors, and each is built once.
    static const WordSet set = wordSet(kinKoWords);
    return set;
}
const WordSet& kinEn() {
    static const WordSet set = wordSet(kinEnWords);
    return set;
}
const WordSet& familyPairs() {
    static const WordSet set = wordSet(familyPairsWords);
    return set;
}
const WordSet& given() {
    static const WordSet set = wordSet(givenWords);
    return set;
}
const std::unordered_map<std::string_view, std::string_view>& foreignKo() {
    static const std::unordered_map<std::string_view, std::string_view> map(foreignKoEntries.begin(),
                                                                            foreignKoEntries.end());
    return map;
}

// --- tests -----------------------------------------------------------------------

bool isName(std::string_view input, bool strong) {
    // `strong` means a title or an ending has already marked the word as a name, which loosens the
    // checks that follow.
    const TextScan::Valid valid(input);
    const std::string_view word = valid.view();
    // A one-character spelling such as "존" counts only when `strong` is set.
    if (foreignKo().contains(word)) {
        if (strong || platform::characterCount(word) > 1) return true;
    }
    // 6 to 12 bytes of syllables means 2 to 4 syllables.
    if (word.size() < 6 || word.size() > 12 || !TextScan::allSyllables(word)) return false;
    if (notGiven().contains(word)) return false;
    const auto parts = syllables(word);
    const auto& nameSet = nameSyllables();
    if (parts.size() == 2) {
        // A two-syllable word ending in 장 is read as a title. Other words pass if they are in the
        // given-name list, or only when `strong` is set and both syllables are name syllables.
        if (parts[1] == "장") return false;
        if (given().contains(word)) return true;
        return strong && nameSet.contains(parts[0]) && nameSet.contains(parts[1]);
    }
    // A compound surname needs every syllable after it to be a name syllable, as in "남궁민수".
    if (familyPairs().contains(word.substr(0, 6))) {
        for (std::size_t i = 2; i < parts.size(); ++i) {
            if (!nameSet.contains(parts[i])) return false;
        }
        return true;
    }
    // Four syllables without a compound surname are refused.
    if (parts.size() == 4) return false;
    if (!familySyllableSet().contains(parts[0])) return false;
    const std::string_view rest = word.substr(3);
    // A surname followed by a listed given name is accepted, as in "김민지". Any other given-name
    // part must pass the syllable set and all three vetoes.
    if (given().contains(rest)) return true;
    if (!nameSet.contains(parts[1]) || !nameSet.contains(parts[2])) return false;
    if (notGiven().contains(rest)) return false;
    if (Find::has(placeWordPattern, word)) return false;
    if (Find::has(commonWordPattern, word)) return false;
    return true;
}

bool personKo(std::string_view input) {
    const TextScan::Valid valid(input);
    // Trims spaces and tabs first, so "우리 엄마" reduces to "엄마".
    std::string phrase = Find::replace(openingPossessivePattern, trimSpacesAndTabs(valid.view()), "");
    if (kinKo().contains(phrase)) return true;
    // A kinship word followed by 님 also counts: "이모님" becomes "이모".
    if (kinKo().contains(Find::replace(honorificPattern, phrase, ""))) return true;
    phrase = Find::replace(jobTitlePattern, phrase, "");

    bool titled = false;
    // Only the first matching ending is handled. It is stripped, and the phrase treated as titled,
    // only when the phrase is longer than two characters (spaces count), so "민지 씨" becomes "민지".
    for (const std::string_view ending : {"님", "씨", "군", "양"}) {
        if (!phrase.ends_with(ending)) continue;
        if (platform::characterCount(phrase) > 2) {
            phrase = std::string(trimSpacesAndTabs(std::string_view(phrase).substr(0, phrase.size() - ending.size())));
            titled = true;
        }
        break;
    }
    // The phrase must be a single word.
    if (phrase.empty() || phrase.find(' ') != std::string::npos) return false;
    if (isName(phrase, titled)) return true;
    // A 이 added after a closed syllable is stripped, and the stem is retried as titled: for "민준이",
    // 준 is closed, so "민준" is tested with `strong` set.
    if (phrase.ends_with("이") && platform::characterCount(phrase) > 2) {
        const std::string_view stem = std::string_view(phrase).substr(0, phrase.size() - std::string_view("이").size());
        if (Hangul::closed(lastCharacter(stem))) return isName(stem, true);
    }
    return false;
}

bool personEn(std::string_view input) {
    const TextScan::Valid valid(input);
    std::vector<std::string_view> typed;
    // Splits on ASCII spaces only and trims periods and commas, so "Mr. Kim," gives "Mr" and
    // "Kim".
    for (std::string_view word : splitOnSpaces(valid.view())) {
        while (!word.empty() && (word.front() == '.' || word.front() == ',')) word.remove_prefix(1);
        while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.remove_suffix(1);
        typed.push_back(word);
    }
    // Only one to three words are accepted.
    if (typed.empty() || typed.size() > 3) return false;
    std::vector<std::string> lower;
    for (const std::string_view word : typed) lower.push_back(platform::lowercased(word));

    bool titled = false;
    if (typed.size() == 1) {
        if (kinEn().contains(lower.front())) return true;
    } else if (titles().contains(lower.front())) {
        titled = true;
        typed.erase(typed.begin());
        lower.erase(lower.begin());
    }
    for (const std::string& word : lower) {
        if (!fitsAsWord(word)) return false;
    }
    // The checks run in order: a title, a listed given name, a listed surname as the second of two
    // words, then romanised Korean syllables in the first word.
    if (titled) return true;
    if (givenEn().contains(lower.front())) return true;
    if (lower.size() == 2 && familyEn().contains(lower[1])) return true;
    if (Find::has(romanisedPattern, lower.front())) return true;
    // Otherwise every word must start with an upper-case letter: "Blue" passes, "blue" does not.
    for (const std::string_view word : typed) {
        if (!startsUpperCase(word)) return false;
    }
    return true;
}

std::optional<std::string> owner(std::string_view input, bool person) {
    const TextScan::Valid valid(input);
    std::string phrase(trimSpacesAndTabs(valid.view()));
    // A curly apostrophe becomes a straight one, so both spellings reach the same suffix checks.
    phrase = platform::replacedAll(phrase, "’", "'");
    const auto words = splitOnSpaces(phrase);
    if (phrase.empty() || words.empty() || words.size() > 3) return std::nullopt;

    // For things rather than persons, any candidate of at least two characters passes unless it is
    // a thing word.
    const auto fits = [person](std::string_view candidate) {
        if (person) return personEn(candidate);
        return platform::characterCount(candidate) >= 2 && !thingsEn().contains(platform::lowercased(candidate));
    };
    const auto answer = [&fits](std::string_view candidate) -> std::optional<std::string> {
        if (fits(candidate)) return std::string(candidate);
        return std::nullopt;
    };

    const std::string lower = platform::lowercased(phrase);
    // The suffix test is case-insensitive: "Sarah's" gives "Sarah", and "James'" gives "James" on
    // the next line.
    if (lower.ends_with("'s")) return answer(std::string_view(phrase).substr(0, phrase.size() - 2));
    if (phrase.ends_with('\'')) return answer(std::string_view(phrase).substr(0, phrase.size() - 1));

    const std::string last = platform::lowercased(words.back());
    // A bare final 's' is stripped unless the word ends in "ss" or is itself a listed name, so
    // "James" keeps its s. For a phrase of several words that is not about a person, the stripped
    // phrase must also pass `personEn`.
    if (last.ends_with('s') && !last.ends_with("ss") && !givenEn().contains(last) && !familyEn().contains(last)) {
        const std::string_view candidate = std::string_view(phrase).substr(0, phrase.size() - 1);
        if (fits(candidate) && (person || words.size() == 1 || personEn(candidate))) return std::string(candidate);
    }
    // Without a possessive ending, the whole phrase is the candidate.
    return answer(phrase);
}

}  // namespace velmoran::Names
