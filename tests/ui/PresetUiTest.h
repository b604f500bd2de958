// The fixture of the control tests: the installed parameter definitions, a live preset made
// from them and a recording controller over it.
#pragma once

#include <memory>
#include <string>

#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"

class CComplexMidiSynthPreset;
class CLivePresetInterface;

namespace uitest {

// The fixture's live preset: owned here, handed whole to the controllers (get) and asked by the
// tests through the preset's interface (-> and *), so that a test need not include its class.
class TestPreset {
public:
    TestPreset();
    ~TestPreset();
    TestPreset(const TestPreset&) = delete;
    TestPreset& operator=(const TestPreset&) = delete;
    // A new preset over the installed definitions.
    void create();
    void reset();
    CComplexMidiSynthPreset* get() const { return m_pPreset.get(); }
    CLivePresetInterface* operator->() const { return m_pInterface; }
    CLivePresetInterface& operator*() const { return *m_pInterface; }
    explicit operator bool() const { return m_pInterface != nullptr; }

private:
    std::unique_ptr<CComplexMidiSynthPreset> m_pPreset;
    CLivePresetInterface* m_pInterface = nullptr;
};

class PresetUiTest : public UiTest {
protected:
    PresetUiTest();
    ~PresetUiTest() override;
    // Definitions an engine of an earlier test in the process stands on stay loaded after the
    // suite, so that a unit made later still finds them.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    // The views go before the controller they call as they leave.
    void TearDown() override;

    TestPreset preset;
    std::unique_ptr<CRecordingEditor> editor;

private:
    static bool& DefinitionsWereLoaded();
};

}  // namespace uitest
