/*
 * Stores, looks up and clears a mail password through libsecret. The three calls share one schema
 * and use server and user as the key, so an entry is found again only with the same two texts.
 * Each call blocks until the service answers, which can include the user unlocking the keyring.
 * Service errors are freed here and reach the caller only as false.
 */
#include "platform/mail/secretstore.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace qrv::mail {

namespace {

// Static because libsecret works with the returned pointer; the entry with a null name ends the
// attribute list.
const SecretSchema* schema()
{
    static const SecretSchema s = {"org.curaval.MailAccount",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SecretSchemaAttributeType(0)},
                                   },
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Without a session bus the library would try to start one: not asked.
bool hasSessionBus() { return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }

}  // namespace

bool LookupMailPassword(const std::string& server, const std::string& user, std::string& password)
{
    if (!hasSessionBus() || server.empty() || user.empty())
        return false;
    GError* error = nullptr;
    // The names and values after the error pointer must match the schema's attributes, and a null
    // pointer has to close the list.
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "server", server.c_str(), "user",
                                                user.c_str(), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    // No error and no secret means that there is no such entry. The caller's password is left
    // unchanged on each false return.
    if (!secret)
        return false;
    // Copied before the library's buffer is wiped and released.
    password = secret;
    secret_password_free(secret);
    return true;
}

bool StoreMailPassword(const std::string& server, const std::string& user, const std::string& password)
{
    if (!hasSessionBus() || server.empty() || user.empty())
        return false;
    GError* error = nullptr;
    const std::string label = "Mail account " + user + " at " + server;
    // The label is only what keyring programs display; a second store for the same server and user
    // replaces the entry.
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                                   nullptr, &error, "server", server.c_str(), "user", user.c_str(),
                                                   nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return ok;
}

bool ForgetMailPassword(const std::string& server, const std::string& user)
{
    if (!hasSessionBus())
        return false;
    GError* error = nullptr;
    // Also false, without an error, when no entry matched.
    const gboolean ok =
        secret_password_clear_sync(schema(), nullptr, &error, "server", server.c_str(), "user", user.c_str(), nullptr);
    if (error) {
        g_error_free(error);
        return false;
    }
    return ok;
}

}  // namespace qrv::mail
