// The GNOME Files extension loaded as the file manager loads it and asked
// through its GObject interfaces, with files of our own standing in for the
// file manager's: columns, file information from the helper (and its
// time-out), and the commands.
#include "tests/shell/profilefixture.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <gmodule.h>
#include <nautilus-extension.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

// --- A file the way the extension sees one ---------------------------------------

struct TestFile {
    // The parent has to come first, because GLib treats a pointer to this struct as a GObject
    // pointer.
    GObject parent;
    char* path;
    gboolean directory;
    // A pointer and not a map, since GLib allocates the instance as zeroed memory and runs no C++
    // constructor. newFile creates the map and testFileFinalize deletes it.
    std::map<std::string, std::string>* attributes;
};
struct TestFileClass {
    GObjectClass parent_class;
};

// The caller receives a new reference and has to drop it.
GFile* testGetLocation(NautilusFileInfo* f) { return g_file_new_for_path(((TestFile*)f)->path); }
// Answers from the flag given to newFile and does not look at the disk, so a test folder need not
// exist.
gboolean testIsDirectory(NautilusFileInfo* f) { return ((TestFile*)f)->directory; }
// A later value for the same name replaces the earlier one.
void testAddAttribute(NautilusFileInfo* f, const char* name, const char* value) { (*((TestFile*)f)->attributes)[name] = value; }
// Returns a new string that the caller frees with g_free.
char* testGetName(NautilusFileInfo* f) { return g_path_get_basename(((TestFile*)f)->path); }

// Sets the four calls the tests support. If the extension comes to use another one of the
// interface, it needs an entry here.
void testFileInfoInit(NautilusFileInfoInterface* iface)
{
    iface->get_location = testGetLocation;
    iface->is_directory = testIsDirectory;
    iface->add_string_attribute = testAddAttribute;
    iface->get_name = testGetName;
}

