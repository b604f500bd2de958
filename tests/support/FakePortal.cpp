// A desktop portal's file chooser for the app's tests, on a session bus the test starts: it
// owns the portal's name, answers every open or save with the one file named on its command
// line, and writes each call (method, title, current name, filters) to its log, "ready" once it
// owns the name, and a file LOG_FILE.METHOD for each method called. Usage: mirovel-fake-portal ANSWER_PATH LOG_FILE
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char kIntrospection[] =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

std::string gAnswer, gLog;

void Log(const std::string& line) { std::ofstream(gLog, std::ios::app) << line << "\n" << std::flush; }

struct SResponse {
    GDBusConnection* connection;
    std::string sender, path;
};

gboolean Respond(gpointer data) {
    auto* response = static_cast<SResponse*>(data);
    GFile* file = g_file_new_for_path(gAnswer.c_str());
    char* uri = g_file_get_uri(file);
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
    const char* uris[] = {uri, nullptr};
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
    g_dbus_connection_emit_signal(response->connection, response->sender.c_str(), response->path.c_str(),
                                  "org.freedesktop.portal.Request", "Response", g_variant_new("(ua{sv})", 0u, &results),
                                  nullptr);
    g_free(uri);
    g_object_unref(file);
    delete response;
    return G_SOURCE_REMOVE;
}

void Call(GDBusConnection* connection, const char* sender, const char*, const char*, const char* method,
          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    const char* parent = nullptr;
    const char* title = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    const char* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    const char* name = "";
    g_variant_lookup(options, "current_name", "&s", &name);
    GVariant* filters = g_variant_lookup_value(options, "filters", nullptr);
    char* filterText = filters != nullptr ? g_variant_print(filters, FALSE) : g_strdup("none");
    Log(std::string(method) + " title=" + title + " name=" + name + " filters=" + filterText);
    // A file of each method called, for a script to wait on.
    std::ofstream(gLog + "." + method) << "called\n";
    g_free(filterText);
    if (filters != nullptr) g_variant_unref(filters);
    // The request's path as the portal makes it: the caller's unique name without its colon,
    // dots made underscores, then the caller's token.
    std::string caller = sender + 1;
    for (char& c : caller)
        if (c == '.') c = '_';
    const std::string path = "/org/freedesktop/portal/desktop/request/" + caller + "/" + token;
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    g_idle_add(Respond, new SResponse{connection, sender, path});
}

GVariant* Property(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer) {
    return g_variant_new_uint32(3);
}

void Acquired(GDBusConnection*, const char*, gpointer) { Log("ready"); }

void BusReady(GDBusConnection* connection, const char*, gpointer) {
    static const GDBusInterfaceVTable vtable = {Call, Property, nullptr, {}};
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable,
                                      nullptr, nullptr, nullptr);
    g_dbus_node_info_unref(node);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mirovel-fake-portal ANSWER_PATH LOG_FILE\n");
        return 2;
    }
    gAnswer = argv[1];
    gLog = argv[2];
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE, BusReady,
                   Acquired, nullptr, nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
