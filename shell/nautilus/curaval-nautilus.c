/* The GNOME Files extension of profile files: five detail columns and the
 * info tip (a column of its own), and the "Export" and "Details" commands.
 *
 * The extension never reads a profile itself: every question goes to the
 * helper program curaval-fileinfo in a process of its own, which is killed
 * when it has not answered within the time-out, so a damaged or hostile file
 * can never crash or hang the file manager. Paths reach the helper as
 * arguments of their own, never through a shell. Nothing here shows a
 * message window.
 */
#include <nautilus-extension.h>

#include <gio/gio.h>
#include <string.h>

#ifndef CURAVAL_FILEINFO
/* A build can define its own path. This one is absolute, so the helper is not searched for in
   PATH. */
#define CURAVAL_FILEINFO "/usr/bin/curaval-fileinfo"
#endif
/* One process may load a second build of the extension (the tests do). */
#ifndef CURAVAL_TYPE_NAME
#define CURAVAL_TYPE_NAME "CuravalExtension"
#endif
#ifndef CURAVAL_TIMEOUT_MS
#define CURAVAL_TIMEOUT_MS 4000
#endif

/* The instance carries no data of its own: queries in flight live in Update and the texts in a
   static table. GObject needs the parent structure as the first member. */
typedef struct {
    GObject parent;
} CuravalExtension;

typedef struct {
    GObjectClass parent_class;
} CuravalExtensionClass;

static GType curaval_extension_type = 0;
/* Static because nautilus_module_list_types hands out its address, which must stay valid after
   that call returns. */
static GType provider_types[1];

/* --- Names ------------------------------------------------------------------ */

static gboolean has_suffix_nocase(const char *path, const char *suffix)
{
    const size_t n = strlen(path), m = strlen(suffix);
    /* The strict comparison asks for at least one character before the suffix, and it also keeps
       path + n - m from pointing before the string. */
    return n > m && g_ascii_strcasecmp(path + n - m, suffix) == 0;
}

/* The local path of a file that is no folder, or NULL. */
static char *local_path(NautilusFileInfo *file)
{
    /* The caller frees the result with g_free. NULL also stands for a location without a local
       path, and both suffix tests below take NULL as no match. */
    if (nautilus_file_info_is_directory(file))
        return NULL;
    GFile *location = nautilus_file_info_get_location(file);
    char *path = location ? g_file_get_path(location) : NULL;
    if (location)
        g_object_unref(location);
    return path;
}

static gboolean is_profile(const char *path) { return path && has_suffix_nocase(path, ".qrv"); }

static gboolean is_exportable(const char *path)
{
    /* Wider than is_profile: these three types can be exported, while the columns and the Details
       command are for .qrv alone. */
    return path && (has_suffix_nocase(path, ".qrv") || has_suffix_nocase(path, ".tolerance") ||
                    has_suffix_nocase(path, ".tarvel"));
}

/* --- Texts in the user's language, asked of the helper once -------------------- */

static GHashTable *texts = NULL;

static void unescape_into(GString *out, const char *value)
{
    for (const char *p = value; *p; ++p) {
        if (*p == '\\' && p[1]) {
            ++p;
            g_string_append_c(out, *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p);
        } else {
            g_string_append_c(out, *p);
        }
    }
}

/* key=value lines into a table (values unescaped). */
static void parse_lines(const char *output, void (*store)(void *, const char *, const char *), void *data)
{
    if (!output)
        return;
    /* Splitting comes before unescaping, so a value may hold line breaks as long as the helper
       writes them escaped. The key ends at the first equals sign: "tip=a=b" stores "a=b" under
       "tip". Lines without one, such as the empty piece after the last line break, are skipped. */
    char **lines = g_strsplit(output, "\n", -1);
    for (char **line = lines; *line; ++line) {
        char *eq = strchr(*line, '=');
        if (!eq)
            continue;
        *eq = 0;
        GString *value = g_string_new(NULL);
        unescape_into(value, eq + 1);
        store(data, *line, value->str);
        g_string_free(value, TRUE);
    }
    g_strfreev(lines);
}

static void store_text(void *table, const char *key, const char *value)
{
    /* The table frees its keys and values itself, so it needs copies: parse_lines frees both
       strings after the call. A repeated key keeps its last value. */
    g_hash_table_replace(table, g_strdup(key), g_strdup(value));
}

static gboolean kill_process(gpointer process)
{
    g_subprocess_force_exit(process);
    return G_SOURCE_REMOVE;
}

