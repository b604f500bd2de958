// The name of the user defaults that the app and the extension share.
#pragma once

// Tests and tools that store a setting before the editor starts name the suite without the
// editor's controller.
inline constexpr const char* kAppGroupSuiteName = "group.com.dravoaudio.mirovel";
