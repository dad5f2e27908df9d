// Generated data: do not edit by hand (see README in this folder).
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"

namespace velmoran::KeyboardData {

// The language table: one line per keyboard language, ten tab-separated fields.
std::string_view languageTable() {
    static constexpr std::string_view text = R"table(en	en_US	en_US.QWERTY,en_US.AZERTY,en_US.QWERTZ,en_US.Dvorak	EN	ABC	123	C	.!?	. 	'’
es	es_ES	es_ES.QWERTY-Spanish,es_ES.QWERTY,es_ES.AZERTY,es_ES.QWERTZ	ES	ABC	123	C	.!?	. 	'’
fr	fr_FR	fr_FR.AZERTY-French,fr_FR.AZERTY,fr_FR.QWERTY-Accents,fr_FR.QWERTY,fr_FR.QWERTZ	FR	ABC	123	C	.!?	. 	'’
de	de_DE	de_DE.QWERTZ-German,de_DE.QWERTZ,de_DE.QWERTY,de_DE.AZERTY	DE	ABC	123	C	.!?	. 	'’
pt	pt_BR	pt_BR.QWERTY,pt_BR.AZERTY,pt_BR.QWERTZ	PT	ABC	123	C	.!?	. 	'’
it	it_IT	it_IT.QWERTY,it_IT.AZERTY,it_IT.QWERTZ	IT	ABC	123	C	.!?	. 	'’
ko	ko_KR	ko_KR.Korean	한	한글	123		.!?	. 	'’
ru	ru_RU	ru_RU.Russian,ru_RU.Russian-Phonetic	РУ	АБВ	123	C	.!?	. 	'’
ar	ar	ar.Arabic,ar.Arabic-PC	ع	ا‌ب‌ج	١٢٣	R	.!?؟	. 	'’
hi	hi	hi.Devanagari-Hindi,hi.Hindi-Alphabetic	क	क	123		.!?।॥	। 	'’
vi	vi_VN-Telex,vi_VN-VNI,vi_VN-VIQR	vi_VN-Telex.QWERTY,vi_VN-VNI.QWERTY-Numbers,vi_VN-VIQR.QWERTY-VIQR,vi_VN-Telex.AZERTY,vi_VN-Telex.QWERTZ	VI	ABC	123	C	.!?	. 	'’
tr	tr_TR	tr_TR.Turkish-Q,tr_TR.Turkish-F,tr_TR.QWERTY-Turkish	TR	ABC	123	C	.!?	. 	'’
th	th_TH	th_TH.Thai,th_TH.Thai-Four-Row	ก	กขค	123	S	.!?		'’
id	id_ID	id_ID.QWERTY,id_ID.QWERTZ,id_ID.AZERTY	ID	ABC	123	C	.!?	. 	'’
nl	nl_NL	nl_NL.QWERTY,nl_NL.AZERTY,nl_NL.QWERTZ	NL	ABC	123	C	.!?	. 	'’
pl	pl_PL	pl_PL.QWERTY,pl_PL.QWERTZ,pl_PL.AZERTY	PL	ABC	123	C	.!?	. 	'’
uk	uk_UA	uk_UA.Ukrainian,uk_UA.Ukrainian-Compact	УК	АБВ	123	C	.!?	. 	'’ʼ
fa	fa,fa_AF	fa.Persian,fa_AF.Persian	ف	ا‌ب‌ج	۱۲۳	R	.!?؟	. 	'’
he	he_IL	he_IL.Hebrew,he_IL.Hebrew-Niqqud	א	אבג	123	R	.!?	. 	'’׳״"
el	el_GR	el_GR.Greek	λ	ΑΒΓ	123	C	.!;	. 	'’
sv	sv_SE	sv_SE.QWERTY-Swedish-Finnish	SV	ABC	123	C	.!?	. 	'’
da	da_DK	da_DK.QWERTY-Danish	DA	ABC	123	C	.!?	. 	'’
nb	nb_NO	nb_NO.QWERTY-Norwegian	NB	ABC	123	C	.!?	. 	'’
fi	fi_FI	fi_FI.QWERTY-Swedish-Finnish	FI	ABC	123	C	.!?	. 	'’
cs	cs_CZ	cs_CZ.Czech-Slovak,cs_CZ.QWERTY-Czech-Slovak	CS	ABC	123	C	.!?	. 	'’
sk	sk_SK	sk_SK.Czech-Slovak,sk_SK.QWERTY-Czech-Slovak	SK	ABC	123	C	.!?	. 	'’
hu	hu_HU	hu_HU.QWERTZ,hu_HU.QWERTY,hu_HU.AZERTY	HU	ABC	123	C	.!?	. 	'’
ro	ro_RO	ro_RO.QWERTY,ro_RO.QWERTZ,ro_RO.AZERTY	RO	ABC	123	C	.!?	. 	'’
bg	bg_BG	bg_BG.Bulgarian-Standard,bg_BG.Bulgarian	БГ	АБВ	123	C	.!?	. 	'’
hr	hr_HR	hr_HR.QWERTZ,hr_HR.QWERTY,hr_HR.AZERTY	HR	ABC	123	C	.!?	. 	'’
sr	sr_Cyrl	sr_Cyrl.Serbian-Cyrillic	СР	AБВ	123	C	.!?	. 	'’
bn	bn	bn.Bengali,bn.Bengali-Alphabetic	ক	ক	123		.!?।॥	। 	'’
ur	ur	ur.Urdu,ur.Urdu-Alphabetic	اُر	ا‌ب‌ج	123	R	.!?؟۔	۔ 	'’
ta	ta	ta.Tamil,ta.Tamil-Alphabetic	க	க	123		.!?	. 	'’
te	te	te.Telugu,te.Telugu-Alphabetic	క	క	123		.!?	. 	'’
mr	mr	mr.Devanagari-Marathi,mr.Marathi-Alphabetic	क	क	123		.!?।॥	. 	'’
gu	gu	gu.Gujarati,gu.Gujarati-Alphabetic	ક	ક	123		.!?।॥	. 	'’
kn	kn	kn.Kannada,kn.Kannada-Alphabetic	ಕ	ಕ	123		.!?	. 	'’
ml	ml	ml.Malayalam,ml.Malayalam-Alphabetic	ക	ക	123		.!?	. 	'’
pa	pa	pa.Punjabi-Phonetic,pa.Punjabi,pa.Punjabi-Alphabetic	ਕ	ਕ	123		.!?।॥	। 	'’
ms	ms_MY	ms_MY.QWERTY,ms_MY.QWERTZ,ms_MY.AZERTY	MS	ABC	123	C	.!?	. 	'’
fil	tl_PH	tl_PH.QWERTY,tl_PH.QWERTY-Spanish,tl_PH.AZERTY,tl_PH.QWERTZ	FIL	ABC	123	C	.!?	. 	'’
acf	acf_MQ	acf_MQ.AZERTY-Martinican-Creole	ACF	ABC	123	C	.!?	. 	'’
af	af	af.QWERTY,af.QWERTZ,af.AZERTY	AF	ABC	123	C	.!?	. 	'’
ak	ak	ak.QWERTY-Akan,ak.QWERTY,ak.AZERTY,ak.QWERTZ	AK	ABC	123	C	.!?	. 	'’
am	am	am.Amharic-QWERTY	ሀ	ፊደል	123		.!?።፧	። 	'’
apw	apw	apw.QWERTY-Navajo	APW	ABC	123	C	.!?	. 	'’
ars	ars	ars.Arabic,ars.Arabic-PC	ع	ا‌ب‌ج	١٢٣	R	.!?؟	. 	'’
as	as	as.Assamese	ক	ক	১২৩		.!?।॥	। 	'’
az	az_Latn	az_Latn.QWERTY-Azeri	AZ	ABC	123	C	.!?	. 	'’
be	be	be.Belarusian	БЕ	АБВ	123	C	.!?	. 	'’ʼ
bla	bla	bla.QWERTY-Modifier-Letter-Apostrophe	BLA	ABC	123	C	.!?	. 	'’
bn-Latn	bn_Latn	bn_Latn.QWERTY,bn_Latn.AZERTY,bn_Latn.QWERTZ	BN	ABC	123	C	.!?	. 	'’
bo	bo	bo.Tibetan	ཀ	ཀཁག	123	S	.!?།		'’
brx	brx	brx.Devanagari-Hindi	क	क	123		.!?।॥	। 	'’
ca	ca_ES	ca_ES.QWERTY-Catalan,ca_ES.QWERTY,ca_ES.AZERTY,ca_ES.QWERTZ	CA	ABC	123	C	.!?	. 	'’·
cho	cho	cho.QWERTY-Choctaw	CHO	ABC	123	C	.!?	. 	'’
chr	chr	chr.Cherokee	Ꮳ	ᎠᎡᎢ	123		.!?	. 	'’
cic	cic	cic.QWERTY-Chickasaw	CIC	ABC	123	C	.!?	. 	'’
ckb	ckb	ckb.Kurdish-Sorani	س	ا‌ب‌ج	١٢٣	R	.!?؟	. 	'’
com	com	com.QWERTY-Comanche	COM	ABC	123	C	.!?	. 	'’
cst	cst	cst.QWERTY-Chochenyo	CST	ABC	123	C	.!?	. 	'’
cv	cv	cv.Chuvash	ЧӐ	АӐБ	123	C	.!?	. 	'’
cy	cy_GB	cy_GB.QWERTY,cy_GB.AZERTY,cy_GB.QWERTZ	CY	ABC	123	C	.!?	. 	'’
de-AT	de_AT	de_AT.QWERTZ-German,de_AT.QWERTZ,de_AT.QWERTY,de_AT.AZERTY	DE	ABC	123	C	.!?	. 	'’
de-CH	de_CH	de_CH.QWERTZ-German,de_CH.QWERTZ,de_CH.QWERTY,de_CH.AZERTY	DE	ABC	123	C	.!?	. 	'’
doi	doi_Deva	doi_Deva.Devanagari-Hindi	क	क	123		.!?।॥	। 	'’
dv	dv	dv.Dhivehi-QWERTY	ދި	ހށނ	123	R	.!?	. 	'’
dz	dz	dz.Dzongkha,dz.Tibetan	ཀ	ཀཁག	༡༢༣	S	.!?།		'’
en-AU	en_AU	en_AU.QWERTY,en_AU.AZERTY,en_AU.QWERTZ,en_AU.Dvorak	EN	ABC	123	C	.!?	. 	'’
en-CA	en_CA	en_CA.QWERTY,en_CA.AZERTY,en_CA.QWERTZ,en_CA.Dvorak	EN	ABC	123	C	.!?	. 	'’
en-GB	en_GB	en_GB.QWERTY,en_GB.AZERTY,en_GB.QWERTZ,en_GB.Dvorak	EN	ABC	123	C	.!?	. 	'’
en-IN	en_IN	en_IN.QWERTY,en_IN.AZERTY,en_IN.QWERTZ,en_IN.Dvorak	EN	ABC	123	C	.!?	. 	'’
en-JP	en_JP	en_JP.QWERTY,en_JP.AZERTY,en_JP.QWERTZ,en_JP.Dvorak	EN	ABC	123	C	.!?	. 	'’
en-NZ	en_NZ	en_NZ.QWERTY,en_NZ.AZERTY,en_NZ.QWERTZ,en_NZ.Dvorak	EN	ABC	123	C	.!?	. 	'’
en-PH	en_PH	en_PH.QWERTY,en_PH.AZERTY,en_PH.QWERTZ,en_PH.Dvorak	EN	ABC	123	C	.!?	. 	'’
en-SG	en_SG	en_SG.QWERTY,en_SG.AZERTY,en_SG.QWERTZ,en_SG.Dvorak	EN	ABC	123	C	.!?	. 	'’
en-ZA	en_ZA	en_ZA.QWERTY,en_ZA.AZERTY,en_ZA.QWERTZ,en_ZA.Dvorak	EN	ABC	123	C	.!?	. 	'’
eo	eo	eo.QWERTY,eo.QWERTZ,eo.AZERTY	EO	ABC	123	C	.!?	. 	'’
es-419	es_419	es_419.QWERTY-Spanish,es_419.QWERTY,es_419.AZERTY,es_419.QWERTZ	ES	ABC	123	C	.!?	. 	'’
es-MX	es_MX	es_MX.QWERTY-Spanish,es_MX.QWERTY,es_MX.AZERTY,es_MX.QWERTZ	ES	ABC	123	C	.!?	. 	'’
et	et_EE	et_EE.QWERTY-Estonian,et_EE.QWERTY,et_EE.QWERTZ,et_EE.AZERTY	ET	ABC	123	C	.!?	. 	'’
eu	eu_ES	eu_ES.QWERTY-Spanish,eu_ES.QWERTY,eu_ES.AZERTY,eu_ES.QWERTZ	EU	ABC	123	C	.!?	. 	'’
eu-FR	eu_FR	eu_FR.AZERTY,eu_FR.QWERTY,eu_FR.QWERTZ	EU	ABC	123	C	.!?	. 	'’
ff-Adlm	ff_Adlm	ff_Adlm.Fula-Adlam-QWERTY	𞤀	𞤀𞤁𞤂𞤃	𞥑𞥒𞥓	RC	.!?	. 	'’
fil-Tglg	tl_Tglg	tl_Tglg.Baybayin	ᜃ	ᜃ	123		.!?	. 	'’
fla	fla	fla.Salish-Alphabetic,fla.QWERTY-Salish	FLA	ABC	123	C	.!?	. 	'’
fo	fo	fo.QWERTY-Faroese	FO	AÁB	123	C	.!?	. 	'’
fr-BE	fr_BE	fr_BE.AZERTY-French,fr_BE.AZERTY,fr_BE.QWERTY-Accents,fr_BE.QWERTY,fr_BE.QWERTZ	FR	ABC	123	C	.!?	. 	'’
fr-CA	fr_CA	fr_CA.QWERTY-Accents,fr_CA.QWERTY,fr_CA.AZERTY,fr_CA.QWERTZ	FR	ABC	123	C	.!?	. 	'’
fr-CH	fr_CH	fr_CH.QWERTZ-Accents,fr_CH.QWERTZ,fr_CH.AZERTY,fr_CH.QWERTY-Accents,fr_CH.QWERTY	FR	ABC	123	C	.!?	. 	'’
ga	ga_IE	ga_IE.QWERTY,ga_IE.AZERTY,ga_IE.QWERTZ	GA	ABC	123	C	.!?	. 	'’
gcf	gcf	gcf.AZERTY-Guadeloupean-Creole	GCF	ABC	123	C	.!?	. 	'’
gl	gl_ES	gl_ES.QWERTY-Spanish,gl_ES.QWERTY,gl_ES.AZERTY,gl_ES.QWERTZ	GL	ABC	123	C	.!?	. 	'’
gn	gn	gn.QWERTY-Guarani	GN	ABC	123	C	.!?	. 	'’ʼ
gu-Latn	gu_Latn	gu_Latn.QWERTY,gu_Latn.AZERTY,gu_Latn.QWERTZ	GU	ABC	123	C	.!?	. 	'’
ha	ha	ha.QWERTY-Hausa,ha.QWERTY,ha.AZERTY,ha.QWERTZ	HA	ABC	123	C	.!?	. 	'’
haw	haw	haw.QWERTY-Hawaiian	ʻŌ	ABC	123	C	.!?	. 	'’ʻ
hch	hch	hch.QWERTY-Wixarika,hch.QWERTY,hch.AZERTY,hch.QWERTZ	HCH	ABC	123	C	.!?	. 	'’
hi-Latn	hi_Latn	hi_Latn.QWERTY,hi_Latn.AZERTY,hi_Latn.QWERTZ	HI	ABC	123	C	.!?	. 	'’
hmn	hmn_Hmng	hmn_Hmng.Pahawh-Hmong	𖬀	𖬀	123		.!?	. 	'’
ht	ht	ht.QWERTY-Haitian-Creole,ht.QWERTY,ht.AZERTY,ht.QWERTZ	HT	ABC	123	C	.!?	. 	'’
hy	hy	hy.Armenian	Ա	ԱԲԳ	123	C	.!?։՜՞	. 	'’՚
ig	ig	ig.QWERTY-Igbo	IG	ABC	123	C	.!?	. 	'’
inh	inh	inh.Ingush	ГӀ	ААЬ	123	C	.!?	. 	'’
is	is_IS	is_IS.Icelandic,is_IS.QWERTY,is_IS.QWERTZ,is_IS.AZERTY	IS	ABC	123	C	.!?	. 	'’
isc	isc	isc.Iskonawa-Alphabetic	ISC	ABC	123	C	.!?	. 	'’
iu-Latn	iu_Latn	iu_Latn.QWERTY-Inuktitut	IU	ABC	123	C	.!?	. 	'’
ka	ka	ka.Georgian-Phonetic	Ა	ა	123		.!?	. 	'’
kab	kab_Latn	kab_Latn.AZERTY-Kabyle,kab_Latn.QWERTY-Kabyle	Ɣ	ABC	123	C	.!?	. 	'’
kgp	kgp	kgp.QWERTY-Kaingang	KGP	ABC	123	C	.!?	. 	'’
kio	kio	kio.QWERTY-Kiowa	KIO	ABC	123	C	.!?	. 	'’
kk	kk_Cyrl	kk_Cyrl.Kazakh-Cyrillic,kk_Cyrl.Russian,kk_Cyrl.Russian-Phonetic	Қ	АӘБ	123	C	.!?	. 	'’
kl	kl	kl.QWERTY,kl.AZERTY,kl.QWERTZ	KL	ABC	123	C	.!?	. 	'’
km	km	km.Khmer	ក	ក	123	S	.!?។	. 	'’
kok	kok_Deva	kok_Deva.Devanagari-Marathi	क	क	123		.!?।॥	। 	'’
ks	ks_Arab	ks_Arab.Urdu	كٲ	ا‌ب‌ج	۱۲۳	R	.!?؟۔	। 	'’
ks-Deva	ks_Deva	ks_Deva.Devanagari-Hindi	क	क	१२३		.!?।॥	। 	'’
ku	ku_Latn	ku_Latn.QWERTY-Kurdish-Kurmanji	KU	ABC	123	C	.!?	. 	'’
ky	ky_Cyrl	ky_Cyrl.Russian	КГ	АБВ	123	C	.!?	. 	'’
lb	lb	lb.QWERTZ-Luxembourgish,lb.QWERTZ,lb.AZERTY,lb.QWERTY	LB	ABC	123	C	.!?	. 	'’
lo	lo	lo.Lao	ກ	ກຂຄ	123	S	.!?	. 	'’
lt	lt_LT	lt_LT.QWERTY	LT	ABC	123	C	.!?	. 	'’
lut	lut	lut.QWERTY-Lushootseed	LUT	ABC	123		.!?	. 	'’
lv	lv_LV	lv_LV.QWERTY,lv_LV.QWERTZ,lv_LV.AZERTY	LV	ABC	123	C	.!?	. 	'’
mai	mai	mai.Devanagari-Hindi	क	क	123		.!?।॥	। 	'’
mg	mg	mg.AZERTY,mg.QWERTY,mg.QWERTZ	MG	ABC	123	C	.!?	. 	'’
mi	mi	mi.QWERTY-Maori	MI	ABC	123	C	.!?	. 	'’
mic	mic	mic.QWERTY-Mikmaw	MIC	ABC	123	C	.!?	. 	'’
mid	mid	mid.Mandaic	ࡔ	ࡀࡁࡂ	123	R	.!?	. 	'’
mk	mk_MK	mk_MK.Macedonian	MK	АБВ	123	C	.!?	. 	'’
mn	mn	mn.Mongolian-Cyrillic	МО	АБВ	123	C	.!?	. 	'’
mni	mni_Mtei	mni_Mtei.Manipuri-MeeteiMayek-QWERTY	ꯃꯤ	ꯀ	꯱꯲꯳		.!?꯫	. 	'’
mni-Beng	mni_Beng	mni_Beng.Bengali	ক	ক	১২৩		.!?।॥	। 	'’
mr-Latn	mr_Latn	mr_Latn.QWERTY,mr_Latn.AZERTY,mr_Latn.QWERTZ	MR	ABC	123	C	.!?	. 	'’
ms-Arab	ms_Arab	ms_Arab.Jawi	ج	ا‌ب‌ج	١٢٣	R	.!?؟	. 	'’
mt	mt	mt.QWERTY-Maltese	MT	ABC	123	C	.!?	. 	'’
mus	mus	mus.QWERTY-Mvskoke	MUS	ABC	123	C	.!?	. 	'’
my	my	my.Burmese	က	က	၁၂၃	S	.!?။	။ 	'’
ne	ne	ne.Devanagari-Marathi	क	क	१२३		.!?।॥	। 	'’
nez	nez	nez.QWERTY-Nez-Perce	NEZ	ABC	123		.!?	. 	'’
nl-BE	nl_BE	nl_BE.AZERTY,nl_BE.QWERTY,nl_BE.QWERTZ	NL	ABC	123	C	.!?	. 	'’
nn	nn	nn.QWERTY-Norwegian	NN	ABC	123	C	.!?	. 	'’
nnp	nnp	nnp.Wancho	𞋀	𞋀𞋂𞋃	123		.!?	. 	'’
nqo	nqo	nqo.NKo	ߒ	ߊߋߌ	߁߂߃	R	.!?	. 	'’
nv	nv	nv.QWERTY-Navajo,nv.QWERTY	NV	ABC	123	C	.!?	. 	'’ʼ
or	or	or.Oriya,or.Oriya-Alphabetic	କ	କ	123		.!?।॥	। 	'’
osa	osa	osa.Osage-QWERTY	𐒰	𐒰𐒴𐒵	123	C	.!?	. 	'’
pa-Latn	pa_Latn	pa_Latn.QWERTY,pa_Latn.AZERTY,pa_Latn.QWERTZ	PA	ABC	123	C	.!?	. 	'’
pqm	pqm	pqm.QWERTY-Wolastoqey	PQM	ABC	123	C	.!?	. 	'’
ps	ps	ps.Pashto	ښ	ا‌ب‌ج	۱۲۳	R	.!?؟	. 	'’
pt-PT	pt_PT	pt_PT.QWERTY,pt_PT.AZERTY,pt_PT.QWERTZ	PT	ABC	123	C	.!?	. 	'’
rej	rej_Rjng	rej_Rjng.Rejang	ꤰ	ꤰꤱꤲ	123		.!?	. 	'’
rhg	rhg	rhg.Rohingya-QWERTY	𐴌𐴗𐴥	𐴀𐴁𐴂	123	R	.!?	. 	'’
rm	rm	rm.QWERTZ-German,rm.QWERTZ,rm.QWERTY,rm.AZERTY	RM	ABC	123	C	.!?	. 	'’
rn	rn	rn.QWERTY,rn.AZERTY,rn.QWERTZ	RN	ABC	123	C	.!?	. 	'’
rw	rw	rw.QWERTY,rw.QWERTZ,rw.AZERTY	RW	ABC	123	C	.!?	. 	'’
sa	sa	sa.Devanagari-Marathi	क	क	१२३		.!?।॥	। 	'’
sah	sah	sah.Yakut	Са	АБВ	123	C	.!?	. 	'’
sat	sat_Olck	sat_Olck.Santali-OlChiki-QWERTY	ᱥ	ᱥ	᱑᱒᱓		.!?᱾	᱾ 	'’
sat-Deva	sat_Deva	sat_Deva.Devanagari-Hindi	क	क	१२३		.!?।॥	। 	'’
sd	sd	sd.Sindhi	ڌ	ا‌ب‌ج	١٢٣	R	.!?؟۔	. 	'’
sd-Deva	sd_Deva	sd_Deva.Devanagari-Hindi	क	क	123		.!?।॥	। 	'’
se	se	se.Sami-Northern,se.QWERTY-Swedish-Finnish,se.QWERTY-Norwegian	SE	ABC	123	C	.!?	. 	'’
shp	shp	shp.Shipibo-Konibo-Alphabetic	SHP	ABC	123	C	.!?	. 	'’
si	si	si.Sinhala	ක	ක	123		.!?	. 	'’
sjd	sjd	sjd.Sami-Kildin,sjd.Russian,sjd.Russian-Phonetic	Са̄	АБВ	123	C	.!?	. 	'’
sje	sje	sje.Sami-Pite,sje.QWERTY-Swedish-Finnish,sje.QWERTY-Norwegian	SJE	ABC	123	C	.!?	. 	'’
sju	sju	sju.Sami-Ume,sju.QWERTY-Swedish-Finnish,sju.QWERTY-Norwegian	SJU	ABC	123	C	.!?	. 	'’
sl	sl_SI	sl_SI.QWERTZ-Slovenian,sl_SI.QWERTZ,sl_SI.QWERTY,sl_SI.AZERTY	SL	ABC	123	C	.!?	. 	'’
sm	sm	sm.QWERTY-Hawaiian	SM	AEI	123	C	.!?	. 	'’ʻ
sma	sma	sma.Sami-Southern,sma.QWERTY-Swedish-Finnish,sma.QWERTY-Norwegian	SMA	ABC	123	C	.!?	. 	'’
smj	smj	smj.Sami-Julev,smj.Sami-Julev-Norway,smj.QWERTY-Swedish-Finnish,smj.QWERTY-Norwegian	SMJ	ABC	123	C	.!?	. 	'’
smn	smn	smn.Sami-Inari,smn.QWERTY-Swedish-Finnish	SMN	ABC	123	C	.!?	. 	'’
sms	sms	sms.Sami-Skolt,sms.QWERTY-Swedish-Finnish	SMS	ABC	123	C	.!?	. 	'’
sq	sq	sq.QWERTZ-Albanian	SQ	ABC	123	C	.!?	. 	'’
sr-Latn	sr_Latn	sr_Latn.QWERTY,sr_Latn.QWERTZ,sr_Latn.AZERTY	SR	ABC	123	C	.!?	. 	'’
srs	srs	srs.QWERTY-Tsuutina	SRS	ABC	123	C	.!?	. 	'’
sw	sw	sw.QWERTY,sw.AZERTY,sw.QWERTZ	SW	ABC	123	C	.!?	. 	'’
syr	syr	syr.Syriac	ܐ	ܐܒ	123	R	.!?	. 	'’
ta-Latn	ta_Latn	ta_Latn.QWERTY,ta_Latn.AZERTY,ta_Latn.QWERTZ	TA	ABC	123	C	.!?	. 	'’
te-Latn	te_Latn	te_Latn.QWERTY,te_Latn.AZERTY,te_Latn.QWERTZ	TE	ABC	123	C	.!?	. 	'’
tg	tg_Cyrl	tg_Cyrl.Tajik-Cyrillic	ТҶ	АБВ	123	C	.!?	. 	'’
tk	tk_Latn	tk_Latn.Turkmen	TK	ABÇ	123	C	.!?	. 	'’
to	to	to.QWERTY-Tongan	TO	AEF	123	C	.!?	. 	'’ʻ
tyv	tyv	tyv.Tuvan	Ты	ӨҢҮ	123	C	.!?	. 	'’
ug	ug	ug.Uyghur	ئوُ	ئۇ	123	R	.!?؟	. 	'’
uz	uz_Latn	uz_Latn.QWERTY,uz_Latn.AZERTY,uz_Latn.QWERTZ	UZ	ABC	123	C	.!?	. 	'’
uz-Arab	uz_Arab	uz_Arab.Uzbek-Arabic	اوُز	ا‌ب‌ج	۱۲۳	R	.!?؟	. 	'’
uz-Cyrl	uz_Cyrl	uz_Cyrl.Uzbek-Cyrillic	ЎЗ	АВD	123	C	.!?	. 	'’
xh	xh	xh.QWERTY,xh.QWERTZ,xh.AZERTY	XH	ABC	123	C	.!?	. 	'’
yi	yi	yi.Hebrew-Niqqud	א	אבג	123	R	.!?	. 	'’׳״"
yo	yo	yo.QWERTY-Yoruba,yo.QWERTY,yo.AZERTY,yo.QWERTZ	YO	ABC	123	C	.!?	. 	'’
yrl	yrl	yrl.QWERTY-Nheengatu	YRL	ABC	123	C	.!?	. 	'’
zgh	zgh_Tfng	zgh_Tfng.Tamazight-Tifinagh,zgh_Tfng.Tamazight-Tifinagh-Alphabetic	ⵣ	ⴰⴱⴳ	123		.!?	. 	'’
zu	zu	zu.QWERTY,zu.QWERTZ,zu.AZERTY	ZU	ABC	123	C	.!?	. 	'’)table";
    return text;
}

}  // namespace velmoran::KeyboardData