// Each field is released the way newFile made it: g_free for g_strdup, delete for new. The
// parent's finalize comes last because it releases the object itself. The parent is looked up from
// the object's own class, which is right as long as no type is derived from this one; otherwise
// the lookup would lead back here.
void testFileFinalize(GObject* object)
{
    auto* f = (TestFile*)object;
    g_free(f->path);
    delete f->attributes;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// Registers the type at the first call and then returns the kept id, since GLib refuses a second
// type of the same name. The interface is added before any object can be made. There is no lock,
// so the first call belongs to one thread.
GType testFileType()
{
    static GType type = 0;
    if (!type) {
        const GTypeInfo info = {sizeof(TestFileClass), nullptr, nullptr,
                                [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = testFileFinalize; },
                                nullptr, nullptr, sizeof(TestFile), 0, nullptr, nullptr};
        type = g_type_register_static(G_TYPE_OBJECT, "CuravalTestFile", &info, GTypeFlags(0));
        const GInterfaceInfo iface = {(GInterfaceInitFunc)(void (*)(void))testFileInfoInit, nullptr, nullptr};
        g_type_add_interface_static(type, NAUTILUS_TYPE_FILE_INFO, &iface);
    }
    return type;
}

// Hands the caller one reference, to be given back with g_object_unref. The path is just stored,
// so it may name a file that does not exist.
TestFile* newFile(const std::string& path, bool directory = false)
{
    auto* f = (TestFile*)g_object_new(testFileType(), nullptr);
    f->path = g_strdup(path.c_str());
    f->directory = directory;
    f->attributes = new std::map<std::string, std::string>;
    return f;
}

// --- The extension module, loaded through a type module ---------------------------

struct Extension {
    GModule* module = nullptr;
    // One object serves columns, file information and menu items; the tests cast it to each
    // interface in turn.
    GObject* provider = nullptr;
};

// A GTypeModule that also knows its library, so that loaderLoad can look up the extension's entry
// point.
struct LoaderModule {
    GTypeModule parent;
    GModule* library;
};
struct LoaderModuleClass {
    GTypeModuleClass parent_class;
};

// Runs when g_type_module_use first needs the module. The extension registers its types on the
// module it is handed, and FALSE makes that use fail.
gboolean loaderLoad(GTypeModule* m)
{
    void (*initialize)(GTypeModule*) = nullptr;
    if (!g_module_symbol(((LoaderModule*)m)->library, "nautilus_module_initialize", (gpointer*)&initialize))
        return FALSE;
    initialize(m);
    return TRUE;
}
// Nothing to undo: the library stays open and its types stay registered until the process ends.
void loaderUnload(GTypeModule*) {}

// Registered once, as with testFileType. The class start-up fills in load and unload, through
// which GTypeModule reaches the library.
GType loaderType()
{
    static GType type = 0;
    if (!type) {
        const GTypeInfo info = {sizeof(LoaderModuleClass), nullptr, nullptr,
                                [](gpointer klass, gpointer) {
                                    G_TYPE_MODULE_CLASS(klass)->load = loaderLoad;
                                    G_TYPE_MODULE_CLASS(klass)->unload = loaderUnload;
                                },
                                nullptr, nullptr, sizeof(LoaderModule), 0, nullptr, nullptr};
        type = g_type_register_static(G_TYPE_TYPE_MODULE, "CuravalTestLoader", &info, GTypeFlags(0));
    }
    return type;
}

// Loads each library once and returns the same provider from then on. The reference stays valid
// when other names are added, because a std::map does not move its entries. After a failure the
// provider is null, so callers check it before use.
Extension& load(const char* name)
{
    static std::map<std::string, Extension> loaded;
    Extension& e = loaded[name];
    if (e.provider)
        return e;
    const std::string path = std::string(QRV_BIN_DIR) + "/lib" + name + ".so";
    // Local binding keeps the symbols of the two extension libraries apart; both are asked for the
    // same entry points.
    e.module = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
    EXPECT_TRUE(e.module) << g_module_error();
    if (!e.module)
        return e;
    // The loader is deliberately kept for the whole run: a GTypeModule must outlive the types
    // registered on it.
    auto* loader = (LoaderModule*)g_object_new(loaderType(), nullptr);
    loader->library = e.module;
    g_type_module_set_name(G_TYPE_MODULE(loader), name);
    // Must come before the list of types is asked for, since this is what makes the extension
    // register them.
    EXPECT_TRUE(g_type_module_use(G_TYPE_MODULE(loader)));
    void (*list)(const GType**, int*) = nullptr;
    EXPECT_TRUE(g_module_symbol(e.module, "nautilus_module_list_types", (gpointer*)&list));
    const GType* types = nullptr;
    int count = 0;
    list(&types, &count);
    EXPECT_EQ(count, 1);
    e.provider = (GObject*)g_object_new(types[0], nullptr);
    return e;
}

struct Outcome {
    // Stays false when the wait ran out, which tells no answer apart from an answer of failure.
    bool done = false;
    NautilusOperationResult result = NAUTILUS_OPERATION_FAILED;
};

// The extension calls this through the closure made in updateInfo, and data points at the Outcome
// on that function's stack.
void completed(NautilusInfoProvider*, NautilusOperationHandle*, NautilusOperationResult result, gpointer data)
{
    auto* o = (Outcome*)data;
    o->done = true;
    o->result = result;
}

// Asks for the information of a file and runs the main loop until it comes.
Outcome updateInfo(GObject* provider, TestFile* file, int limitMs = 10000)
{
    Outcome outcome;
    GClosure* closure = g_cclosure_new(G_CALLBACK(completed), &outcome, nullptr);
    // A new C closure has no marshaller. The generic one unpacks the values the extension passes
    // into the arguments of completed, and without it the call could not be made.
    g_closure_set_marshal(closure, g_cclosure_marshal_generic);
    NautilusOperationHandle* handle = nullptr;
    const NautilusOperationResult first =
        nautilus_info_provider_update_file_info(NAUTILUS_INFO_PROVIDER(provider), (NautilusFileInfo*)file, closure, &handle);
    // An immediate answer comes as the return value and not through the closure, so the outcome is
    // filled in here and the loop below is skipped.
    if (first != NAUTILUS_OPERATION_IN_PROGRESS) {
        outcome.done = true;
        outcome.result = first;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // The iteration does not block and returns true when it handled something; just an idle pass
    // sleeps 5 ms. The comma expression merely gives the right-hand side a truth value. The answer
    // has to arrive before this function returns, as completed writes into its local outcome.
    while (!outcome.done && std::chrono::steady_clock::now() < until)
        g_main_context_iteration(nullptr, FALSE) || (std::this_thread::sleep_for(std::chrono::milliseconds(5)), true);
    g_closure_unref(closure);
    return outcome;
}

}  // namespace

TEST(NautilusExtension, ColumnsAreOffered)
{
    Extension& e = load("curaval-nautilus-test");
    ASSERT_TRUE(e.provider);
    // The list and the columns in it belong to the caller, as do the strings g_object_get copies
    // out, so all of them are freed here.
    GList* columns = nautilus_column_provider_get_columns(NAUTILUS_COLUMN_PROVIDER(e.provider));
    std::vector<std::string> attributes, labels;
    for (GList* l = columns; l; l = l->next) {
        char *attribute = nullptr, *label = nullptr;
        g_object_get(l->data, "attribute", &attribute, "label", &label, nullptr);
        attributes.push_back(attribute);
        labels.push_back(label);
        g_free(attribute);
        g_free(label);
    }
    g_list_free_full(columns, g_object_unref);
    // Order counts as well as content. These are the names under which file information is later
    // stored, so the two have to agree.
    EXPECT_EQ(attributes, (std::vector<std::string>{"curaval_serial", "curaval_downloaded", "curaval_startrun",
                                                    "curaval_comments", "curaval_author", "curaval_tip"}));
    EXPECT_EQ(labels[0], "Serial#");
    EXPECT_EQ(labels[2], "Start Run");
}

TEST(NautilusExtension, FileInformationFromTheHelper)
{
    Extension& e = load("curaval-nautilus-test");
    ASSERT_TRUE(e.provider);
    TempDir dir;
    fixture::normalProfile().write(dir / "run.qrv");
    TestFile* file = newFile((dir / "run.qrv").string());
    const Outcome o = updateInfo(e.provider, file);
    ASSERT_TRUE(o.done);
    EXPECT_EQ(o.result, NAUTILUS_OPERATION_COMPLETE);
    // Looking up a missing name adds an empty entry, which then fails the comparison. The
    // reference dies with the file object and is not used after it.
    auto& a = *file->attributes;
    EXPECT_EQ(a["curaval_serial"], "10234-17");
    EXPECT_EQ(a["curaval_downloaded"], "2008-03-08 09:30:00");
    EXPECT_EQ(a["curaval_startrun"], "2008-03-07 14:05:09");
    EXPECT_EQ(a["curaval_comments"], "Line 3  second shift");
    EXPECT_EQ(a["curaval_author"], "J\xC3\xB6rg");
    // The helper's escapes are undone, so one backslash remains in Paints\Blue. Each line break
    // becomes "; ", and the "\r\n" in the notes counts as one break.
    EXPECT_EQ(a["curaval_tip"], "Serial number: 10234-17; Paint-Type: Paints\\Blue; Start Run: 7 Mar 2008 (14:05:09); "
                                "Downloaded: 8 Mar 2008 (9:30:00); Operator: J\xC3\xB6rg; Notes:; Line 3; second shift");
    g_object_unref(file);

    // Files that are no profiles are not asked about.
    TestFile* other = newFile((dir / "notes.txt").string());
    EXPECT_EQ(updateInfo(e.provider, other).result, NAUTILUS_OPERATION_COMPLETE);
    EXPECT_TRUE(other->attributes->empty());
    g_object_unref(other);
    // The name alone would pass, so here it is the directory flag that turns it away.
    TestFile* folder = newFile((dir / "folder.qrv").string(), true);
    EXPECT_EQ(updateInfo(e.provider, folder).result, NAUTILUS_OPERATION_COMPLETE);
    EXPECT_TRUE(folder->attributes->empty());
    g_object_unref(folder);
}

TEST(NautilusExtension, AHelperThatHangsIsKilledAtTheTimeOut)
{
    Extension& e = load("curaval-nautilus-hang");
    ASSERT_TRUE(e.provider);
    TempDir dir;
    fixture::normalProfile().write(dir / "run.qrv");
    TestFile* file = newFile((dir / "run.qrv").string());
    const auto start = std::chrono::steady_clock::now();
    const Outcome o = updateInfo(e.provider, file);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(o.done) << "the time-out answers";
    EXPECT_EQ(o.result, NAUTILUS_OPERATION_FAILED) << "a failure is reported as one";
    // updateInfo itself would wait 10 seconds, so an answer in under 5 can come from the
    // extension's own time-out and not from the test's limit.
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_TRUE(file->attributes->empty());
    g_object_unref(file);
}

TEST(NautilusExtension, HostileFileLeavesTheFileManagerStanding)
{
    Extension& e = load("curaval-nautilus-test");
    ASSERT_TRUE(e.provider);
    TempDir dir;
    // A block claiming nearly 4 GiB in a sparse file of 6 GiB.
    {
        fixture::Bytes header;
        // The first four bytes of the 18-byte header are the payload size, here 4,294,967,280,
        // which is 16 short of 4 GiB.
        fixture::put32(header, 0xFFFFFFF0u);
        header.resize(18, 0);
        std::ofstream out(dir / "hostile.qrv", std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), 18);
    }
    // At 6 GiB the claimed payload fits inside the file, so comparing it with the file's length
    // does not refuse it. The inner block has closed the stream by now, so the header is on the
    // disk before the file grows.
    std::filesystem::resize_file(dir / "hostile.qrv", uint64_t(6) << 30);
    TestFile* file = newFile((dir / "hostile.qrv").string());
    const Outcome o = updateInfo(e.provider, file);
    ASSERT_TRUE(o.done);
    // Whatever the helper made of it, this process is alive and was answered.
    EXPECT_TRUE(o.result == NAUTILUS_OPERATION_COMPLETE || o.result == NAUTILUS_OPERATION_FAILED);
    g_object_unref(file);
}