static const char *text(const char *key, const char *english)
{
    /* The table is created before the helper is started, so a failed start or a bad answer is not
       tried again: the empty table remains and each look-up falls back to English. */
    if (!texts) {
        texts = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
        GSubprocess *process = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE,
                                                NULL, CURAVAL_FILEINFO, "--texts", NULL);
        if (process) {
            /* A helper that does not answer in time is killed; English stands. */
            GSource *guard = g_timeout_source_new(CURAVAL_TIMEOUT_MS);
            g_source_set_callback(guard, kill_process, process, NULL);
            GMainContext *context = g_main_context_new();
            g_source_attach(guard, context);
            g_main_context_push_thread_default(context);
            char *output = NULL;
            if (g_subprocess_communicate_utf8(process, NULL, NULL, &output, NULL, NULL) &&
                g_subprocess_get_if_exited(process) && g_subprocess_get_exit_status(process) == 0)
                parse_lines(output, store_text, texts);
            g_main_context_pop_thread_default(context);
            g_source_destroy(guard);
            g_source_unref(guard);
            g_main_context_unref(context);
            g_free(output);
            g_object_unref(process);
        }
    }
    const char *found = g_hash_table_lookup(texts, key);
    /* An empty translation counts as missing. The result is borrowed, either from the table or
       from the caller, so it must not be freed, and a table entry is gone after
       nautilus_module_shutdown. */
    return found && *found ? found : english;
}

/* --- Columns -------------------------------------------------------------------- */

static GList *get_columns(NautilusColumnProvider *provider)
{
    (void)provider;
    /* A NULL title is looked up through text() under "column-" and the key; the first three titles
       are fixed. The fallback words are chosen by row index below, so moving a row means changing
       those numbers too. */
    static const struct {
        const char *key, *title, *description;
    } columns[] = {
        {"serial", "Serial#", "Serial number of the datafile"},
        {"downloaded", "Downloaded", "Downloaded"},
        {"startrun", "Start Run", "When the run was started"},
        {"comments", NULL, NULL},
        {"author", NULL, NULL},
        {"tip", NULL, NULL},
    };
    GList *list = NULL;
    for (size_t i = 0; i < G_N_ELEMENTS(columns); ++i) {
        char *name = g_strdup_printf("CuravalExtension::%s", columns[i].key);
        /* Must be built as in store_attribute: the helper's line "serial=..." fills the attribute
           curaval_serial, which this column shows. A key spelled differently on either side leaves
           the column blank. */
        char *attribute = g_strdup_printf("curaval_%s", columns[i].key);
        const char *title = columns[i].title;
        const char *description = columns[i].description;
        if (!title) {
            char *key = g_strdup_printf("column-%s", columns[i].key);
            title = text(key, i == 3 ? "Comments" : i == 4 ? "Author" : "Info tip");
            description = title;
            g_free(key);
        }
        list = g_list_append(list, nautilus_column_new(name, attribute, title, description));
        g_free(name);
        g_free(attribute);
    }
    return list;
}

/* --- File information through the helper, with a time-out ------------------------- */

typedef struct {
    /* One running query, which also serves as the operation handle given to the file manager. It
       holds its own reference to each object, so these outlive the call that started it, and
       update_answered is the one place that frees it. */
    NautilusInfoProvider *provider;
    NautilusFileInfo *file;
    GClosure *closure;
    GSubprocess *process;
    GCancellable *cancellable;
    /* The timer's source id, or 0 once it has fired; free_update relies on this to remove only a
       timer that still exists. */
    guint timeout;
    gboolean timed_out;
    gboolean cancelled;
} Update;

static void free_update(Update *u)
{
    if (u->timeout)
        g_source_remove(u->timeout);
    g_clear_object(&u->process);
    g_clear_object(&u->cancellable);
    g_clear_object(&u->file);
    g_clear_object(&u->provider);
    if (u->closure)
        g_closure_unref(u->closure);
    g_free(u);
}

static gboolean update_timed_out(gpointer data)
{
    Update *u = data;
    /* Returning G_SOURCE_REMOVE ends the source, so the id is cleared first; otherwise free_update
       would remove it a second time. */
    u->timeout = 0;
    u->timed_out = TRUE;
    /* Nothing is reported from here. The kill ends the pending communication, and update_answered
       then sees timed_out and reports the failure. */
    g_subprocess_force_exit(u->process);
    return G_SOURCE_REMOVE;
}

static void store_attribute(void *file, const char *key, const char *value)
{
    char *attribute = g_strdup_printf("curaval_%s", key);
    if (strcmp(key, "tip") == 0) {
        /* The column shows the tip's lines on one line. */
        char **lines = g_strsplit_set(value, "\r\n", -1);
        GString *joined = g_string_new(NULL);
        for (char **line = lines; *line; ++line) {
            /* A CR LF pair leaves an empty piece between its two characters; skipping it turns
               "A\r\nB" into "A; B". Blank lines vanish in the same way. */
            if (!**line)
                continue;
            if (joined->len)
                g_string_append(joined, "; ");
            g_string_append(joined, *line);
        }
        nautilus_file_info_add_string_attribute(file, attribute, joined->str);
        g_string_free(joined, TRUE);
        g_strfreev(lines);
    } else {
        nautilus_file_info_add_string_attribute(file, attribute, value);
    }
    g_free(attribute);
}

