// The newest open document picker drawn over the app's window as a file chooser: the folder it
// shows, its sub-folders and the files of the picker's types, Open (or Save, with a name field for
// an export of one file) and Cancel.
#include "app/CFileChooserPanel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/coregraphics/CGContext.h"
#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/PanelText.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WindowPanel.h"

namespace {

// The box's full size; a smaller window shrinks it to keep kChooserMargin free on each side.
constexpr double kChooserWidth = 520;
constexpr double kChooserHeight = 440;
constexpr double kChooserMargin = 10;
constexpr double kChooserPadding = 12;
constexpr double kChooserTitle = 24;
constexpr double kChooserPath = 36;
constexpr double kChooserRow = 24;
constexpr double kChooserScroll = 30;
constexpr double kChooserField = 26;
constexpr double kChooserButton = 40;

// The folder the last chooser was answered in.
std::string& LastFolder() {
    // One for the whole process, shared by all panels, so a new chooser can begin where an earlier
    // one was answered. It is empty until then.
    static std::string folder;
    return folder;
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point on
// the line between Cancel and Open, or between two rows, hits just one of them.
bool Inside(const CGRect& r, CGPoint p) {
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

}  // namespace

void CFileChooserPanel::Follow(UIWindow& window, std::shared_ptr<CFileChooserPanel>& shown) {
    const std::shared_ptr<UIDocumentPickerViewController> picker = UIDocumentPickerViewController::currentPicker();
    // The maker captures the locals by reference, so it is good only until this call returns.
    FollowOverWindow(window, shown, picker, &CFileChooserPanel::picker,
                     [&] { return std::make_shared<CFileChooserPanel>(window.bounds(), picker); });
}

// The error_code forms make a folder that has gone since, or cannot be examined, a plain no
// instead of an exception, and the next choice is tried: the last folder, then HOME, then the
// root.
std::string CFileChooserPanel::StartFolder() {
    std::error_code error;
    if (!LastFolder().empty() && std::filesystem::is_directory(LastFolder(), error)) return LastFolder();
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && std::filesystem::is_directory(home, error)) return home;
    return "/";
}

// Lays everything out once from frame; drawing and touches use these rectangles as they stand. In
// a window of 800 by 600 the box is 520 by 440 at (140, 80).
CFileChooserPanel::CFileChooserPanel(CGRect frame, std::shared_ptr<UIDocumentPickerViewController> picker)
    : UIView(frame), m_pPicker(std::move(picker)) {
    // drawRect dims the window with a half-clear black, so what lies beneath must still be drawn.
    setOpaque(false);
    // Held at zero, as a window narrower than both margins would give a negative width.
    const double width = std::min(kChooserWidth, std::max(0.0, frame.size.width - 2 * kChooserMargin));
    const double height = std::min(kChooserHeight, std::max(0.0, frame.size.height - 2 * kChooserMargin));
    m_Box = CGRectMake((frame.size.width - width) / 2, (frame.size.height - height) / 2, width, height);
    const double inner = width - 2 * kChooserPadding;
    const double x = m_Box.origin.x + kChooserPadding;
    const double bottom = m_Box.origin.y + height;
    m_Cancel = CGRectMake(m_Box.origin.x, bottom - kChooserButton, width / 2, kChooserButton);
    m_Confirm = CGRectMake(m_Box.origin.x + width / 2, bottom - kChooserButton, width / 2, kChooserButton);
    double listBottom = m_Cancel.origin.y - 6;
    // An export of one file may take another name; one of several files or a folder keeps theirs.
    if (isExport() && m_pPicker->items().size() == 1) {
        m_pName = std::make_shared<UITextField>(CGRectMake(x, listBottom - kChooserField, inner, kChooserField));
        m_pName->setBorderStyle(UITextBorderStyleLine);
        // Starts with the file's own name; confirm passes on whatever the field holds by then.
        m_pName->setText(std::filesystem::path(m_pPicker->items().front()).filename().string());
        addSubview(m_pName);
        listBottom -= kChooserField + 6;
    }
    const double top = m_Box.origin.y + kChooserPadding + kChooserTitle + kChooserPath;
    // At full size the list runs from 72 to 394 below the box's top, 322 high. A name field takes
    // 32 of that, its height and a gap of 6. The strip at the right is left to the two arrows.
    m_List = CGRectMake(x, top, inner - kChooserScroll, std::max(0.0, listBottom - top));
    const double half = m_List.size.height / 2;
    m_Up = CGRectMake(x + inner - kChooserScroll, top, kChooserScroll, half);
    m_Down = CGRectMake(x + inner - kChooserScroll, top + half, kChooserScroll, half);
    openFolder(StartFolder());
}

// In these modes the user chooses a folder: openFolder lists no files, and confirm exports instead
// of picking.
bool CFileChooserPanel::isExport() const {
    return m_pPicker->documentPickerMode() == UIDocumentPickerModeExportToService ||
           m_pPicker->documentPickerMode() == UIDocumentPickerModeMoveToService;
}

// Collects the new listing in locals and touches the members only once nothing can fail, so a
// folder that cannot be opened returns false and leaves the shown one as it was.
bool CFileChooserPanel::openFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Resolves ".." and symbolic links, so going up from /home/a gives /home and not /home/a/.. in
    // the path shown. It accepts paths that do not exist, hence the test for a folder after it.
    const fs::path path = fs::weakly_canonical(fs::path(folder), error);
    if (error || !fs::is_directory(path, error)) return false;
    std::vector<SEntry> folders, files;
    // A folder the user may not read counts as empty instead of as an error, so it opens with only
    // ".." to go back.
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
    if (error) return false;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code kind;
        // Links are followed, so a link to a folder is listed as one. With an error code of its
        // own, an entry that cannot be examined is left out and the rest are still listed.
        if (entry.is_directory(kind))
            folders.push_back({name, true});
        else if (!isExport() && entry.is_regular_file(kind) && m_pPicker->acceptsFileNamed(name))
            files.push_back({name, false});
    }
    // Compares bytes, so capitals come before small letters: Zoo stands before apple.
    const auto byName = [](const SEntry& a, const SEntry& b) { return a.name < b.name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    m_Entries.clear();
    // The root is its own parent, which is why the second test is needed to leave ".." out there.
    // It goes in first, apart from the sorted names.
    if (path.has_parent_path() && path.parent_path() != path) m_Entries.push_back({"..", true});
    m_Entries.insert(m_Entries.end(), folders.begin(), folders.end());
    m_Entries.insert(m_Entries.end(), files.begin(), files.end());
    m_strFolder = path.string();
    // The selection holds bare names, which mean something only in the folder they were tapped in,
    // so it cannot outlive a change of folder.
    m_Selected.clear();
    m_nFirst = 0;
    m_strStatus.clear();
    setNeedsDisplay();
    return true;
}

