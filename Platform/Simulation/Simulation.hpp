#pragma once
// One switch for every device double: a simulated desktop, the scripted
// language model and translator, a simulated microphone, audio engine and
// speech analyzer, installed together as the process's current services
// (test mode and tests), and this machine's truthful services put back
// together.
#include <memory>

#include "Platform/Simulation/ScriptedLanguageModel.hpp"
#include "Platform/Simulation/ScriptedTranslator.hpp"
#include "Platform/Simulation/SimulatedAudioEngine.hpp"
#include "Platform/Simulation/SimulatedDesktop.hpp"
#include "Platform/Simulation/SimulatedMicrophone.hpp"
#include "Platform/Simulation/SimulatedSpeechAnalyzer.hpp"

namespace velmoran::platform::Simulation {

struct Devices {
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make();
    std::shared_ptr<ScriptedLanguageModel> model = std::make_shared<ScriptedLanguageModel>();
    std::shared_ptr<ScriptedTranslator> translator = std::make_shared<ScriptedTranslator>();
    std::shared_ptr<SimulatedMicrophone> microphone = std::make_shared<SimulatedMicrophone>();
    std::shared_ptr<SimulatedAudioEngine> audio = std::make_shared<SimulatedAudioEngine>();
    std::shared_ptr<SimulatedSpeechAnalyzer> speech = std::make_shared<SimulatedSpeechAnalyzer>();
};

// Makes every current service the double in `devices`.
void install(const Devices& devices);
// This machine's own services again, for every device.
void uninstall();

}  // namespace velmoran::platform::Simulation
