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
    // The title of the program's messages and questions, the editor's alerts among them.
    static constexpr const char* kMessageTitle = "Mirovel iOS";

    // Writes the folder of the installed resource bundle (at most maxLength characters with the
    // end mark) and returns true; false and nothing written when the bundle is not installed.
    static bool GetDllPath(char* path, int maxLength);
    // The same folder: the bundle is its own binary here.
    static bool GetDllBinaryFile(char* path, int maxLength);
    // The program that runs the engine (at most maxLength characters with the end mark); false
    // and nothing written when the bundle is not installed or the program cannot be found.
    static bool GetApplicationPath(char* path, int maxLength);
    // What the maker's web pages are told: the platform, the program's and the bundle's file
    // names and the version, each copied with at most maxLength characters and, when shorter,
    // ended and padded with zeros; callers pass one less than their zeroed buffers. The names
    // are empty when the bundle is not installed. The fourth buffer is not written.
    static void GetPluginDetails(char* platformName, char* applicationName, char* pluginName, char* unused,
                                 char* version, int maxLength);

    // The extension shows nothing and answers 1. The last title and text are kept so that the
    // engine's messages can be observed.
    static int DisplayMessage(void* parent, const char* title, const char* text, eMessageBoxButtons buttons,
                              eMessageBoxTypes type);

    static std::string GetLastMessageTitle();
    static std::string GetLastMessageText();
    static int GetMessageCount();
    static void ClearMessages();
};
