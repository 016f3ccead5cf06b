/*
 * Keeps FTP passwords in the desktop's Secret Service through libsecret. Each operation builds an
 * Attributes table from the entry, which together with the schema identifies the stored item, and
 * makes one blocking call. Text goes out as UTF-8 and comes back as Windows-1250; a GError becomes
 * a UserError, or the reason that unavailableReason() returns.
 */
#include "project/keyring.h"

#include "base/codepage.h"
#include "base/errors.h"

#include <libsecret/secret.h>

#include <memory>

namespace pm {

// The result is still Windows-1250, so store() converts it before using it as a label.
std::string KeyringEntry::describe() const { return user + "@" + server + ":" + port + " (project " + project + ")"; }

namespace {

// The schema name and attribute names are how stored entries are found again: a later version
// must keep them.
const SecretSchema* passwordSchema() {
    // Created on the first call and kept for the life of the process. The attribute names must
    // match those that Attributes puts in its table.
    static SecretSchema* const schema =
        secret_schema_new("org.postmill.FtpPassword", SECRET_SCHEMA_NONE, "application", SECRET_SCHEMA_ATTRIBUTE_STRING,
                          "project", SECRET_SCHEMA_ATTRIBUTE_STRING, "server", SECRET_SCHEMA_ATTRIBUTE_STRING, "port",
                          SECRET_SCHEMA_ATTRIBUTE_STRING, "user", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// The attributes of one entry, in UTF-8, for the lifetime of a call.
class Attributes final {
public:
    // The table holds bare pointers into values_ and frees none of them. values_ is declared first
    // and so is destroyed last, after the table. An object must stay where it was built: moving it
    // could move short strings to new addresses while the table still points to the old ones.
    explicit Attributes(const KeyringEntry& e)
        : values_{"postmill", codepage::toUtf8(e.project), codepage::toUtf8(e.server), codepage::toUtf8(e.port),
                  codepage::toUtf8(e.user)},
          table_(g_hash_table_new(g_str_hash, g_str_equal)) {
        // The order must follow that of values_, since the loop pairs the two by index.
        const char* names[] = {"application", "project", "server", "port", "user"};
        for (std::size_t i = 0; i < std::size(names); ++i) {
            g_hash_table_insert(table_.get(), const_cast<char*>(names[i]), const_cast<char*>(values_[i].c_str()));
        }
    }
    GHashTable* get() const noexcept { return table_.get(); }

private:
    struct Unref {
        void operator()(GHashTable* t) const noexcept { g_hash_table_unref(t); }
    };
    std::string values_[5];
    std::unique_ptr<GHashTable, Unref> table_;
};

// Takes ownership of a GError and gives its message as Windows-1250 text.
std::string messageOf(GError* error) {
    // The error must not be used after this call; a null one is accepted and gives a general text.
    if (error == nullptr) return "unknown error";
    std::string text = codepage::fromUtf8(error->message != nullptr ? error->message : "");
    g_error_free(error);
    return text;
}

class SecretServiceKeyring final : public Keyring {
public:
    std::string unavailableReason() override {
        GError* error = nullptr;
        // Asking for an open session makes a failure to set one up show here. The service object
        // serves only as a probe and is released at once; a later operation can still fail and
        // reports that itself.
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
        if (service == nullptr) return "no Secret Service answers on this desktop (" + messageOf(error) + ")";
        g_object_unref(service);
        return {};
    }

    void store(const KeyringEntry& entry, std::string_view password) override {
        const Attributes attributes(entry);
        const std::string label = codepage::toUtf8("Postmill FTP password " + entry.describe());
        const std::string secret = codepage::toUtf8(password);
        GError* error = nullptr;
        if (!secret_password_storev_sync(passwordSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                         secret.c_str(), nullptr, &error)) {
            throw UserError("The system keyring did not store the password of " + entry.describe() + ": " +
                            messageOf(error));
        }
    }

    std::optional<std::string> find(const KeyringEntry& entry) override {
        const Attributes attributes(entry);
        GError* error = nullptr;
        gchar* found = secret_password_lookupv_sync(passwordSchema(), attributes.get(), nullptr, &error);
        // The error is tested first, because a null result alone means only that no such entry
        // exists.
        if (error != nullptr) {
            if (found != nullptr) secret_password_free(found);
            throw UserError("The system keyring did not give the password of " + entry.describe() + ": " +
                            messageOf(error));
        }
        if (found == nullptr) return std::nullopt;
        // The text is copied before libsecret's buffer is released.
        std::string password = codepage::fromUtf8(found);
        secret_password_free(found);  // wipes it
        return password;
    }

    void remove(const KeyringEntry& entry) override {
        const Attributes attributes(entry);
        GError* error = nullptr;
        // False without an error: nothing was stored.
        if (!secret_password_clearv_sync(passwordSchema(), attributes.get(), nullptr, &error) && error != nullptr) {
            throw UserError("The system keyring did not remove the password of " + entry.describe() + ": " +
                            messageOf(error));
        }
    }
};

}  // namespace

// Built on first use; callers share this one object and do not own it.
Keyring& systemKeyring() {
    static SecretServiceKeyring keyring;
    return keyring;
}

}  // namespace pm
