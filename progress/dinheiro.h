#pragma once
// Shows the money balance in the currency format and keeps the saved balance up
// to date; carries the million-up and million-down keys and the bonus operation.
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

#include <limits>
#include <string>

class Dinheiro : public av::Component {
    AV_COMPONENT(Dinheiro)
public:
    av::Ref<av::Text> MoneyUI;

    void update() override;
    void DINHEIROPOW();

private:
    float m_mostrado = std::numeric_limits<float>::quiet_NaN(); // the balance last formatted
    std::string m_texto;                                        // and its text
};
