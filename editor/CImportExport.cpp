// Files in and out through the document picker: presets, waveforms and scales copied into the
// shared folder and registered, the shared folders and files handed out, the global MIDI-learn
// mappings as a text file, and the MIDI log.
#include "editor/CImportExport.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "editor/CUserFileName.h"
#include "editor/EditorContext.h"
#include "editor/MidiLearnText.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CPresetBank.h"
#include "foundation/CUserFile.h"
#include "foundation/eSettingTypes.h"
#include "library/CPresetManager.h"
#include "library/DropPresetFile.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UIViewController.h"

namespace {

// What the pending picker does with its answer.
constexpr int kImportWaveforms = 0;
constexpr int kImportScales = 1;
constexpr int kImportPresets = 3;
constexpr int kImportMidiLearn = 6;
constexpr int kExport = 8;

constexpr const char* kWaveDocumentType = "com.microsoft.waveform-audio";
constexpr const char* kDataDocumentType = "public.data";
constexpr const char* kMidiLearnHeader = "Tarvex Midi Learn";
constexpr const char* kMidiLearnKey = "Global Midi Mapping";
constexpr const char* kDefaultMidiLearnName = "MyParams1";
// The app's logs and the extension's are told apart by name.
constexpr const char* kAppMidiLogPrefix = "MIDILog";
constexpr const char* kExtensionMidiLogPrefix = "MIDILogAU";
// The mappings a file may name: controllers 1 to 131 (the MIDI controllers and the channel's
// pseudo-controllers above 127) on channels 0 to 15.
constexpr int kFirstController = 1;
constexpr int kLastController = 131;
constexpr int kLastChannel = 15;
// An imported file's waveform type when the manager does not say.
constexpr int kSingleCycleWaveform = 6;
// How far a taken name is numbered on before the import gives up.
constexpr int kMaxNameNumber = 10000;

// The picker's answers go to the files' room of the controller that presented it.
class DocumentPickerForwarder : public UIDocumentPickerDelegate {
public:
    explicit DocumentPickerForwarder(CImportExport& owner) : m_Owner(owner) {}
    void documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController*,
                                              const std::vector<std::string>& urls) override {
        m_Owner.documentPickerDidPickDocumentsAtURLs(urls);
    }

private:
    CImportExport& m_Owner;
};

std::string EnginePath(eSettingTypes kind) {
    char buffer[512] = {};
    CEngineGlobals::GetPath(buffer, 511, kind);
    return buffer;
}

std::string SharedFolder() { return EnginePath(eSettingAppGroupFolder); }

const char* ImportSubFolder(int importType) {
    switch (importType) {
        case kImportPresets: return "/Presets";
        case kImportScales: return "/Scales";
        default: return "/Waveforms";
    }
}

// A picked document arrives as a file URL or a plain path.
std::string PathOfURL(const std::string& url) {
    static const std::string kScheme = "file://";
    return url.compare(0, kScheme.size(), kScheme) == 0 ? url.substr(kScheme.size()) : url;
}

std::string LastPathComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Written beside the destination first and then moved over it: a write that fails leaves a
// file of that name as it was, and what is not a regular file there is refused. A writer of many
// files gives its batch of folders (a folder made for them is noted in it too).
bool WriteReplacing(const std::string& path, const std::string& bytes, CFolderFlushes* folders = nullptr) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    std::error_code error;
    if (folders != nullptr)
        folders->MakeFolders(folder, error);
    else if (!CFileHelpers::DirectoryExists(folder.c_str()))
        CFileHelpers::CreateFolder(folder.c_str());
    return CFileHelpers::ReplaceFile(path.c_str(), bytes.data(), bytes.size(), nullptr, folders);
}

// A name the folder does not hold yet: "Bass.tvpr" stays, or becomes "Bass 2.tvpr", "Bass 3.tvpr"...
std::string UnusedName(const std::string& folder, const std::string& name) {
    if (!CFileHelpers::FileExists((folder + "/" + name).c_str())) return name;
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 2; n < kMaxNameNumber; ++n) {
        const std::string candidate = stem + " " + std::to_string(n) + extension;
        if (!CFileHelpers::FileExists((folder + "/" + candidate).c_str())) return candidate;
    }
    return {};
}

