#pragma once
// The player's settings that outlive a run: the quality level and the sound volume,
// kept in the preference store under the game's own keys and read before the first
// scene. The quality buttons and the volume slider remember what they choose.
#include <string_view>

namespace av {
class PreferenceStore;
}

namespace configuracao {

inline constexpr std::string_view chave_qualidade = "Config.Qualidade"; // level 0, 1 or 2
inline constexpr std::string_view chave_volume = "Config.Volume";       // 0 to 1

// Applies the stored settings; a key that is missing or not a number leaves its setting.
void carregar(const av::PreferenceStore& store);
// Store the setting in force, where the game runs with a preference store.
void lembrar_qualidade();
void lembrar_volume();

}
