#pragma once

namespace engine {

// Registers the audio component and asset types and the WAV loader; safe to call more than once.
void registerAudioTypes();

}  // namespace engine