// Whether two files both begin with the same length bytes, read a piece at a time (a bank may be
// large). Two banks whose first bytes, their own, are the same are one bank: the header's count
// and the table within them give both the same size.
bool SameFirstBytes(const std::string& a, const std::string& b, uint64_t length) {
    std::error_code error;
    if (std::filesystem::file_size(a, error) < length || error || std::filesystem::file_size(b, error) < length ||
        error)
        return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    for (uint64_t left = length; left > 0;) {
        const auto want = static_cast<std::streamsize>(std::min<uint64_t>(left, x.size()));
        first.read(x.data(), want);
        second.read(y.data(), want);
        if (first.gcount() != want || second.gcount() != want || !std::equal(x.begin(), x.begin() + want, y.begin()))
            return false;
        left -= static_cast<uint64_t>(want);
    }
    return true;
}

std::string LowerExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

constexpr const char* kBankAddedTitle = "Bank in the library";
constexpr const char* kBankNotAddedTitle = "Could not add the bank";

std::string Trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

// The leading decimal integer of a field; 0 when it has none (or one too long for an int).
int LeadingInteger(const std::string& field) {
    int value = 0;
    return std::sscanf(field.c_str(), "%d", &value) == 1 ? value : 0;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) pieces.push_back(piece);
    if (!text.empty() && text.back() == separator) pieces.emplace_back();
    return pieces;
}

int ParameterIndexOf(const std::string& id) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    CMasterChunk* master = metadata != nullptr ? metadata->GetMasterChunk() : nullptr;
    return master != nullptr ? master->GetParameterIndex(id.c_str()) : -1;
}

}  // namespace

bool ParseMidiLearnText(const std::string& text, std::vector<SMidiLearnMapping>& mappings) {
    // A carriage return ends a line as a line feed does.
    std::string unified = text;
    for (char& c : unified)
        if (c == '\r') c = '\n';
    const std::vector<std::string> lines = Split(unified, '\n');
    if (lines.empty() || lines.front() != kMidiLearnHeader) return false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t colon = lines[i].find(':');
        if (colon == std::string::npos || lines[i].substr(0, colon).find(kMidiLearnKey) == std::string::npos) continue;
        const std::vector<std::string> fields = Split(lines[i].substr(colon + 1), ',');
        if (fields.size() < 3) continue;
        const int parameter = ParameterIndexOf(Trimmed(fields[0]));
        const int controller = LeadingInteger(Trimmed(fields[1]));
        const int channel = LeadingInteger(Trimmed(fields[2]));
        if (parameter < 0 || controller < kFirstController || controller > kLastController || channel < 0 ||
            channel > kLastChannel)
            continue;
        mappings.push_back({parameter, controller, channel});
    }
    return true;
}

std::vector<SMidiLearnMapping> ReplaceGlobalMidiMappings(CEngineInterface& engine, CLivePresetInterface* preset,
                                                         const std::vector<SMidiLearnMapping>& mappings) {
    std::vector<SMidiLearnMapping> old;
    for (int i = 0; i < engine.GetNumberOfGlobalMidiMappings(); ++i) {
        int16_t controller = 0, parameter = -1, channel = 0;
        if (engine.GetGlobalMidiMapping(i, &controller, &parameter, &channel))
            old.push_back({parameter, controller, channel});
    }
    if (preset != nullptr) {
        for (const SMidiLearnMapping& m : old)
            preset->RemoveControllerParameterMapping(
                static_cast<int16_t>(m.controller), static_cast<int16_t>(m.parameter), static_cast<int16_t>(m.channel));
    }
    engine.ClearGlobalMidiMappings();
    for (const SMidiLearnMapping& m : mappings) {
        engine.AddGlobalMidiMapping(m.parameter, m.controller, m.channel);
        if (preset != nullptr)
            preset->AddControllerParameterMapping(static_cast<int16_t>(m.controller), static_cast<int16_t>(m.parameter),
                                                  static_cast<int16_t>(m.channel));
    }
    return old;
}

