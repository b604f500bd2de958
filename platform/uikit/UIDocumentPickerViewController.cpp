// The system's file picker, recorded instead of shown: a test or the probe picks files for it or
// cancels it, and its delegate hears the answer.
#include "platform/uikit/UIDocumentPickerViewController.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/foundation/CFileReplacement.h"
#include "platform/uikit/UIAlertController.h"

namespace {
std::vector<std::shared_ptr<UIDocumentPickerViewController>>& OpenPickers() {
    static std::vector<std::shared_ptr<UIDocumentPickerViewController>> pickers;
    return pickers;
}
// The file name extensions of the type identifiers, as the bundle declares its document types.
struct SPickerType {
    const char* identifier;
    const char* extensions[2];
};
constexpr SPickerType kPickerTypes[] = {{"com.microsoft.waveform-audio", {".wav", ".wave"}},
                                        {"com.mirovel.preset", {".tvpr", nullptr}},
                                        {"org.huygens-fokker-scala", {".scl", nullptr}}};

std::string LowerExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Whether path lies below folder (both as they resolve on disk, links followed).
// Copies what source holds into target, the folders made where missing and each file put in
// place as a save puts it (CFileReplacement): a read-only file there, or a named pipe or a device,
// is refused in words and left as it is. Entries that are neither (a pipe in the source) are
// passed over. False with the reason; what was copied before stays. The folders' entries are
// left to the batch of folders the whole copy shares.
bool CopyInto(const std::filesystem::path& source, const std::filesystem::path& target, std::string& reason,
              CFolderFlushes& folders) {
    namespace fs = std::filesystem;
    std::error_code failed;
    if (!fs::is_directory(source, failed))
        return CFileReplacement::CopyWhole(source.string(), target.string(), reason, &folders);
    folders.MakeFolders(target.string(), failed);
    fs::recursive_directory_iterator entry(source, failed), end;
    for (; !failed && entry != end; entry.increment(failed)) {
        const fs::path to = target / entry->path().lexically_relative(source);
        if (entry->is_directory(failed)) {
            if (!failed) folders.MakeFolders(to.string(), failed);
        } else if (entry->is_regular_file(failed) &&
                   !CFileReplacement::CopyWhole(entry->path().string(), to.string(), reason, &folders)) {
            return false;
        }
    }
    if (failed) reason = failed.message();
    return !failed;
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code failure;
    if (!std::filesystem::is_directory(folder, failure)) return false;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(path, failure);
    if (failure) return false;
    const std::filesystem::path outer = std::filesystem::canonical(folder, failure);
    if (failure) return false;
    auto part = inner.begin();
    for (const std::filesystem::path& piece : outer) {
        if (piece.empty()) continue;
        if (part == inner.end() || *part != piece) return false;
        ++part;
    }
    return part != inner.end();
}

}  // namespace

std::vector<std::string> UIDocumentPickerViewController::fileExtensions() const {
    std::vector<std::string> extensions;
    for (const std::string& type : m_Items) {
        if (type == "public.data" || type == "public.item") return {};
        for (const SPickerType& known : kPickerTypes) {
            if (type != known.identifier) continue;
            for (const char* candidate : known.extensions)
                if (candidate != nullptr) extensions.emplace_back(candidate);
        }
    }
    return extensions;
}

bool UIDocumentPickerViewController::acceptsFileNamed(const std::string& name) const {
    const std::vector<std::string> extensions = fileExtensions();
    // A type of its own that the bundle declares no extension for offers nothing.
    if (extensions.empty()) {
        for (const std::string& type : m_Items)
            if (type == "public.data" || type == "public.item") return true;
        return false;
    }
    return std::find(extensions.begin(), extensions.end(), LowerExtension(name)) != extensions.end();
}