TEST(NautilusExtension, CommandsForProfilesAndLibraryCurves)
{
    Extension& e = load("curaval-nautilus-test");
    ASSERT_TRUE(e.provider);
    TempDir dir;
    fixture::normalProfile().write(dir / "run.qrv");
    fixture::normalProfile().write(dir / "band.tolerance");
    // Returns the names of the commands offered for a selection, in order. The list borrows the
    // files without taking references, so freeing it leaves them alone, while the items are owned
    // and released. No items at all gives an empty result.
    auto names = [&](std::vector<TestFile*> files) {
        GList* list = nullptr;
        for (TestFile* f : files)
            list = g_list_append(list, f);
        GList* items = nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(e.provider), list);
        std::vector<std::string> out;
        for (GList* l = items; l; l = l->next) {
            char* name = nullptr;
            g_object_get(l->data, "name", &name, nullptr);
            out.push_back(name);
            g_free(name);
        }
        g_list_free_full(items, g_object_unref);
        g_list_free(list);
        return out;
    };
    TestFile* run = newFile((dir / "run.qrv").string());
    TestFile* band = newFile((dir / "band.tolerance").string());
    TestFile* text = newFile((dir / "a.txt").string());
    // The details are offered for a single profile. With a library curve added the export remains,
    // and one foreign file in the selection takes every command away.
    EXPECT_EQ(names({run}), (std::vector<std::string>{"CuravalExtension::export", "CuravalExtension::details"}));
    EXPECT_EQ(names({run, band}), (std::vector<std::string>{"CuravalExtension::export"}));
    EXPECT_TRUE(names({run, text}).empty());

    // Export runs the helper, which writes the file beside the profile.
    GList* list = g_list_append(nullptr, run);
    GList* items = nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(e.provider), list);
    ASSERT_TRUE(items);
    // The command is started and not waited for, so the loop below keeps the main loop turning and
    // looks for the file for up to 10 seconds.
    nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(items->data));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(dir / "run.csv") && std::chrono::steady_clock::now() < until) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "run.csv"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the helper finish writing
    g_list_free_full(items, g_object_unref);
    g_list_free(list);
    for (TestFile* f : {run, band, text})
        g_object_unref(f);
}