namespace {

// Hours, minutes and seconds of the day with the date: two logs never share a name by the clock.
std::string MidiLogTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y-%m-%d-%H-%M-%S", &local);
    return text;
}

std::string JoinedNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "\"" : ", \"") + name + "\"";
    return joined;
}

}  // namespace

CImportExport::CImportExport(IEditorContext& context, UIViewController& owner) : _context(context), _owner(owner) {}

CImportExport::~CImportExport() = default;

std::string CImportExport::saveFailedMessage(const std::string& what) { return "Could not save " + what + "!"; }

void CImportExport::alertSaveFailed(const std::string& what) {
    _context.alert(CUIHelpers::kMessageTitle, saveFailedMessage(what), 0, {}, {});
}

// ---- The picker ----

void CImportExport::presentDocumentPicker(std::vector<std::string> typesOrUrls, bool import, bool multiple,
                                          int importType) {
    auto picker = std::make_shared<UIDocumentPickerViewController>(
        std::move(typesOrUrls), import ? UIDocumentPickerModeImport : UIDocumentPickerModeExportToService);
    picker->setAllowsMultipleSelection(multiple);
    if (!_documentPickerDelegate) _documentPickerDelegate = std::make_unique<DocumentPickerForwarder>(*this);
    picker->setDelegate(_documentPickerDelegate.get());
    _importType = importType;
    if (import) _importedFiles.clear();
    _owner.presentViewController(picker, true, nullptr);
}

void CImportExport::importWaveforms() { presentDocumentPicker({kWaveDocumentType}, true, true, kImportWaveforms); }
void CImportExport::importScales() { presentDocumentPicker({kDataDocumentType}, true, true, kImportScales); }
void CImportExport::importPresets() {
    presentDocumentPicker({DropPresetFile::kPresetDocumentType}, true, true, kImportPresets);
}
void CImportExport::importMidiLearnFile() { presentDocumentPicker({kDataDocumentType}, true, false, kImportMidiLearn); }

void CImportExport::exportPresets(const std::vector<PresetMetadata>* list) {
    std::vector<std::string> urls;
    if (list != nullptr) {
        // A preset inside a bank file has no file of its own to hand out.
        for (const PresetMetadata& entry : *list)
            if (entry.bankFile().empty()) urls.push_back(entry.path());
    }
    presentDocumentPicker(std::move(urls), false, false, kExport);
}

void CImportExport::exportPreset(const std::string& path) { presentDocumentPicker({path}, false, false, kExport); }
void CImportExport::exportWaveforms() { presentDocumentPicker({SharedFolder() + "/Waveforms"}, false, false, kExport); }
void CImportExport::exportScales() { presentDocumentPicker({SharedFolder() + "/Scales"}, false, false, kExport); }
void CImportExport::exportMidiLog(const std::string& url) { presentDocumentPicker({url}, false, false, kExport); }

