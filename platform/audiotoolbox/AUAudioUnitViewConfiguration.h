// A view size that a host proposes for a unit's editor.
#pragma once

class AUAudioUnitViewConfiguration {
public:
    AUAudioUnitViewConfiguration() = default;
    // initWithWidth:height:hostHasController:
    AUAudioUnitViewConfiguration(double width, double height, bool hostHasController)
        : m_fWidth(width), m_fHeight(height), m_bHostHasController(hostHasController) {}

    double width() const { return m_fWidth; }
    double height() const { return m_fHeight; }
    bool hostHasController() const { return m_bHostHasController; }

private:
    double m_fWidth = 0.0;
    double m_fHeight = 0.0;
    bool m_bHostHasController = false;
};
