/*
 * Swaps the platform services as one: install points the desktop, language model, translator,
 * microphone, audio engine and speech analyzer at the doubles in a Devices bundle, and uninstall
 * sends the desktop back to its default and passes nullptr to the other five setters.
 */
#include "Platform/Simulation/Simulation.hpp"

#include "Platform/Audio/AudioEngine.hpp"
#include "Platform/Audio/Microphone.hpp"
#include "Platform/Audio/SpeechAnalyzer.hpp"
#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Intelligence/LanguageModel.hpp"
#include "Platform/Intelligence/Translator.hpp"

namespace velmoran::platform::Simulation {

void install(const Devices& devices) {
    Desktop::useSimulation(devices.desktop);
    LanguageModel::setCurrent(devices.model);
    Translator::setCurrent(devices.translator);
    Microphone::setCurrent(devices.microphone);
    AudioEngine::setCurrent(devices.audio);
    SpeechAnalyzer::setCurrent(devices.speech);
}

void uninstall() {
    Desktop::useDefault();
    LanguageModel::setCurrent(nullptr);
    Translator::setCurrent(nullptr);
    Microphone::setCurrent(nullptr);
    AudioEngine::setCurrent(nullptr);
    SpeechAnalyzer::setCurrent(nullptr);
}

}  // namespace velmoran::platform::Simulation