void CImportExport::documentPickerDidPickDocumentsAtURLs(const std::vector<std::string>& urls) {
    if (urls.empty()) return;
    if (_importType == kImportMidiLearn) {
        importMidiLearnFileAtPath(PathOfURL(urls.front()));
        return;
    }
    // After an export the picker reports where the files went: nothing comes in.
    const int kind = _importType;
    if (kind != kImportWaveforms && kind != kImportScales && kind != kImportPresets) return;
    const std::string folder = SharedFolder() + ImportSubFolder(kind);
    // What was refused or could not be written is told once, after the whole pick.
    std::vector<std::string> refused, unsaved;
    // The folder's entries reach the disk once, after the last file of the pick.
    CFolderFlushes folders;
    for (const std::string& url : urls) {
        const std::string source = PathOfURL(url);
        // A bank among the presets is added as any bank is: checked where it is, its own bytes
        // copied, or refused with why.
        if (kind == kImportPresets && IsBankFile(source)) {
            importBankFile(source);
            continue;
        }
        std::string bytes;
        if (!ReadWholeFile(source, bytes)) continue;
        std::string name = LastPathComponent(source);
        if (!CUserFileName::IsAcceptable(name)) {
            refused.push_back(name);
            continue;
        }
        // A user's preset of the same name stays: the imported one takes a name of its own.
        if (kind == kImportPresets) name = UnusedName(folder, name);
        std::string destination;
        if (!CUserFileName::JoinPath(folder, name, destination)) {
            refused.push_back(name);
            continue;
        }
        if (!WriteReplacing(destination, bytes, &folders)) {
            unsaved.push_back(name);
            continue;
        }
        _importedFiles.push_back(destination);
    }
    std::string unflushed;
    folders.Flush(unflushed);
    if (!refused.empty() || !unsaved.empty()) {
        std::string message;
        if (!refused.empty()) message = "These file names can not be used: " + JoinedNames(refused) + ".";
        if (!unsaved.empty())
            message += (message.empty() ? "" : "\n") + CImportExport::saveFailedMessage(JoinedNames(unsaved));
        _context.alert(CUIHelpers::kMessageTitle, message, 0, {}, {});
    }
    switch (kind) {
        case kImportWaveforms: importWaveformsCompleted(); break;
        case kImportScales: importScalesCompleted(); break;
        case kImportPresets: importPresetsCompleted(); break;
        default: break;
    }
}

// ---- Completion steps ----

bool CImportExport::importWaveformFiles(const std::vector<std::string>& paths, const std::string& sourceFolder,
                                        int& index, int& type) {
    CWaveTableManager* manager = _context.services().waveforms;
    if (manager == nullptr || paths.empty()) return false;
    std::vector<std::string> copies = paths;
    std::vector<char*> names;
    for (std::string& path : copies) names.push_back(path.data());
    const std::string destinationRoot = SharedFolder() + "/Waveforms";
    int32_t first = -1;
    auto kind = static_cast<eBasicOscWaveTypes>(kSingleCycleWaveform);
    const bool imported = manager->ImportWaveforms(names, sourceFolder.c_str(), destinationRoot.c_str(), first, kind);
    index = first;
    type = static_cast<int>(kind);
    return imported;
}

int CImportExport::importScaleFiles(const std::vector<std::string>& paths, const std::string& folder) {
    CEngineInterface* engine = _context.engine();
    if (engine == nullptr || paths.empty()) return -1;
    const std::string scalesFolder = SharedFolder() + "/Scales";
    int first = -1;
    std::vector<SRefusedScale> refused;
    engine->ImportScales(paths, folder.c_str(), scalesFolder.c_str(), first, &refused);
    // A refused file is not kept among the user's scales, where every start would warn of it again.
    for (const SRefusedScale& scale : refused) {
        if (scale.path.rfind(scalesFolder + "/", 0) == 0) CFileHelpers::DeleteExistingFile(scale.path.c_str());
    }
    // The scale menus list what is loaded now.
    if (CParameterMetadata* metadata = CParameterMetadata::GetInstance()) {
        for (const char* name : {"PresetScale", "GlobalScale"}) {
            if (CParameterValueList* list = metadata->GetValueList(name)) list->PopulateList();
        }
    }
    if (!refused.empty())
        _context.alert(CUIHelpers::kMessageTitle, CEngineInterface::DescribeRefusedScales(refused), 0, {}, {});
    return first;
}

// The folder of the first imported file is where the copies were written.
static std::string FolderOfFirst(const std::vector<std::string>& files) {
    return files.front().substr(0, files.front().find_last_of('/'));
}

void CImportExport::importWaveformsCompleted() {
    if (_importedFiles.empty()) return;
    int index = -1, type = kSingleCycleWaveform;
    _context.importWaveformFiles(_importedFiles, FolderOfFirst(_importedFiles), index, type);
    _importedFiles.clear();
}

