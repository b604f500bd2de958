// The desktop's own file chooser for the document picker, through the XDG desktop portal, when a
// portal answers on the session bus: an import asks it to open files of the picker's types, an
// export asks where to save; its answer goes to the picker as the window's chooser sends it.
#include "app/CPortalFileChooser.h"

#include <gio/gio.h>
#include <libportal/portal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIDocumentPickerViewController.h"

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
// How long the bus is asked whether a portal is there (a loaded machine answers late).
constexpr int kPortalCallMilliseconds = 3000;
// The replies a pass of the app's loop runs at most.
constexpr int kPortalDispatchesPerPass = 16;

// A session bus the app can reach without one being started for it: its address is given, or
// the user's runtime folder holds one.
bool SessionBusExists() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool BusAnswers(GDBusConnection* bus, const char* method, const GVariantType* reply, GVariant* arguments,
                GVariant** result) {
    GError* error = nullptr;
    *result = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          method, arguments, reply, G_DBUS_CALL_FLAGS_NONE, kPortalCallMilliseconds,
                                          nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return *result != nullptr;
}

// The portal runs, or the bus starts it when asked.
bool PortalOnBus(GDBusConnection* bus) {
    GVariant* result = nullptr;
    gboolean owned = FALSE;
    if (BusAnswers(bus, "NameHasOwner", G_VARIANT_TYPE("(b)"), g_variant_new("(s)", kPortalName), &result)) {
        g_variant_get(result, "(b)", &owned);
        g_variant_unref(result);
    }
    if (owned) return true;
    bool activatable = false;
    if (BusAnswers(bus, "ListActivatableNames", G_VARIANT_TYPE("(as)"), nullptr, &result)) {
        GVariantIter* names = nullptr;
        g_variant_get(result, "(as)", &names);
        const char* name = nullptr;
        while (g_variant_iter_loop(names, "&s", &name))
            if (std::strcmp(name, kPortalName) == 0) activatable = true;
        g_variant_iter_free(names);
        g_variant_unref(result);
    }
    return activatable;
}

// The portal's filter of the picker's types: one entry of the extensions' patterns, or null
// for a picker that offers every file.
GVariant* FiltersOf(const UIDocumentPickerViewController& picker) {
    const std::vector<std::string> extensions = picker.fileExtensions();
    if (extensions.empty()) return nullptr;
    GVariantBuilder patterns;
    g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
    std::string label;
    for (const std::string& extension : extensions) {
        g_variant_builder_add(&patterns, "(us)", 0u, ("*" + extension).c_str());
        label += (label.empty() ? "" : ", ") + ("*" + extension);
    }
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    g_variant_builder_add(&filters, "(sa(us))", label.c_str(), &patterns);
    return g_variant_builder_end(&filters);
}

std::vector<std::string> PathsOfUris(GVariant* result) {
    std::vector<std::string> paths;
    const char** uris = nullptr;
    if (result == nullptr || !g_variant_lookup(result, "uris", "^a&s", &uris)) return paths;
    for (const char** uri = uris; *uri != nullptr; ++uri) {
        GFile* file = g_file_new_for_uri(*uri);
        if (char* path = g_file_get_path(file)) {
            paths.emplace_back(path);
            g_free(path);
        }
        g_object_unref(file);
    }
    g_free(uris);
    return paths;
}

}  // namespace

struct CPortalFileChooser::SState {
    GMainContext* context = nullptr;
    XdpPortal* portal = nullptr;
    // The picker asked of the portal, and the one the portal failed on (the window shows it).
    std::weak_ptr<UIDocumentPickerViewController> asked, failed;
    SRequest* request = nullptr;
    // The portal's answer, kept by its reply for the pass that ran it: the picker's work (the
    // editor's import or export) runs after the library's dispatch returns, never inside it.
    struct SAnswer {
        std::weak_ptr<UIDocumentPickerViewController> picker;
        bool exporting = false;
        std::vector<std::string> paths;
    };
    std::optional<SAnswer> answer;
};

// One question to the portal; it outlives its chooser when the reply comes after it went.
struct CPortalFileChooser::SRequest {
    CPortalFileChooser::SState* state;
    std::weak_ptr<UIDocumentPickerViewController> picker;
    bool exporting;
    GCancellable* cancellable;
};