// Whole rows only: a list 322 high shows 13 rows of 24. It can be 0 in a very small window.
size_t CFileChooserPanel::visibleRows() const {
    return static_cast<size_t>(std::max(0.0, std::floor(m_List.size.height / kChooserRow)));
}

// An entry scrolled out of sight gets the empty rectangle, at which the loops over the rows stop.
// The test against m_nFirst comes first, since the unsigned difference would wrap. With m_nFirst
// at 13, entry 15 lies 48 below the list's top.
CGRect CFileChooserPanel::rowFrame(size_t entry) const {
    if (entry < m_nFirst || entry - m_nFirst >= visibleRows() || entry >= m_Entries.size()) return CGRectZero;
    return CGRectMake(m_List.origin.x, m_List.origin.y + static_cast<double>(entry - m_nFirst) * kChooserRow,
                      m_List.size.width, kChooserRow);
}

// Paints from the back forwards, each part over the last: the dimmed window, the box, the list, a
// selected row's colour, then its text. It only reads the panel's state, so whatever changes that
// must call setNeedsDisplay.
void CFileChooserPanel::drawRect(CGRect /*rect*/) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.4);
    CGContextFillRect(c, bounds());
    CGContextSetRGBFillColor(c, 0.95, 0.95, 0.95, 1);
    CGContextFillRect(c, m_Box);
    const double x = m_Box.origin.x + kChooserPadding;
    const double inner = m_Box.size.width - 2 * kChooserPadding;
    const std::string title =
        isExport() ? "Export to a Folder" : (m_pPicker->allowsMultipleSelection() ? "Open Files" : "Open a File");
    NSStringDrawing::drawInRect(title, CGRectMake(x, m_Box.origin.y + kChooserPadding, inner, kChooserTitle),
                                PanelText(15, true, UIColor::blackColor(), NSTextAlignmentCenter));
    const double pathY = m_Box.origin.y + kChooserPadding + kChooserTitle;
    NSStringDrawing::drawInRect(m_strFolder, CGRectMake(x, pathY, inner, 18),
                                PanelText(12, false, UIColor::darkGrayColor(), NSTextAlignmentLeft));
    // Fits under the folder's path: 17 down and 18 high stays within the 36 of kChooserPath.
    if (!m_strStatus.empty())
        NSStringDrawing::drawInRect(m_strStatus, CGRectMake(x, pathY + 17, inner, 18),
                                    PanelText(12, false, UIColor::redColor(), NSTextAlignmentLeft));
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    CGContextFillRect(c, m_List);
    const NSStringAttributes text = PanelText(13, false, UIColor::blackColor(), NSTextAlignmentLeft);
    const NSStringAttributes folderText = PanelText(13, true, UIColor::blackColor(), NSTextAlignmentLeft);
    for (size_t i = m_nFirst; i < m_Entries.size(); ++i) {
        const CGRect row = rowFrame(i);
        if (CGRectIsEmpty(row)) break;
        const SEntry& entry = m_Entries[i];
        if (std::find(m_Selected.begin(), m_Selected.end(), entry.name) != m_Selected.end()) {
            CGContextSetRGBFillColor(c, 0.75, 0.85, 1.0, 1);
            CGContextFillRect(c, row);
        }
        NSStringDrawing::drawInRect(
            entry.folder && entry.name != ".." ? entry.name + "/" : entry.name,
            CGRectMake(row.origin.x + 6, row.origin.y + 4, row.size.width - 12, row.size.height - 4),
            entry.folder ? folderText : text);
    }
    CGContextSetRGBStrokeColor(c, 0.75, 0.75, 0.75, 1);
    CGContextStrokeRectWithWidth(c, m_List, 0.5);
    const NSStringAttributes arrow = PanelText(15, false, UIColor::darkGrayColor(), NSTextAlignmentCenter);
    for (const CGRect& r : {m_Up, m_Down}) CGContextStrokeRectWithWidth(c, r, 0.5);
    NSStringDrawing::drawInRect(
        "\u25B2", CGRectMake(m_Up.origin.x, m_Up.origin.y + m_Up.size.height / 2 - 9, m_Up.size.width, 20), arrow);
    NSStringDrawing::drawInRect(
        "\u25BC", CGRectMake(m_Down.origin.x, m_Down.origin.y + m_Down.size.height / 2 - 9, m_Down.size.width, 20),
        arrow);
    const NSStringAttributes button =
        PanelText(15, false, UIColor::colorWithRed(0.0, 0.48, 1.0, 1.0), NSTextAlignmentCenter);
    const NSStringAttributes confirmText =
        PanelText(15, true, UIColor::colorWithRed(0.0, 0.48, 1.0, 1.0), NSTextAlignmentCenter);
    CGContextStrokeRectWithWidth(c, m_Cancel, 0.5);
    CGContextStrokeRectWithWidth(c, m_Confirm, 0.5);
    NSStringDrawing::drawInRect(
        "Cancel", CGRectMake(m_Cancel.origin.x, m_Cancel.origin.y + 11, m_Cancel.size.width, m_Cancel.size.height - 11),
        button);
    NSStringDrawing::drawInRect(
        isExport() ? "Save" : "Open",
        CGRectMake(m_Confirm.origin.x, m_Confirm.origin.y + 11, m_Confirm.size.width, m_Confirm.size.height - 11),
        confirmText);
}

