#pragma once
// The player's progress: the money balance, the garages' selection index, and per
// car an ownership value (the saved form: 1 owned, 0 not owned) and an ownership
// flag. The values are class-wide: one copy for the whole process, read and written
// directly by every component that needs them, in any scene.
#include "engine/core/object.h"

namespace av {
class PreferenceStore;
}

class DataGame : public av::Component {
    AV_COMPONENT(DataGame)
public:
    static inline float Result = 0.0f;
    static inline int SelectionIndexCar = 0;
    static inline bool Carro = false;
    static inline bool Carro1 = false;
    static inline bool Carro2 = false;
    static inline bool Carro3 = false;
    static inline bool Carro4 = false;
    static inline bool Carro5 = false;
    static inline bool Carro6 = false;
    static inline bool Carro7 = false;
    static inline bool Carro8 = false;
    static inline bool Carro9 = false;
    static inline bool Carro10 = false;
    static inline bool Carro11 = false;
    static inline bool Carro12 = false;
    static inline bool Carro13 = false;
    static inline bool Carro14 = false;
    static inline bool Carro15 = false;
    static inline bool Carro16 = false;
    static inline bool Carro17 = false;
    static inline bool Carro18 = false;
    static inline bool Carro19 = false;
    static inline bool Carro20 = false;
    static inline bool Carro21 = false;
    static inline bool Carro22 = false;
    static inline bool Carro23 = false;
    static inline bool Carro24 = false;
    static inline bool Carro25 = false;
    static inline bool Carro26 = false;
    static inline bool Carro27 = false;
    static inline bool Carro28 = false;
    static inline bool Carro29 = false;
    static inline bool Carro30 = false;
    static inline float CarroFloat = 0.0f;
    static inline float Carro1Float = 0.0f;
    static inline float Carro2Float = 0.0f;
    static inline float Carro3Float = 0.0f;
    static inline float Carro4Float = 0.0f;
    static inline float Carro5Float = 0.0f;
    static inline float Carro6Float = 0.0f;
    static inline float Carro7Float = 0.0f;
    static inline float Carro8Float = 0.0f;
    static inline float Carro9Float = 0.0f;
    static inline float Carro10Float = 0.0f;
    static inline float Carro11Float = 0.0f;
    static inline float Carro12Float = 0.0f;
    static inline float Carro13Float = 0.0f;
    static inline float Carro14Float = 0.0f;
    static inline float Carro15Float = 0.0f;
    static inline float Carro16Float = 0.0f;
    static inline float Carro17Float = 0.0f;
    static inline float Carro18Float = 0.0f;
    static inline float Carro19Float = 0.0f;
    static inline float Carro20Float = 0.0f;
    static inline float Carro21Float = 0.0f;
    static inline float Carro22Float = 0.0f;
    static inline float Carro23Float = 0.0f;
    static inline float Carro24Float = 0.0f;
    static inline float Carro25Float = 0.0f;
    static inline float Carro26Float = 0.0f;
    static inline float Carro27Float = 0.0f;
    static inline float Carro28Float = 0.0f;
    static inline float Carro29Float = 0.0f;
    static inline float Carro30Float = 0.0f;

    // The objects tagged "DATA" that the wake step found.
    av::Array<av::Ref<av::GameObject>> Datas;

    void awake() override;
    void start() override;

    // Car n's ownership value and flag, n = 0 to 30.
    static float& ownership_value(int n);
    static bool& ownership_flag(int n);
    static constexpr int car_count = 31;

    // Reads the saved balance and ownership before the first scene, so that a scene
    // whose money display runs before any "DATA" object has started shows and stores
    // the saved balance, not 0.
    static void load_saved(const av::PreferenceStore& store);
};