bool UIDocumentPickerViewController::exportDocuments(const std::string& folder, const std::string& name,
                                                     std::string& error, bool replace) {
    namespace fs = std::filesystem;
    std::shared_ptr<UIDocumentPickerViewController> picker = currentPicker();
    if (!picker || (picker->m_Mode != UIDocumentPickerModeExportToService &&
                    picker->m_Mode != UIDocumentPickerModeMoveToService)) {
        error = "no export is open";
        return false;
    }
    std::error_code failure;
    if (!fs::is_directory(folder, failure)) {
        error = "\"" + folder + "\" is no folder";
        return false;
    }
    if (!name.empty() && (name == "." || name == ".." || name.find('/') != std::string::npos)) {
        error = "\"" + name + "\" is no file name";
        return false;
    }
    std::vector<std::pair<fs::path, fs::path>> copies;
    std::vector<std::string> taken;
    for (const std::string& item : picker->m_Items) {
        const fs::path source(item);
        const fs::path target =
            fs::path(folder) / (!name.empty() && picker->m_Items.size() == 1 ? fs::path(name) : source.filename());
        // A copy over its own source, or of a folder into itself, would destroy or never end
        // what it copies: refused in words before anything is asked or copied.
        if (fs::equivalent(source, target, failure)) {
            error = "\"" + source.filename().string() + "\" is already in " + folder +
                    ": it cannot be exported over itself. Choose another folder.";
            return false;
        }
        if (IsInside(target, source)) {
            error = "\"" + source.filename().string() + "\" cannot be exported into a folder of its own (" + folder +
                    "). Choose a folder outside it.";
            return false;
        }
        // A named pipe or a device of that name is not a file the export may replace, nor is a
        // file its owner made read-only (or a folder, for a file).
        std::string refusal;
        const bool other = fs::is_other(fs::status(target, failure));
        if ((other || !fs::is_directory(source, failure)) &&
            !CFileReplacement::IsReplaceable(target.string(), refusal)) {
            error = refusal + ". Choose another name or folder.";
            return false;
        }
        if (fs::exists(fs::symlink_status(target, failure))) taken.push_back(target.filename().string());
        copies.emplace_back(source, target);
    }
    // Copies the files and hands the picker's delegate the copies; false with the reason when a
    // copy fails, the picker then still open.
    const auto copy = [copies](std::string& reason) {
        std::vector<std::string> copied;
        // Each folder the copies went into reaches the disk once, before the delegate hears of them.
        CFolderFlushes folders;
        for (const auto& [source, target] : copies) {
            std::string failed;
            if (!CopyInto(source, target, failed, folders)) {
                reason = "could not copy " + source.string() + " to " + target.string() + ": " + failed;
                return false;
            }
            copied.push_back(target.string());
        }
        std::string unflushed;
        folders.Flush(unflushed);
        return pickDocuments(copied);
    };
    if (taken.empty() || replace) return copy(error);
    // A file of the same name is replaced only once the user says so; "Cancel" leaves the picker
    // open to choose another name or folder.
    const std::string message =
        (taken.size() == 1 ? "\"" + taken.front() + "\" is" : std::to_string(taken.size()) + " of the files are") +
        " already in " + folder + ". Do you want to replace " + (taken.size() == 1 ? "it?" : "them?");
    auto question = UIAlertController::alertControllerWithTitle("Replace?", message, UIAlertControllerStyleAlert);
    question->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyleCancel, nullptr));
    std::weak_ptr<UIDocumentPickerViewController> asking = picker;
    question->addAction(
        UIAlertAction::actionWithTitle("Replace", UIAlertActionStyleDestructive, [asking, copy](UIAlertAction*) {
            const auto open = asking.lock();
            if (!open || open != currentPicker()) return;
            std::string reason;
            if (copy(reason)) return;
            auto told =
                UIAlertController::alertControllerWithTitle("Could not export", reason, UIAlertControllerStyleAlert);
            told->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyleDefault, nullptr));
            open->presentViewController(told, true, nullptr);
        }));
    picker->presentViewController(question, true, nullptr);
    return true;
}

void UIDocumentPickerViewController::wasPresented() {
    OpenPickers().push_back(std::static_pointer_cast<UIDocumentPickerViewController>(shared_from_this()));
}

void UIDocumentPickerViewController::wasDismissed() {
    auto& open = OpenPickers();
    open.erase(std::remove_if(open.begin(), open.end(), [this](const auto& p) { return p.get() == this; }), open.end());
}

std::shared_ptr<UIDocumentPickerViewController> UIDocumentPickerViewController::currentPicker() {
    return OpenPickers().empty() ? nullptr : OpenPickers().back();
}

bool UIDocumentPickerViewController::pickDocuments(const std::vector<std::string>& urls) {
    std::shared_ptr<UIDocumentPickerViewController> picker = currentPicker();
    if (!picker) return false;
    OpenPickers().pop_back();
    picker->dismissViewControllerAnimated(true, nullptr);
    if (UIDocumentPickerDelegate* delegate = picker->m_pDelegate) {
        if (urls.empty())
            delegate->documentPickerWasCancelled(picker.get());
        else
            delegate->documentPickerDidPickDocumentsAtURLs(picker.get(), urls);
    }
    return true;
}

void UIDocumentPickerViewController::forgetOpenPickers() { OpenPickers().clear(); }