void CFileChooserPanel::tapEntry(size_t entry) {
    // A copy, as openFolder replaces m_Entries while the entry is in use.
    const SEntry chosen = m_Entries[entry];
    if (chosen.folder) {
        // ".." takes this way as well, and openFolder resolves it. When the folder cannot be
        // opened, the list simply stays.
        openFolder((std::filesystem::path(m_strFolder) / chosen.name).string());
        return;
    }
    auto it = std::find(m_Selected.begin(), m_Selected.end(), chosen.name);
    // With one file allowed, a tap replaces the choice, and a second tap on the same file keeps
    // it. With several allowed, a second tap takes the file out.
    if (!m_pPicker->allowsMultipleSelection()) {
        m_Selected.assign(1, chosen.name);
    } else if (it != m_Selected.end()) {
        m_Selected.erase(it);
    } else {
        m_Selected.push_back(chosen.name);
    }
    setNeedsDisplay();
}

void CFileChooserPanel::confirm() {
    // Answering dismisses the picker; the loop's next pass takes the panel away.
    const std::shared_ptr<UIDocumentPickerViewController> keep = m_pPicker;
    // The answers below name no picker, so they are given only while this panel's picker is the
    // current one; a tap that comes after another has taken its place does nothing.
    if (UIDocumentPickerViewController::currentPicker() != keep) return;
    if (isExport()) {
        std::string error;
        // Without a name field an empty name is passed. On failure the panel stays open with the
        // reason in red, and the folder is remembered only after a success.
        if (UIDocumentPickerViewController::exportDocuments(m_strFolder, m_pName ? m_pName->text() : std::string(),
                                                            error)) {
            LastFolder() = m_strFolder;
        } else {
            m_strStatus = error;
            setNeedsDisplay();
        }
        return;
    }
    // Open with nothing selected does nothing, because an empty list would be taken as Cancel.
    if (m_Selected.empty()) return;
    std::vector<std::string> paths;
    // In the order the folder lists them, as the chooser shows them.
    for (const SEntry& entry : m_Entries)
        if (!entry.folder && std::find(m_Selected.begin(), m_Selected.end(), entry.name) != m_Selected.end())
            paths.push_back((std::filesystem::path(m_strFolder) / entry.name).string());
    // Set before the answer, so that whatever the answer runs already finds the new folder.
    LastFolder() = m_strFolder;
    UIDocumentPickerViewController::pickDocuments(paths);
}