static void update_answered(GObject *source, GAsyncResult *result, gpointer data)
{
    Update *u = data;
    char *output = NULL;
    const gboolean read = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &output, NULL, NULL);
    /* After a cancel the file manager expects no answer, so the closure is not called and the file
       stays untouched. The structure is still freed here, since cancel_update leaves it alive for
       this callback. */
    if (u->cancelled) {
        g_free(output);
        free_update(u);
        return;
    }
    NautilusOperationResult outcome = NAUTILUS_OPERATION_FAILED;
    /* The exit status has a meaning only for a process that ended by itself, so a killed one is
       ruled out before the status is read. */
    if (read && !u->timed_out && g_subprocess_get_if_exited(u->process)) {
        const int status = g_subprocess_get_exit_status(u->process);
        /* 0: a profile; 3: no profile, only the tip "Invalid file". */
        if (status == 0 || status == 3) {
            parse_lines(output, store_attribute, u->file);
            outcome = NAUTILUS_OPERATION_COMPLETE;
        }
    }
    g_free(output);
    /* The structure's address is the handle that identifies the finished query, so it may be freed
       only after this call. */
    nautilus_info_provider_update_complete_invoke(u->closure, u->provider, (NautilusOperationHandle *)u, outcome);
    free_update(u);
}

static NautilusOperationResult update_file_info(NautilusInfoProvider *provider, NautilusFileInfo *file,
                                                GClosure *update_complete, NautilusOperationHandle **handle)
{
    char *path = local_path(file);
    /* Other files, folders and files without a local path are finished at once, without starting a
       process. g_free accepts the NULL that local_path may give. */
    if (!is_profile(path)) {
        g_free(path);
        return NAUTILUS_OPERATION_COMPLETE;
    }
    GSubprocess *process = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE, NULL,
                                            CURAVAL_FILEINFO, "--info", path, NULL);
    g_free(path);
    if (!process)
        return NAUTILUS_OPERATION_FAILED;
    Update *u = g_new0(Update, 1);
    u->provider = g_object_ref(provider);
    u->file = g_object_ref(file);
    u->closure = g_closure_ref(update_complete);
    /* Takes over the reference from g_subprocess_new, while the provider, file and closure above
       are referenced anew; free_update drops them all. */
    u->process = process;
    u->cancellable = g_cancellable_new();
    u->timeout = g_timeout_add(CURAVAL_TIMEOUT_MS, update_timed_out, u);
    g_subprocess_communicate_utf8_async(process, NULL, u->cancellable, update_answered, u);
    *handle = (NautilusOperationHandle *)u;
    return NAUTILUS_OPERATION_IN_PROGRESS;
}

static void cancel_update(NautilusInfoProvider *provider, NautilusOperationHandle *handle)
{
    (void)provider;
    Update *u = (Update *)handle;
    /* Set before the kill and the cancel, so that however the communication ends, its callback
       finds the flag. The structure must not be freed here, because that callback still receives
       it. */
    u->cancelled = TRUE;
    g_subprocess_force_exit(u->process);
    g_cancellable_cancel(u->cancellable);
}

/* --- Commands ----------------------------------------------------------------------- */

static void run_helper(const char *mode, GList *paths)
{
    /* Borrows its strings: the array has no free function, and the paths stay with the menu item.
       An export of two files becomes helper, --export, --gui, first path, second path and the
       closing NULL. */
    GPtrArray *argv = g_ptr_array_new();
    g_ptr_array_add(argv, (gpointer)CURAVAL_FILEINFO);
    g_ptr_array_add(argv, (gpointer)mode);
    if (strcmp(mode, "--export") == 0)
        g_ptr_array_add(argv, (gpointer) "--gui");
    for (GList *l = paths; l; l = l->next)
        g_ptr_array_add(argv, l->data);
    g_ptr_array_add(argv, NULL);
    GSubprocess *process = g_subprocess_newv((const char *const *)argv->pdata, G_SUBPROCESS_FLAGS_NONE, NULL);
    if (process) {
        /* Does not block the file manager, and no time-out applies, since these commands may stay
           open for as long as the user works. Dropping the reference does not end the process. */
        g_subprocess_wait_async(process, NULL, NULL, NULL);
        g_object_unref(process);
    }
    g_ptr_array_free(argv, TRUE);
}