void CImportExport::importScalesCompleted() {
    if (_importedFiles.empty()) return;
    _context.importScaleFiles(_importedFiles, FolderOfFirst(_importedFiles));
    _importedFiles.clear();
}

void CImportExport::importPresetsCompleted() {
    if (_importedFiles.empty()) return;
    if (CPresetManager* presets = _context.services().presets) presets->RebuildPresetMetadata();
    _context.refreshPresetBrowser();
    _importedFiles.clear();
}

bool CImportExport::IsBankFile(const std::string& path) {
    const std::string extension = LowerExtension(path);
    return extension == ".tvpb" || extension == ".iosb";
}

bool CImportExport::importBankFile(const std::string& path) {
    const std::string name = LastPathComponent(path);
    const auto refuse = [&](const std::string& why) {
        _context.alert(kBankNotAddedTitle, "The file \"" + name + "\" " + why, 0, {}, {});
        return false;
    };
    CPresetManager* presets = _context.services().presets;
    if (presets == nullptr) return refuse("cannot be added while the library is not loaded.");
    int fd = -1;
    uint64_t size = 0;
    const CUserFile::EResult opened = CUserFile::Open(path.c_str(), CUserFile::kMaxBankBytes, fd, size);
    if (opened != CUserFile::kOK)
        return refuse("cannot be read (" + CUserFile::Describe(opened, path.c_str(), CUserFile::kMaxBankBytes) + ").");
    ::close(fd);
    // Read and checked where it is first: a bank that is damaged or cut short is refused before
    // anything is copied, with the entry or the place at fault.
    CPresetBank bank;
    const bool iosb = LowerExtension(name) == ".iosb";
    if (!(iosb ? bank.LoadIOSB(path.c_str()) : bank.LoadTVBP(path.c_str()))) {
        const std::string why = bank.GetError().empty() ? "it is damaged or of another kind" : bank.GetError();
        return refuse("is not a preset bank the app reads: " + why + ".");
    }
    const int count = bank.GetNumberOfPresets();
    if (count == 0) return refuse("holds no preset.");

    // The same bank the library lists already (the factory's bank opened from its folder, a
    // bank added before, with or without what its file held after it) is not listed twice.
    std::set<std::string> listed;
    {
        CLockScope<CPresetManager> lock(presets);
        for (const SPresetMetadata* record : presets->GetLocalPresets())
            if (record->m_szBankFile[0] != '\0') listed.insert(record->m_szBankFile);
    }
    for (const std::string& other : listed) {
        if (other == path || SameFirstBytes(other, path, static_cast<uint64_t>(bank.GetBankBytes()))) {
            _context.alert(kBankAddedTitle, "The library lists the presets of \"" + name + "\" already.", 0, {}, {});
            return true;
        }
    }

    // The bank's reader knows a bank by its extension's exact case: the copy's is lower case.
    const std::string folder = SharedFolder() + "/Presets";
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::string copyName = UnusedName(folder, stem + LowerExtension(name));
    std::string destination;
    if (copyName.empty() || !CUserFileName::JoinPath(folder, copyName, destination))
        return refuse("has a name the library cannot use.");
    // Only the bank's own bytes, and only once the copy reads whole: the library lists no
    // half-copied bank, and what a file holds after its last preset fills no one's disk.
    if (!CFileHelpers::DirectoryExists(folder.c_str())) CFileHelpers::CreateFolder(folder.c_str());
    std::string error;
    if (!CPresetManager::CopyBank(bank, destination, error))
        return refuse("could not be copied into the library's folder (" + error + ").");
    presets->RebuildPresetMetadata();
    _context.refreshPresetBrowser();
    const char* header = bank.GetHeader().m_szBankName;
    std::string bankName(header, strnlen(header, sizeof bank.GetHeader().m_szBankName));
    if (bankName.empty()) bankName = stem;
    std::string told = "The library lists the " + std::to_string(count) + (count == 1 ? " preset" : " presets") +
                       " of \"" + bankName + "\" now.";
    if (const int64_t after = CFileHelpers::GetFileSize(path.c_str()) - bank.GetBankBytes(); after > 0)
        told += " What its file holds after its last preset (" + std::to_string(after) +
                " bytes) belongs to no preset and was not copied.";
    if (!bank.GetWarning().empty())
        told += " Its presets all read, but " + bank.GetWarning() + ": it may have been written by another program.";
    _context.alert(kBankAddedTitle, told, 0, {}, {});
    return true;
}

