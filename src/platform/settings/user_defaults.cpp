/*
 * Keeps typed settings in a map guarded by a shared mutex and mirrors them to a JSON file, or only
 * in memory when there is no path. Every change raises `revision_` under the values lock and takes
 * a snapshot with that number; save() writes a snapshot under `fileMutex_` only when it is newer
 * than the last one written, so concurrent `now` writes and queued background writes can finish in
 * any order. Change notices are posted to the main thread and delivered there to the Qt signal and
 * then to the subscribed handlers. Subscriptions reach the handler table through a weak pointer,
 * so they may outlive the store.
 */
#include "platform/settings/user_defaults.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "concurrency/main_thread.h"
#include "concurrency/serial_queue.h"
#include "platform/settings/atomic_file_write.h"

namespace tovalune::platform {

namespace {

constexpr std::string_view kFolderName = "Tovalune";
constexpr std::string_view kFileName = "settings.json";
constexpr std::string_view kUnreadableFileSuffix = ".corrupt";

// A relative XDG_CONFIG_HOME is ignored: with XDG_CONFIG_HOME="conf" and HOME=/home/u the result
// is /home/u/.config. With HOME unset too, the result is the relative path ".config".
std::filesystem::path configHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr) {
        const std::filesystem::path path(xdg);
        if (path.is_absolute()) {
            return path;
        }
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".config";
}

}  // namespace

// Owned through a shared_ptr so that Subscriptions can hold a weak_ptr to it. Handlers are held by
// shared_ptr so delivery can copy them out and call them without holding `mutex`.
struct UserDefaults::Subscribers {
    std::mutex mutex;
    // Ids start at 1, so the id 0 of an empty or moved-from Subscription matches no entry.
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::shared_ptr<ChangeHandler>> handlers;

    bool isRegistered(std::uint64_t id) {
        const std::lock_guard lock(mutex);
        return handlers.contains(id);
    }
};

UserDefaults::Subscription::Subscription(std::weak_ptr<Subscribers> subscribers, std::uint64_t id)
    : subscribers_(std::move(subscribers)), id_(id) {}

// The source gets id 0 and an empty weak pointer, so its destructor unregisters nothing.
UserDefaults::Subscription::Subscription(Subscription&& other) noexcept
    : subscribers_(std::move(other.subscribers_)), id_(std::exchange(other.id_, 0)) {}

