#pragma once
// Where the player is to drive next, read from the jobs' objects: while a job runs,
// its destination; otherwise every zone where a job starts. A destination belongs to
// the running job while the object its trigger shows (the button that completes the
// job) sits under an active object, the job's instructions; so a job added to the
// town, with its zone under `Zonas` and its destination under `Destinos`, is found
// with no change here.
#include "engine/core/object.h"

#include <vector>

struct Alvos {
    std::vector<av::Ref<av::GameObject>> zonas;
    std::vector<av::Ref<av::GameObject>> destinos;
    std::vector<av::Ref<av::GameObject>> botoes; // per destination, what its trigger shows

    static Alvos ler(av::GameObject* zonas, av::GameObject* destinos);

    // The running job's destinations, or else the zones; `em_trabalho` says which.
    std::vector<av::GameObject*> atuais(bool& em_trabalho) const;
};
