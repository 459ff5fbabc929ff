#pragma once

// Where each remembered value lives in the store.

#include <QString>

namespace tervanta {

struct SettingKey {
    const char* section;
    const char* key;
};

inline constexpr SettingKey kSourceDirSetting{"Directories", "Source Dir"};
inline constexpr SettingKey kResampleSetting{"Files", "Resample"};      // folder of swath2grid
inline constexpr SettingKey kFWToolsDirSetting{"Files", "FWToolsDir"};  // folder of gdal_merge.py
inline constexpr SettingKey kModTypeSetting{"Keys", "MODType"};
inline constexpr SettingKey kBandsSetting{"Keys", "Bands"};
inline constexpr SettingKey kSubsetSetting{"Keys", "Subset"};  // North;East;South;West as typed
inline constexpr SettingKey kJobsSetting{"Keys", "Jobs"};      // granules "Run Batch" runs at once
// Minutes one call of "Run Batch" may take before it is ended; 0 or nothing for no limit.
inline constexpr SettingKey kStepTimeLimitSetting{"Keys", "StepTimeLimit"};

}  // namespace tervanta
