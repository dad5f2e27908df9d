#pragma once
// A seam for previews and tests: puts a keyboard model into a given state
// through the model's own setters, so that each assignment still tells the
// observers and sets off its reaction. The keyboard's own code never uses it;
// the host gives the model its settings and hooks through `apply` and
// `connect`, and everything else follows from the model's operations.
#include <utility>

#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

class KeyboardModel::Staging {
public:
    explicit Staging(KeyboardModel& model) : model_(model) {}

// Each setter as the model has it, for the fields previews and tests stage.
#define VELMORAN_STAGE(group, name, Setter)                  \
    Staging& Setter(decltype(group::name) value) {           \
        model_.Setter(std::move(value));                     \
        return *this;                                        \
    }
    VELMORAN_STAGE(LanguageSide, languages, setLanguages)
    VELMORAN_STAGE(LanguageSide, layoutChoices, setLayoutChoices)
    VELMORAN_STAGE(LanguageSide, currency, setCurrency)
    VELMORAN_STAGE(LanguageSide, info, setInfo)
    VELMORAN_STAGE(LanguageSide, predictor, setPredictor)
    VELMORAN_STAGE(LanguageSide, autocorrector, setAutocorrector)
    VELMORAN_STAGE(WordSide, wordLists, setWordLists)
    VELMORAN_STAGE(WordSide, koreanWords, setKoreanWords)
    VELMORAN_STAGE(CrossoverSide, crossing, setCrossing)
    VELMORAN_STAGE(CrossoverSide, wentBack, setWentBack)
    VELMORAN_STAGE(CrossoverSide, assistLanguage, setAssistLanguage)
    VELMORAN_STAGE(CrossoverSide, turning, setTurning)
    VELMORAN_STAGE(CrossoverSide, languageTurned, setLanguageTurned)
    VELMORAN_STAGE(CrossoverSide, swap, setSwap)
    VELMORAN_STAGE(KeySide, page, setPage)
    VELMORAN_STAGE(KeySide, compact, setCompact)
    VELMORAN_STAGE(KeySide, tablet, setTablet)
    VELMORAN_STAGE(KeySide, keysWidth, setKeysWidth)
    VELMORAN_STAGE(KeySide, keysHeadroom, setKeysHeadroom)
    VELMORAN_STAGE(KeySide, fieldKeys, setFieldKeys)
    VELMORAN_STAGE(KeySide, numberField, setNumberField)
    VELMORAN_STAGE(KeySide, lastTouch, setLastTouch)
    VELMORAN_STAGE(ShiftSide, shift, setShift)
    VELMORAN_STAGE(ShiftSide, shiftHeld, setShiftHeld)
    VELMORAN_STAGE(HoldSide, holdCalledOff, setHoldCalledOff)
    VELMORAN_STAGE(TypingSide, softSpace, setSoftSpace)
    VELMORAN_STAGE(TypingSide, composer, setComposer)
    VELMORAN_STAGE(TypingSide, syllableClock, setSyllableClock)
    VELMORAN_STAGE(TypingSide, blindField, setBlindField)
    VELMORAN_STAGE(TypingSide, capitals, setCapitals)
    VELMORAN_STAGE(TypingSide, edits, setEdits)
    VELMORAN_STAGE(CorrectionSide, lastCorrection, setLastCorrection)
    VELMORAN_STAGE(RailSide, railStops, setRailStops)
    VELMORAN_STAGE(RailSide, railSkills, setRailSkills)
    VELMORAN_STAGE(BarSide, barAfter, setBarAfter)
    VELMORAN_STAGE(BarSide, barPicked, setBarPicked)
    VELMORAN_STAGE(BarSide, snippetHit, setSnippetHit)
    VELMORAN_STAGE(BarSide, snippets, setSnippets)
    VELMORAN_STAGE(BarSide, notice, setNotice)
    VELMORAN_STAGE(BarSide, needsPermission, setNeedsPermission)
    VELMORAN_STAGE(PasteSide, pasteOffer, setPasteOffer)
    VELMORAN_STAGE(LookSide, lightDropped, setLightDropped)
    VELMORAN_STAGE(LookSide, coach, setCoach)
    VELMORAN_STAGE(FieldSide, resets, setResets)
#undef VELMORAN_STAGE

private:
    KeyboardModel& model_;
};

}  // namespace velmoran
