#pragma once

// The program's settings: typed values by key, kept in a JSON file (or only in memory for
// tests). Readable and writable from any thread. Change notices go to the main thread as
// queued work, never from inside set() or remove().

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "platform/settings/setting_value.h"
#include "platform/settings/settings_document.h"
#include "platform/settings/settings_write.h"

namespace tovalune {
class MainThread;
class SerialQueue;
}

namespace tovalune::platform {

class UserDefaults : public QObject, public std::enable_shared_from_this<UserDefaults> {
    Q_OBJECT

    struct Subscribers;
    struct ConstructionKey {};

public:
    using ChangeHandler = std::function<void(const std::string& key)>;
    // Replaces the file's contents; returns the failure, or none. Called on the writing thread.
    using FileWriter = std::function<std::optional<std::string>(const std::filesystem::path&, std::string_view)>;

    // Keeps a change handler registered; destroying or cancelling it unregisters the handler,
    // which then is not called again, also when a notice is already queued.
    class [[nodiscard]] Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription();

        void cancel();

    private:
        friend class UserDefaults;
        Subscription(std::weak_ptr<Subscribers> subscribers, std::uint64_t id);

        std::weak_ptr<Subscribers> subscribers_;
        std::uint64_t id_ = 0;
    };

    // Reads the file now; a missing file is an empty store. A file that cannot be read also
    // opens as an empty store (see storageProblem()); it is left in place until the first
    // change, which first moves it aside to "<name>.corrupt" so nothing of it is lost.
    // `mainThread` must outlive the store. `writer` replaces the file atomically unless given.
    static std::shared_ptr<UserDefaults> openFile(std::filesystem::path path, MainThread& mainThread,
                                                  FileWriter writer = {});
    static std::shared_ptr<UserDefaults> inMemory(MainThread& mainThread);

    // $XDG_CONFIG_HOME/Tovalune/settings.json, with ~/.config when XDG_CONFIG_HOME is unset
    // or not absolute.
    static std::filesystem::path defaultFilePath();

    UserDefaults(ConstructionKey, std::optional<std::filesystem::path> path, MainThread& mainThread,
                 FileWriter writer);
    ~UserDefaults() override;

    // Absent gives none.
    std::optional<SettingValue> value(std::string_view key) const;
    bool contains(std::string_view key) const;

    // None when absent and also when the value has another type; value() or contains()
    // tell the two apart.
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<SettingData> dataValue(std::string_view key) const;
    std::optional<SettingDate> dateValue(std::string_view key) const;
    std::optional<SettingList> listValue(std::string_view key) const;
    std::optional<SettingDictionary> dictionaryValue(std::string_view key) const;

    // Each call queues one change notice; remove() of an absent key changes nothing and
    // queues none. The value is readable at once; remove() and set() with `now` rewrite the
    // file before they return.
    void set(std::string_view key, SettingValue value, SettingsWrite write = SettingsWrite::now);
    void remove(std::string_view key);

    // The handler runs on the main thread, after the changed() signal.
    Subscription subscribe(ChangeHandler handler);

    // The file behind the store; none for an in-memory store.
    const std::optional<std::filesystem::path>& filePath() const;

    // The latest trouble with the file: unreadable on open, or the last write failed.
    // None once a write succeeds.
    std::optional<std::string> storageProblem() const;

Q_SIGNALS:
    // Emitted on the main thread for every queued change notice.
    void changed(const QString& key);

private:
    template <class T>
    std::optional<T> typedValue(std::string_view key) const;

    void load();
    void save(std::uint64_t revision, const std::string& contents);
    void saveNewest();
    void queueChangeNotice(std::string key);
    void deliverChangeNotice(const std::string& key);
    void setStorageProblem(std::optional<std::string> problem);

    const std::optional<std::filesystem::path> path_;
    MainThread& mainThread_;
    const std::shared_ptr<Subscribers> subscribers_;

    mutable std::shared_mutex valuesMutex_;
    SettingsMap values_;
    std::uint64_t revision_ = 0;

    // Held while the file is written; revisions make the newest snapshot win.
    std::mutex fileMutex_;
    std::uint64_t savedRevision_ = 0;
    bool unreadableFileOnDisk_ = false;

    mutable std::mutex problemMutex_;
    std::optional<std::string> storageProblem_;

    const FileWriter writer_;
    // Last, so it is gone first: its end writes what is still queued while the rest lives.
    std::unique_ptr<SerialQueue> backgroundWrites_;
};

}  // namespace tovalune::platform