namespace {

void Replied(GObject* source, GAsyncResult* result, gpointer data) {
    auto* request = static_cast<CPortalFileChooser::SRequest*>(data);
    GError* error = nullptr;
    XdpPortal* portal = XDP_PORTAL(source);
    GVariant* reply = request->exporting ? xdp_portal_save_file_finish(portal, result, &error)
                                         : xdp_portal_open_file_finish(portal, result, &error);
    const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (request->state != nullptr) {
        request->state->request = nullptr;
        if (error != nullptr && !cancelled) {
            std::fprintf(stderr, "mirovel-app: the desktop's file chooser failed (%s); the window shows its own\n",
                         error->message);
            request->state->failed = request->picker;
        } else {
            request->state->answer =
                CPortalFileChooser::SState::SAnswer{request->picker, request->exporting, PathsOfUris(reply)};
        }
    }
    if (reply != nullptr) g_variant_unref(reply);
    if (error != nullptr) g_error_free(error);
    g_object_unref(request->cancellable);
    delete request;
}

// Hands the portal's answer to its picker, only while it is still the newest open picker (the
// script may have answered it).
void Answer(CPortalFileChooser::SState& state) {
    if (!state.answer) return;
    const CPortalFileChooser::SState::SAnswer answer = std::move(*state.answer);
    state.answer.reset();
    const std::shared_ptr<UIDocumentPickerViewController> picker = answer.picker.lock();
    if (!picker || picker != UIDocumentPickerViewController::currentPicker()) return;
    if (answer.paths.empty()) {
        UIDocumentPickerViewController::pickDocuments({});
    } else if (answer.exporting) {
        const std::filesystem::path target(answer.paths.front());
        std::string failure;
        // The desktop's chooser asked before it chose a file that is there already.
        if (!UIDocumentPickerViewController::exportDocuments(target.parent_path().string(), target.filename().string(),
                                                             failure, true)) {
            std::fprintf(stderr, "mirovel-app: %s\n", failure.c_str());
            UIDocumentPickerViewController::pickDocuments({});
        }
    } else {
        UIDocumentPickerViewController::pickDocuments(answer.paths);
    }
}

}  // namespace

std::unique_ptr<CPortalFileChooser> CPortalFileChooser::Connect() {
    const char* forced = std::getenv("MIROVEL_FILE_CHOOSER");
    if (forced != nullptr && std::strcmp(forced, "window") == 0) return nullptr;
    if (!SessionBusExists()) return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        if (error != nullptr) g_error_free(error);
        return nullptr;
    }
    const bool there = PortalOnBus(bus);
    g_object_unref(bus);
    if (!there) return nullptr;
    std::unique_ptr<CPortalFileChooser> chooser(new CPortalFileChooser());
    chooser->m_pState = std::make_unique<SState>();
    SState& state = *chooser->m_pState;
    // The portal's replies run in a context of the chooser's own, turned each pass.
    state.context = g_main_context_new();
    g_main_context_push_thread_default(state.context);
    state.portal = xdp_portal_new();
    g_main_context_pop_thread_default(state.context);
    if (state.portal == nullptr) return nullptr;
    return chooser;
}

CPortalFileChooser::~CPortalFileChooser() {
    if (!m_pState) return;
    if (m_pState->request != nullptr) {
        m_pState->request->state = nullptr;
        g_cancellable_cancel(m_pState->request->cancellable);
    }
    for (int i = 0; i < kPortalDispatchesPerPass && g_main_context_iteration(m_pState->context, FALSE); ++i) {
    }
    if (m_pState->portal != nullptr) g_object_unref(m_pState->portal);
    g_main_context_unref(m_pState->context);
}

void CPortalFileChooser::start(const std::shared_ptr<UIDocumentPickerViewController>& picker) {
    SState& state = *m_pState;
    const UIDocumentPickerMode mode = picker->documentPickerMode();
    const bool exporting = mode == UIDocumentPickerModeExportToService || mode == UIDocumentPickerModeMoveToService;
    auto* request = new SRequest{&state, picker, exporting, g_cancellable_new()};
    state.request = request;
    state.asked = picker;
    g_main_context_push_thread_default(state.context);
    if (exporting) {
        // One item goes out under the name the user gives; several keep theirs in the folder of it.
        const std::vector<std::string>& items = picker->items();
        const std::string name =
            items.empty() ? std::string() : std::filesystem::path(items.front()).filename().string();
        xdp_portal_save_file(state.portal, nullptr, items.size() == 1 ? "Export" : "Export to a Folder", name.c_str(),
                             nullptr, nullptr, nullptr, nullptr, nullptr, XDP_SAVE_FILE_FLAG_NONE, request->cancellable,
                             Replied, request);
    } else {
        xdp_portal_open_file(state.portal, nullptr, picker->allowsMultipleSelection() ? "Open Files" : "Open a File",
                             FiltersOf(*picker), nullptr, nullptr,
                             picker->allowsMultipleSelection() ? XDP_OPEN_FILE_FLAG_MULTIPLE : XDP_OPEN_FILE_FLAG_NONE,
                             request->cancellable, Replied, request);
    }
    g_main_context_pop_thread_default(state.context);
}

bool CPortalFileChooser::follow() {
    SState& state = *m_pState;
    // What is ready runs; a pass never waits on the bus.
    for (int i = 0; i < kPortalDispatchesPerPass && g_main_context_iteration(state.context, FALSE); ++i) Answer(state);
    const std::shared_ptr<UIDocumentPickerViewController> current = UIDocumentPickerViewController::currentPicker();
    // A request whose picker was answered otherwise is withdrawn: the desktop closes its dialog.
    if (state.request != nullptr && state.asked.lock() != current) {
        state.request->state = nullptr;
        g_cancellable_cancel(state.request->cancellable);
        state.request = nullptr;
    }
    if (!current) return false;
    if (state.failed.lock() == current) return false;
    if (state.asked.lock() != current) start(current);
    return true;
}