static void on_export(NautilusMenuItem *item, gpointer data)
{
    (void)data;
    run_helper("--export", g_object_get_data(G_OBJECT(item), "curaval-paths"));
}

static void on_details(NautilusMenuItem *item, gpointer data)
{
    (void)data;
    run_helper("--details", g_object_get_data(G_OBJECT(item), "curaval-paths"));
}

static void free_paths(gpointer paths) { g_list_free_full(paths, g_free); }

static GList *get_file_items(NautilusMenuProvider *provider, GList *files)
{
    (void)provider;
    GList *paths = NULL;
    gboolean profiles = TRUE;
    for (GList *l = files; l; l = l->next) {
        char *path = local_path(l->data);
        /* One folder or unsuitable file in the selection removes the whole menu, so the commands
           never act on just a part of it. */
        if (!is_exportable(path)) {
            g_free(path);
            g_list_free_full(paths, g_free);
            return NULL;
        }
        /* Stays true only while each file so far is a .qrv; together with the test for a single
           path it decides whether Details is offered. */
        profiles = profiles && is_profile(path);
        paths = g_list_append(paths, path);
    }
    if (!paths)
        return NULL;
    GList *items = NULL;
    NautilusMenuItem *export_item = nautilus_menu_item_new("CuravalExtension::export", text("export", "Export"),
                                                           text("export-tip", "Export the file"), NULL);
    /* The item may be activated long after this function has freed its own list, so it gets
       copies, which free_paths releases together with the item. */
    GList *copy = NULL;
    for (GList *l = paths; l; l = l->next)
        copy = g_list_append(copy, g_strdup(l->data));
    g_object_set_data_full(G_OBJECT(export_item), "curaval-paths", copy, free_paths);
    g_signal_connect(export_item, "activate", G_CALLBACK(on_export), NULL);
    items = g_list_append(items, export_item);
    if (profiles && !paths->next) {
        NautilusMenuItem *details = nautilus_menu_item_new("CuravalExtension::details", text("details", "Details"),
                                                           text("details-tip", "Show the run's details and graphs"),
                                                           NULL);
        g_object_set_data_full(G_OBJECT(details), "curaval-paths", g_list_append(NULL, g_strdup(paths->data)),
                               free_paths);
        g_signal_connect(details, "activate", G_CALLBACK(on_details), NULL);
        items = g_list_append(items, details);
    }
    g_list_free_full(paths, g_free);
    return items;
}

/* --- Type registration ----------------------------------------------------------------- */

static void column_iface_init(NautilusColumnProviderInterface *iface) { iface->get_columns = get_columns; }

static void info_iface_init(NautilusInfoProviderInterface *iface)
{
    iface->update_file_info = update_file_info;
    iface->cancel_update = cancel_update;
}

static void menu_iface_init(NautilusMenuProviderInterface *iface) { iface->get_file_items = get_file_items; }

static void class_init(gpointer klass, gpointer data)
{
    (void)klass;
    (void)data;
}

static void instance_init(GTypeInstance *instance, gpointer klass)
{
    (void)instance;
    (void)klass;
}

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule *module)
{
    static const GTypeInfo info = {
        sizeof(CuravalExtensionClass), NULL, NULL, class_init, NULL, NULL, sizeof(CuravalExtension), 0,
        instance_init, NULL};
    /* The type has to exist before the interfaces can be added to it, and its id is put in
       provider_types for the later listing. */
    curaval_extension_type = g_type_module_register_type(module, G_TYPE_OBJECT, CURAVAL_TYPE_NAME, &info, 0);
    static const GInterfaceInfo column = {(GInterfaceInitFunc)(void (*)(void))column_iface_init, NULL, NULL};
    static const GInterfaceInfo information = {(GInterfaceInitFunc)(void (*)(void))info_iface_init, NULL, NULL};
    static const GInterfaceInfo menu = {(GInterfaceInitFunc)(void (*)(void))menu_iface_init, NULL, NULL};
    g_type_module_add_interface(module, curaval_extension_type, NAUTILUS_TYPE_COLUMN_PROVIDER, &column);
    g_type_module_add_interface(module, curaval_extension_type, NAUTILUS_TYPE_INFO_PROVIDER, &information);
    g_type_module_add_interface(module, curaval_extension_type, NAUTILUS_TYPE_MENU_PROVIDER, &menu);
    provider_types[0] = curaval_extension_type;
}

G_MODULE_EXPORT void nautilus_module_shutdown(void)
{
    if (texts) {
        g_hash_table_destroy(texts);
        /* Cleared so that a later text() would build a new table and not read the destroyed one. */
        texts = NULL;
    }
}

G_MODULE_EXPORT void nautilus_module_list_types(const GType **types, int *num_types)
{
    *types = provider_types;
    *num_types = G_N_ELEMENTS(provider_types);
}
