// A file dropped on the app's window, handed over as a drop session of one item: its type from its
// name, its bytes and its name suggested.
#include "app/CWindowDrop.h"

#include <cctype>
#include <filesystem>

#include "app/AppDelegate.h"
#include "editor/CImportExport.h"
#include "platform/uikit/UIDropInteraction.h"
#include "platform/uikit/UIDropSession.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The type identifiers a dropped file's extension names, as the bundle declares them.
struct SDropType {
    const char* extension;
    const char* identifier;
};
constexpr SDropType kDropTypes[] = {{".tvpr", DropPresetFile::kPresetDocumentType},
                                    {".scl", "org.huygens-fokker-scala"},
                                    {".wav", "com.microsoft.waveform-audio"},
                                    {".wave", "com.microsoft.waveform-audio"}};

std::string DropTypeOf(const std::string& extension) {
    std::string lower = extension;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const SDropType& type : kDropTypes)
        if (lower == type.extension) return type.identifier;
    return "public.data";
}

// The first view of the subtree, from the front, whose interaction takes it; the views of
// pages not shown only when asked (the scale menu may stand on a page of its own).
bool OfferToTree(UIView& view, const std::shared_ptr<UIDropSession>& session, bool hiddenToo) {
    if (view.isHidden() && !hiddenToo) return false;
    const std::vector<UIViewPtr> children = view.subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (OfferToTree(**it, session, hiddenToo)) return true;
    for (const auto& interaction : view.interactions())
        if (interaction->offerDrop(session)) return true;
    return false;
}

// One item of the file's bytes, of the type its extension names, suggested by its name.
std::shared_ptr<UIDropSession> SessionFor(const std::string& path, NSItemProvider::Data bytes) {
    const std::filesystem::path file(path);
    auto provider = std::make_shared<NSItemProvider>();
    provider->registerData(DropTypeOf(file.extension().string()), std::move(bytes));
    provider->setSuggestedName(file.stem().string());
    auto session = std::make_shared<UIDropSession>();
    session->addItem(provider);
    return session;
}

}  // namespace

std::shared_ptr<UIDropSession> CWindowDrop::SessionForFile(const std::string& path) {
    NSItemProvider::Data bytes;
    if (AppDelegate::ReadOpenedFile(path, AppDelegate::MaxOpenedFileBytes(path), bytes) !=
        AppDelegate::EOpenedFile::kRead)
        return nullptr;
    return SessionFor(path, std::move(bytes));
}

bool CWindowDrop::Drop(UIWindow& window, const std::string& path, CGPoint at, const PresetLoader& loadPreset,
                       std::string& error, const BankImporter& importBank) {
    // The importer reads the bank itself and tells what became of it in the window.
    if (CImportExport::IsBankFile(path)) {
        if (importBank) importBank(path);
        if (!importBank) error = "no part of the editor takes " + std::filesystem::path(path).filename().string();
        return static_cast<bool>(importBank);
    }
    NSItemProvider::Data bytes;
    const uint64_t most = AppDelegate::MaxOpenedFileBytes(path);
    const AppDelegate::EOpenedFile read = AppDelegate::ReadOpenedFile(path, most, bytes);
    if (read != AppDelegate::EOpenedFile::kRead) {
        error =
            read == AppDelegate::EOpenedFile::kTooLarge
                ? path + " is larger than any file of its kind the app reads (" + std::to_string(most >> 20) + " MB)"
            : read == AppDelegate::EOpenedFile::kNoMemory ? path + " needs more memory than is free"
                                                          : "cannot read " + path;
        return false;
    }
    const std::shared_ptr<UIDropSession> session = SessionFor(path, std::move(bytes));
    const std::string name = std::filesystem::path(path).filename().string();
    if (session->hasItemsConformingToTypeIdentifiers(DropPresetFile::readableTypeIdentifiersForItemProvider())) {
        // Wherever it lands, a preset replaces the sound, and a damaged one is named.
        session->loadObjectsOfClass<DropPresetFile>(
            [loadPreset, name](const std::vector<std::shared_ptr<DropPresetFile>>& files) {
                if (!files.empty() && loadPreset) loadPreset(files.front(), name);
            });
        return true;
    }
    if (window.performDrop(session, at) || OfferToTree(window, session, false) || OfferToTree(window, session, true))
        return true;
    error = "no part of the editor takes " + name;
    return false;
}
