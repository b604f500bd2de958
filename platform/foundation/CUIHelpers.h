// The resource-bundle location and the message routine that engine code hands its messages to.
#pragma once

#include <string>

enum eMessageBoxButtons {
    eMessageBoxButtonsOK = 0,
    eMessageBoxButtonsOKCancel = 1,
    eMessageBoxButtonsYesNo = 2,
    eMessageBoxButtonsYesNoCancel = 3,
};

enum eMessageBoxTypes {
    eMessageBoxTypeNone = 0,
    eMessageBoxTypeError = 1,
    eMessageBoxTypeWarning = 2,
    eMessageBoxTypeInformation = 3,
    eMessageBoxTypeQuestion = 4,
};

class CUIHelpers {
public:
    // Writes the folder of the installed resource bundle (at most maxLength characters with the
    // end mark) and returns true; false and nothing written when the bundle is not installed.
    static bool GetDllPath(char* path, int maxLength);

    // The extension shows nothing and answers 1. The last title and text are kept so that the
    // engine's messages can be observed.
    static int DisplayMessage(void* parent, const char* title, const char* text,
                              eMessageBoxButtons buttons, eMessageBoxTypes type);

    static std::string GetLastMessageTitle();
    static std::string GetLastMessageText();
    static int GetMessageCount();
    static void ClearMessages();
};