void CFileChooserPanel::cancel() {
    const std::shared_ptr<UIDocumentPickerViewController> keep = m_pPicker;
    if (UIDocumentPickerViewController::currentPicker() == keep) UIDocumentPickerViewController::pickDocuments({});
}

// Where the first finger lifts decides, not where it went down. A point outside the buttons,
// arrows and rows has no effect.
void CFileChooserPanel::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    if (touches.empty()) return;
    const CGPoint at = touches.front()->locationInView(this);
    if (Inside(m_Cancel, at)) return cancel();
    if (Inside(m_Confirm, at)) return confirm();
    // At least one, so the arrows still move where not even one row fits.
    const size_t page = std::max<size_t>(1, visibleRows());
    if (Inside(m_Up, at)) {
        // Stops at the top, as the unsigned subtraction would wrap: from 5 with a page of 13 it
        // goes to 0.
        m_nFirst = m_nFirst > page ? m_nFirst - page : 0;
        setNeedsDisplay();
        return;
    }
    if (Inside(m_Down, at)) {
        // Moves only if an entry lies beyond the page: with 20 entries and a page of 13 it goes
        // from 0 to 13, showing the last 7, and then stays.
        if (m_nFirst + page < m_Entries.size()) m_nFirst += page;
        setNeedsDisplay();
        return;
    }
    for (size_t i = m_nFirst; i < m_Entries.size(); ++i) {
        const CGRect row = rowFrame(i);
        if (CGRectIsEmpty(row)) break;
        // Uses the same frames as the drawing, so a tap meets the row seen. It returns at once,
        // since tapEntry may have replaced the entries this loop runs over.
        if (Inside(row, at)) return tapEntry(i);
    }
}