UserDefaults::Subscription& UserDefaults::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Drops the handler this object held before it takes over the other's.
        cancel();
        subscribers_ = std::move(other.subscribers_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

UserDefaults::Subscription::~Subscription() { cancel(); }

// May be called repeatedly: after the first call the weak pointer is empty. When the store's table
// is already gone, lock() fails and only the fields are cleared.
void UserDefaults::Subscription::cancel() {
    if (const auto subscribers = subscribers_.lock()) {
        std::shared_ptr<ChangeHandler> released;
        {
            const std::lock_guard lock(subscribers->mutex);
            if (const auto found = subscribers->handlers.find(id_); found != subscribers->handlers.end()) {
                released = std::move(found->second);
                subscribers->handlers.erase(found);
            }
        }
        // `released` dies here, outside the lock: a handler's captures may do anything.
    }
    subscribers_.reset();
    id_ = 0;
}

std::shared_ptr<UserDefaults> UserDefaults::openFile(std::filesystem::path path, MainThread& mainThread,
                                                   FileWriter writer) {
    // Without a writer, writeFileAtomically is used. The file is read before the pointer is handed
    // out, so callers see the loaded values at once.
    auto defaults = std::make_shared<UserDefaults>(ConstructionKey{}, std::move(path), mainThread,
                                                   writer ? std::move(writer) : FileWriter(&writeFileAtomically));
    defaults->load();
    return defaults;
}

std::shared_ptr<UserDefaults> UserDefaults::inMemory(MainThread& mainThread) {
    // With no path there is no background queue either, and save() returns at once, so nothing
    // ever reaches a disk.
    return std::make_shared<UserDefaults>(ConstructionKey{}, std::nullopt, mainThread, FileWriter());
}

std::filesystem::path UserDefaults::defaultFilePath() { return configHome() / kFolderName / kFileName; }

UserDefaults::UserDefaults(ConstructionKey, std::optional<std::filesystem::path> path, MainThread& mainThread,
                           FileWriter writer)
    : path_(std::move(path)),
      mainThread_(mainThread),
      subscribers_(std::make_shared<Subscribers>()),
      writer_(std::move(writer)),
      backgroundWrites_(path_ ? std::make_unique<SerialQueue>("io.quorvane.Sorrelkin.Settings.writes") : nullptr) {}

UserDefaults::~UserDefaults() = default;

// If exists() itself fails, it reports false through `error`, so the file is treated as missing. A
// decode problem keeps the entries that could be read and marks the file so the first save moves
// it aside rather than overwriting it.
void UserDefaults::load() {
    std::error_code error;
    if (!std::filesystem::exists(*path_, error)) {
        return;
    }
    std::ifstream file(*path_, std::ios::binary);
    if (!file) {
        unreadableFileOnDisk_ = true;
        setStorageProblem("could not open " + path_->string());
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    SettingsDocument document = decodeSettingsDocument(text.str());
    if (document.problem) {
        unreadableFileOnDisk_ = true;
        setStorageProblem(*document.problem + " (" + path_->string() + ")");
    }
    // No other thread can hold the store yet, but the lock keeps every access to `values_` under
    // the same rule.
    const std::unique_lock lock(valuesMutex_);
    values_ = std::move(document.values);
}

std::optional<SettingValue> UserDefaults::value(std::string_view key) const {
    const std::shared_lock lock(valuesMutex_);
    if (const auto found = values_.find(key); found != values_.end()) {
        return found->second;
    }
    return std::nullopt;
}

bool UserDefaults::contains(std::string_view key) const {
    const std::shared_lock lock(valuesMutex_);
    return values_.contains(key);
}

// No conversion between types: a key holding the integer 5 gives none from doubleValue() and 5
// from integerValue().
template <class T>
std::optional<T> UserDefaults::typedValue(std::string_view key) const {
    const std::shared_lock lock(valuesMutex_);
    if (const auto found = values_.find(key); found != values_.end()) {
        if (const T* typed = std::get_if<T>(&found->second)) {
            return *typed;
        }
    }
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const { return typedValue<bool>(key); }
std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const {
    return typedValue<std::int64_t>(key);
}
std::optional<double> UserDefaults::doubleValue(std::string_view key) const { return typedValue<double>(key); }
std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
    return typedValue<std::string>(key);
}
std::optional<SettingData> UserDefaults::dataValue(std::string_view key) const {
    return typedValue<SettingData>(key);
}
std::optional<SettingDate> UserDefaults::dateValue(std::string_view key) const {
    return typedValue<SettingDate>(key);
}
std::optional<SettingList> UserDefaults::listValue(std::string_view key) const {
    return typedValue<SettingList>(key);
}
std::optional<SettingDictionary> UserDefaults::dictionaryValue(std::string_view key) const {
    return typedValue<SettingDictionary>(key);
}

// The revision is taken under the same lock as the change, and for `now` the snapshot is encoded
// under it too, so that snapshot holds exactly this revision. The disk write happens after the
// lock is released, so readers are not blocked by it.
void UserDefaults::set(std::string_view key, SettingValue value, SettingsWrite write) {
    std::uint64_t revision = 0;
    std::string contents;
    {
        const std::unique_lock lock(valuesMutex_);
        values_.insert_or_assign(std::string(key), std::move(value));
        revision = ++revision_;
        if (path_ && write == SettingsWrite::now) {
            contents = encodeSettingsDocument(values_);
        }
    }
    if (write == SettingsWrite::now) {
        save(revision, contents);
    } else if (backgroundWrites_) {
        // One queued write per change; when an earlier queued write already saved the newest
        // values, the later ones find their revision saved and skip the write.
        backgroundWrites_->async([this] { saveNewest(); });
    }
    queueChangeNotice(std::string(key));
}

// Always writes at once. An absent key returns before the revision is raised, so nothing is
// written and no notice is queued.
void UserDefaults::remove(std::string_view key) {
    std::uint64_t revision = 0;
    std::string contents;
    {
        const std::unique_lock lock(valuesMutex_);
        const auto found = values_.find(key);
        if (found == values_.end()) {
            return;
        }
        values_.erase(found);
        revision = ++revision_;
        if (path_) {
            contents = encodeSettingsDocument(values_);
        }
    }
    save(revision, contents);
    queueChangeNotice(std::string(key));
}

// Revisions order the writes. If a thread holding revision 3 arrives after another has written
// revision 4, then 3 ≤ 4 and the older snapshot is dropped. A failed write leaves `savedRevision_`
// unchanged, so the next change retries.
void UserDefaults::save(std::uint64_t revision, const std::string& contents) {
    if (!path_) {
        return;
    }
    const std::lock_guard lock(fileMutex_);
    // A later change may already have written a newer snapshot.
    if (revision <= savedRevision_) {
        return;
    }
    // A missing file counts as moved; any other rename error stops the write, so the unreadable
    // file is never overwritten.
    if (unreadableFileOnDisk_) {
        std::filesystem::path aside = *path_;
        aside += kUnreadableFileSuffix;
        std::error_code error;
        std::filesystem::rename(*path_, aside, error);
        if (error && error != std::errc::no_such_file_or_directory) {
            setStorageProblem("could not move the unreadable " + path_->string() + " aside: " + error.message());
            return;
        }
        unreadableFileOnDisk_ = false;
    }
    if (auto problem = writer_(*path_, contents)) {
        setStorageProblem(std::move(problem));
        return;
    }
    savedRevision_ = revision;
    // Also clears a problem left by load(), since the file now holds readable text.
    setStorageProblem(std::nullopt);
}

// Writes the values as they are when the queued write runs: several background changes in a
// row then cost one write, and one a newer write already covered is not written again.
void UserDefaults::saveNewest() {
    std::uint64_t revision = 0;
    std::string contents;
    {
        // Revision and snapshot are read under one lock so the pair matches; reading only needs
        // the shared lock.
        const std::shared_lock lock(valuesMutex_);
        revision = revision_;
        contents = encodeSettingsDocument(values_);
    }
    save(revision, contents);
}

UserDefaults::Subscription UserDefaults::subscribe(ChangeHandler handler) {
    const std::lock_guard lock(subscribers_->mutex);
    const std::uint64_t id = subscribers_->nextId++;
    // The id is taken from `nextId` and the handler stored under the same lock, so two concurrent
    // subscribes never share an id.
    subscribers_->handlers.emplace(id, std::make_shared<ChangeHandler>(std::move(handler)));
    return Subscription(subscribers_, id);
}

void UserDefaults::queueChangeNotice(std::string key) {
    // weak_from_this() is only non-empty because the store is always created through make_shared.
    mainThread_.postWeak(weak_from_this(),
                         [key = std::move(key)](UserDefaults& defaults) { defaults.deliverChangeNotice(key); });
}

void UserDefaults::deliverChangeNotice(const std::string& key) {
    Q_EMIT changed(QString::fromStdString(key));

    // Copied under the lock and called outside it, so a handler may subscribe or cancel without
    // deadlocking; the shared_ptr copies keep every handler alive until the loop ends. A handler
    // added during the loop is not called for this notice.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<ChangeHandler>>> handlers;
    {
        const std::lock_guard lock(subscribers_->mutex);
        handlers.assign(subscribers_->handlers.begin(), subscribers_->handlers.end());
    }
    for (const auto& [id, handler] : handlers) {
        // A handler may cancel another subscription; that one must not run any more.
        if (subscribers_->isRegistered(id)) {
            (*handler)(key);
        }
    }
}

const std::optional<std::filesystem::path>& UserDefaults::filePath() const { return path_; }

std::optional<std::string> UserDefaults::storageProblem() const {
    // Copied under the lock because save() may set it on the writer thread at the same time.
    const std::lock_guard lock(problemMutex_);
    return storageProblem_;
}

void UserDefaults::setStorageProblem(std::optional<std::string> problem) {
    const std::lock_guard lock(problemMutex_);
    storageProblem_ = std::move(problem);
}

}  // namespace tovalune::platform
