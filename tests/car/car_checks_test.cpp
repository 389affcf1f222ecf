// What `avenida check` tells a scene author about car accessories that cannot work.
#include "tests/support/runner.h"

#include <gtest/gtest.h>

using namespace av::test;

namespace {

TEST(CarChecks, NameTheReferencesThatStopTheAccessories)
{
    TempDir dir;
    // Some references are left out and others point at objects that exist, so one check shows both
    // what is reported and what is not. The Slider sits on the very object that sliderSusp names.
    const auto scene = dir.file("carro.json", R"({"objects": [
      {"name": "Carro", "components": [
        {"type": "CAPO"},
        {"type": "PortaMalaUno", "PortaMalas": "Carro/Tampa"},
        {"type": "Leds", "LuzPiscaEsq": "Carro/Tampa", "LuzPiscaDir": "Carro/Tampa", "LuzFreio": "Carro/Tampa"},
        {"type": "SuspAr"},
        {"type": "Abafador"}],
       "children": [{"name": "Tampa"}]},
      {"name": "Bancada", "components": [{"type": "Slider"}, {"type": "TesteSuspUI", "sliderSusp": "Bancada"}]}]})");
    const RunResult r = run_avenida("check " + scene.string());
    EXPECT_EQ(r.exit_code, 0) << "warnings do not fail the check\n" << r.output;
    // Each message begins with the path of the object that carries the component, so the author
    // can find it in the scene.
    for (const char* warning : {
             "Carro: CAPO.PortaMalas is not set",
             "Carro: LuzesNormais is not set",
             "Carro: rodas is empty",
             "Carro: Alltura is not set",
             "Carro: min and max are both 0",
             "Carro: Audio is not set",
             "Carro: Botao is not set",
             "Bancada: colliders.FL is not set",
             "Bancada: colliders.FR is not set",
         })
        EXPECT_NE(r.output.find(warning), std::string::npos) << warning << "\n" << r.output;
    // These references are set, so their names must not appear anywhere in the output.
    // "PortaMalaUno" does not match the "PortaMalas" of the CAPO warning.
    for (const char* quiet : {"PortaMalaUno", "LuzFreio", "LuzPiscaEsq", "sliderSusp"})
        EXPECT_EQ(r.output.find(quiet), std::string::npos) << quiet << "\n" << r.output;
}

}