// ---- MIDI-learn files ----

bool CImportExport::importMidiLearnFileAtPath(const std::string& path) {
    std::string text;
    std::vector<SMidiLearnMapping> mappings;
    if (!ReadWholeFile(path, text) || !ParseMidiLearnText(text, mappings)) return false;
    CEngineInterface* engine = _context.engine();
    if (engine == nullptr) return false;
    std::vector<SMidiLearnMapping> old;
    {
        CLockScope<CChannelInterface> lock(_context.synth());
        old = ReplaceGlobalMidiMappings(*engine, LivePresetInterface(_context.preset()), mappings);
    }
    // Their controls drop the old mapping marks and show the new ones.
    for (const SMidiLearnMapping& m : old) _context.redrawParameter(m.parameter);
    for (const SMidiLearnMapping& m : mappings) _context.redrawParameter(m.parameter);
    _context.saveGlobalSettings();
    _context.redrawAll();
    return true;
}

void CImportExport::exportMidiLearnFile() {
    auto alert = UIAlertController::alertControllerWithTitle("Save File", "Please enter a file name to save",
                                                             UIAlertControllerStyleAlert);
    alert->addTextFieldWithConfigurationHandler([](UITextField* field) { field->setText(kDefaultMidiLearnName); });
    alert->addAction(UIAlertAction::actionWithTitle("No", UIAlertActionStyleDefault, nullptr));
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(
        UIAlertAction::actionWithTitle("Yes", UIAlertActionStyleDefault, [this, weakAlert](UIAlertAction*) {
            const auto answered = weakAlert.lock();
            if (!answered || answered->textFields().empty()) return;
            writeMidiLearnFile(answered->textFields().front()->text());
        }));
    _owner.presentViewController(alert, false, nullptr);
}

bool CImportExport::writeMidiLearnFile(const std::string& typed) {
    std::string name = typed;
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.compare(dot + 1, std::string::npos, "txt") != 0) name += ".txt";
    std::string path;
    if (!CUserFileName::IsAcceptable(typed) ||
        !CUserFileName::JoinPath(platform::GetFolder(platform::FolderKind::Documents) + "/MidiLearn", name, path)) {
        _context.alert(CUIHelpers::kMessageTitle, "The file name \"" + typed + "\" can not be used!", 0, {}, {});
        return false;
    }
    CEngineInterface* engine = _context.engine();
    const std::string content =
        std::string(kMidiLearnHeader) + "\n" + (engine != nullptr ? engine->GetMidiParamsStr() : "");
    if (!WriteReplacing(path, content)) {
        alertSaveFailed("the MIDI mappings file " + name);
        return false;
    }
    return true;
}

// ---- The MIDI log ----

void CImportExport::saveMidiLog() {
    const std::string text = _context.midiLog();
    const std::string folder = SharedFolder();
    const std::string stem =
        std::string(_context.isAudioUnit() ? kExtensionMidiLogPrefix : kAppMidiLogPrefix) + MidiLogTime();
    std::string name = stem + ".txt";
    // Two logs within one second keep apart too.
    for (int n = 2; CFileHelpers::FileExists((folder + "/" + name).c_str()); ++n)
        name = stem + "-" + std::to_string(n) + ".txt";
    std::string path;
    if (!CUserFileName::JoinPath(folder, name, path) || !WriteReplacing(path, text)) {
        alertSaveFailed("the MIDI log");
        return;
    }
    midilogfileName = name;
    exportMidiLog(path);
}
